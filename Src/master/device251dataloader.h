#ifndef DEVICE251DATALOADER_H
#define DEVICE251DATALOADER_H

// The loader of IEC 62386-251 luminaire information (device type 50): the luminaire data
// in memory bank 1 from location 19, read and written as one block.

#include "devicedataloader.h"

class Device251DataLoader : public DeviceDataLoader
{
public:
    explicit Device251DataLoader(Master *master);
    ~Device251DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;
};

#endif // DEVICE251DATALOADER_H
