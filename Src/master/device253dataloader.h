#ifndef DEVICE253DATALOADER_H
#define DEVICE253DATALOADER_H

// The loader of IEC 62386-253 diagnostics and maintenance (device type 52): control gear
// and light source diagnostics and luminaire maintenance data from memory banks 205 to 207,
// and the counters and maintenance values a user may set.

#include "devicedataloader.h"

class Device253DataLoader : public DeviceDataLoader
{
public:
    explicit Device253DataLoader(Master *master);
    ~Device253DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;
};

#endif // DEVICE253DATALOADER_H
