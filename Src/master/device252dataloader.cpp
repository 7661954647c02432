#include "device252dataloader.h"

Device252DataLoader::Device252DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device252DataLoader::~Device252DataLoader() = default;

bool Device252DataLoader::loadFromDevice(DALI_Instruction::AddressingWay, int,
                                         QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}

bool Device252DataLoader::saveToDevice(DALI_Instruction::AddressingWay, int,
                                       QWeakPointer<DeviceData>, OperationLevel level)
{
    // Energy values are measurements: there is nothing to write on the page of its own.
    return level != Part252Parameters;
}
