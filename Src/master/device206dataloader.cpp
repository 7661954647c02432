#include "device206dataloader.h"

Device206DataLoader::Device206DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device206DataLoader::~Device206DataLoader() = default;

bool Device206DataLoader::loadFromDevice(DALI_Instruction::AddressingWay, int,
                                         QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}

bool Device206DataLoader::saveToDevice(DALI_Instruction::AddressingWay, int,
                                       QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}
