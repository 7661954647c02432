#include "device253dataloader.h"

Device253DataLoader::Device253DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device253DataLoader::~Device253DataLoader() = default;

bool Device253DataLoader::loadFromDevice(DALI_Instruction::AddressingWay, int,
                                         QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}

bool Device253DataLoader::saveToDevice(DALI_Instruction::AddressingWay, int,
                                       QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}
