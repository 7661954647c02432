#ifndef DEVICE208DATALOADER_H
#define DEVICE208DATALOADER_H

// The loader of IEC 62386-209 colour control (device type 8): gear features and status,
// colour status and the colour-temperature limits; and the colour operations with which
// the control-gear loader reads and writes the colour that goes with each level.

#include "devicedataloader.h"

#include <QList>
#include <QVariant>

class Device208DataLoader : public DeviceDataLoader
{
public:
    // Colour types, the first element of a colour list.
    enum ColourType {
        ColourXy = 0x10,
        ColourTemperature = 0x20,
        ColourPrimaryN = 0x40,
        ColourRgbwaf = 0x80,
        ColourMask = 0xFF,
    };

    // Bits of the colour type features.
    static constexpr int FeatureXy = 0x01;
    static constexpr int FeatureColourTemperature = 0x02;

    // Selectors of "QUERY COLOUR VALUE" for the colour-temperature limits.
    static constexpr int SelectorTcCoolest = 128;
    static constexpr int SelectorTcPhysicalCoolest = 129;
    static constexpr int SelectorTcWarmest = 130;
    static constexpr int SelectorTcPhysicalWarmest = 131;

    // What the limit keys hold when their read failed.
    static constexpr uint FailedLimit = 0xFFFFFFFFu;

    explicit Device208DataLoader(Master *master);
    ~Device208DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;

    // The 16-bit colour value the selector picks, or -1.
    int queryColourValue(DALI_Instruction::AddressingWay addressingWay, int address, int selector);
    // The colour the unit reports (that of the level queried last) as a colour list:
    // the colour type, then its values; empty when a read fails.
    QList<QVariant> readColour(DALI_Instruction::AddressingWay addressingWay, int address,
                               int features);
    // Sets the colour list as the unit's temporary colour, which the next level command
    // that stores or applies a level takes. 1 when frames went out, 0 for MASK, a type this
    // program does not handle, a list too short for its type, a value wider than the unit
    // takes (16 bits, a byte for a channel level), or a transport failure.
    int writeColour(DALI_Instruction::AddressingWay addressingWay, int address,
                    const QVariant &colour);
};

#endif // DEVICE208DATALOADER_H
