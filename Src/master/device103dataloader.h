#ifndef DEVICE103DATALOADER_H
#define DEVICE103DATALOADER_H

// The loader of IEC 62386-103 control devices: they keep no parameters this program
// reads or writes, so every load and save is done at once.

#include "devicedataloader.h"

class Device103DataLoader : public DeviceDataLoader
{
public:
    explicit Device103DataLoader(Master *master);
    ~Device103DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;
};

#endif // DEVICE103DATALOADER_H
