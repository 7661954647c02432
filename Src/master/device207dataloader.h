#ifndef DEVICE207DATALOADER_H
#define DEVICE207DATALOADER_H

// The loader of IEC 62386-208 switching units (device type 7): the part has nothing
// to read or write here, so every load and save is done at once.

#include "devicedataloader.h"

class Device207DataLoader : public DeviceDataLoader
{
public:
    explicit Device207DataLoader(Master *master);
    ~Device207DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;
};

#endif // DEVICE207DATALOADER_H
