#ifndef DEVICE250DATALOADER_H
#define DEVICE250DATALOADER_H

// The loader of the IEC 62386-250 integrated bus power supply (device type 49).
// Reads and writes nothing yet; every load and save is done at once.

#include "devicedataloader.h"

class Device250DataLoader : public DeviceDataLoader
{
public:
    explicit Device250DataLoader(Master *master);
    ~Device250DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;
};

#endif // DEVICE250DATALOADER_H
