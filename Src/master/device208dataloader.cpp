#include "device208dataloader.h"

Device208DataLoader::Device208DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device208DataLoader::~Device208DataLoader() = default;

bool Device208DataLoader::loadFromDevice(DALI_Instruction::AddressingWay, int,
                                         QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}

bool Device208DataLoader::saveToDevice(DALI_Instruction::AddressingWay, int,
                                       QWeakPointer<DeviceData>, OperationLevel)
{
    return true;
}
