#ifndef DEVICE206DATALOADER_H
#define DEVICE206DATALOADER_H

// The loader of IEC 62386-207 LED modules (device type 6): reads the gear's failure status,
// features, fast fade times and dimming curve, and writes back the fast fade time and the
// dimming curve.

#include "devicedataloader.h"

class Device206DataLoader : public DeviceDataLoader
{
public:
    explicit Device206DataLoader(Master *master);
    ~Device206DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;
};

#endif // DEVICE206DATALOADER_H
