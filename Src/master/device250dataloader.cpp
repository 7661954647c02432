#include "device250dataloader.h"

Device250DataLoader::Device250DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device250DataLoader::~Device250DataLoader() = default;

bool Device250DataLoader::loadFromDevice(DALI_Instruction::AddressingWay, int,
                                         QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}

bool Device250DataLoader::saveToDevice(DALI_Instruction::AddressingWay, int,
                                       QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}
