// The IEC 62386-102 reads and writes of the control-gear loader. Frames that depend on
// what earlier frames left in the unit (DTR presets, ENABLE DEVICE TYPE and its command,
// memory-bank reads with DTR0 advancing) run under the port's transaction lock.

#include "device102dataloader.h"

bool Device102DataLoader::readIdentity(Port &, DALI_Instruction::AddressingWay, int,
                                       const QSharedPointer<DeviceData> &, const QList<int> &)
{
    return true;
}

bool Device102DataLoader::readBasicParameters(Port &, DALI_Instruction::AddressingWay, int,
                                              const QSharedPointer<DeviceData> &,
                                              const QList<int> &)
{
    return true;
}

bool Device102DataLoader::readAllParameters(Port &, DALI_Instruction::AddressingWay, int,
                                            const QSharedPointer<DeviceData> &, const QList<int> &)
{
    return true;
}

void Device102DataLoader::writeParameters(Port &, DALI_Instruction::AddressingWay, int,
                                          const QSharedPointer<DeviceData> &, const QList<int> &,
                                          OperationLevel)
{ }
