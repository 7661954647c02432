#ifndef DEVICE208DATALOADER_H
#define DEVICE208DATALOADER_H

// The loader of IEC 62386-209 colour control (device type 8).
// Reads and writes nothing yet; every load and save is done at once.

#include "devicedataloader.h"

class Device208DataLoader : public DeviceDataLoader
{
public:
    explicit Device208DataLoader(Master *master);
    ~Device208DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;
};

#endif // DEVICE208DATALOADER_H
