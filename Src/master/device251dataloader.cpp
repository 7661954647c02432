#include "device251dataloader.h"

Device251DataLoader::Device251DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device251DataLoader::~Device251DataLoader() = default;

bool Device251DataLoader::loadFromDevice(DALI_Instruction::AddressingWay, int,
                                         QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}

bool Device251DataLoader::saveToDevice(DALI_Instruction::AddressingWay, int,
                                       QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}
