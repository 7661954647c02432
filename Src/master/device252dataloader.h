#ifndef DEVICE252DATALOADER_H
#define DEVICE252DATALOADER_H

// The loader of IEC 62386-252 energy reporting (device type 51): active, apparent and
// load-side energy and power from memory banks 202 to 204. The values are measurements.

#include "devicedataloader.h"

class Device252DataLoader : public DeviceDataLoader
{
public:
    explicit Device252DataLoader(Master *master);
    ~Device252DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;
};

#endif // DEVICE252DATALOADER_H
