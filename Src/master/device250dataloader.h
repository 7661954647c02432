#ifndef DEVICE250DATALOADER_H
#define DEVICE250DATALOADER_H

// The loader of IEC 62386-250 integrated bus power supplies (device type 49): the supply's
// currents and its on/off status in memory bank 201; a save switches the supply.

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
