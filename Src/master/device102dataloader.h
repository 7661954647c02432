#ifndef DEVICE102DATALOADER_H
#define DEVICE102DATALOADER_H

// The loader of IEC 62386-102 control gear: reads the device types and the IEC 62386-102
// values the level asks for, writes them back, and hands each reported device type to its
// sub-loader.

#include "devicedataloader.h"

#include <QList>
#include <QVariantHash>

class Device208DataLoader;
class Port;

class Device102DataLoader : public DeviceDataLoader
{
public:
    explicit Device102DataLoader(Master *master);
    ~Device102DataLoader() override;

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;

    // At most this many device types are recorded for a unit that reports several.
    static constexpr int MaxNextDeviceTypes = 6;

private:
    enum class Pass { Load, Save };

    // Reads the device types into "deviceTypes" and into types; false (nothing stored) when
    // a query goes unanswered.
    bool queryDeviceTypes(Port &port, DALI_Instruction::AddressingWay way, int address,
                          DeviceData &data, QList<int> *types);
    // Calls the sub-loader of every listed device type; true when all that were called
    // succeeded (a failure does not stop the pass). A stop request ends it early, and a
    // pass so stopped is not done when a loader it skipped had work at the level.
    bool subLoaderPass(Pass pass, DALI_Instruction::AddressingWay way, int address,
                       const QSharedPointer<DeviceData> &data, OperationLevel level,
                       const QList<int> &types);
    // Whether the sub-loaders of the types would read or write anything at the level.
    bool leavesWorkUndone(const QList<int> &types, OperationLevel level) const;

    // The IEC 62386-102 reads and writes (device102dataloader_params.cpp). They let a
    // Port::DevState thrown by the transport through; the callers catch it.
    // Level 1000, after the device-type query: the identity data the device list shows.
    // False when the colour features or limits, or a byte of the GTIN or identification
    // number, could not be read.
    bool readIdentity(Port &port, DALI_Instruction::AddressingWay way, int address,
                      const QSharedPointer<DeviceData> &data, const QList<int> &types);
    // Level 1002: the values of the basic page.
    bool readBasicParameters(Port &port, DALI_Instruction::AddressingWay way, int address,
                             const QSharedPointer<DeviceData> &data, const QList<int> &types);
    // Level 1001, before the sub-loaders.
    bool readAllParameters(Port &port, DALI_Instruction::AddressingWay way, int address,
                           const QSharedPointer<DeviceData> &data, const QList<int> &types);
    // Levels 1000 to 1002 (1001 adds the OEM values). False when the OEM values were not
    // confirmed by a unit that has bank 1; a colour of a type the unit does not report it
    // can show is left unsent and noted (LoaderBus::noteColourNotSent). A failure that must
    // end the save is thrown as a Port::DevState.
    bool writeParameters(Port &port, DALI_Instruction::AddressingWay way, int address,
                         const QSharedPointer<DeviceData> &data, const QList<int> &types,
                         OperationLevel level);

    // Steps of the reads and writes above.
    // The settings queries of the basic read (the full read leaves out the physical
    // minimum); false when one other than the extended fade time goes unanswered.
    bool readSettings(Port &port, DALI_Instruction::AddressingWay way, int address,
                      DeviceData &data, bool withPhysicalMinimum);
    // The actual, power-on, system-failure and scene levels, each with its colour when
    // colour is given.
    bool readLevels(Port &port, DALI_Instruction::AddressingWay way, int address, DeviceData &data,
                    Device208DataLoader *colour, int features);
    // The luminaire maker's GTIN and identification number in memory bank 1. True when they
    // were written, or when the unit has no bank 1 to write them to (it does not confirm
    // the unlock); false, after a warning, when it did not confirm a byte.
    bool writeOemIdentity(Port &port, DALI_Instruction::AddressingWay way, int address,
                          const QVariantHash &stored);
};

#endif // DEVICE102DATALOADER_H
