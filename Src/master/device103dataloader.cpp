/*
 * Every load and save returns true at once and sends nothing, whatever the addressing, address,
 * data or level; the unnamed parameters stay unused.
 */
#include "device103dataloader.h"

Device103DataLoader::Device103DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device103DataLoader::~Device103DataLoader() = default;

bool Device103DataLoader::loadFromDevice(DALI_Instruction::AddressingWay, int,
                                         QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}

bool Device103DataLoader::saveToDevice(DALI_Instruction::AddressingWay, int,
                                       QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}
