/*
 * Every load and save returns true at once and sends nothing, whatever the addressing, address,
 * data or level; the unnamed parameters stay unused.
 */
#include "device207dataloader.h"

Device207DataLoader::Device207DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device207DataLoader::~Device207DataLoader() = default;

bool Device207DataLoader::loadFromDevice(DALI_Instruction::AddressingWay, int,
                                         QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}

bool Device207DataLoader::saveToDevice(DALI_Instruction::AddressingWay, int,
                                       QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}
