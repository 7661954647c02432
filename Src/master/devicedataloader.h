#ifndef DEVICEDATALOADER_H
#define DEVICEDATALOADER_H

// Moves a device's parameters between the bus and its DeviceData, one loader per standard
// part. The control-gear loader owns the loaders of the device types as sub-loaders.

#include "operationlevel.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"

#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QWeakPointer>

class Master;
class Port;

class DeviceDataLoader : public QObject
{
    Q_OBJECT

public:
    explicit DeviceDataLoader(Master *master);
    ~DeviceDataLoader() override;

    // The sub-loader of a device type as the wanted class; empty when there is none, or
    // when it is of another class.
    template<class T> QWeakPointer<T> subLoader(int deviceType) const
    {
        return subLoaders.value(deviceType).template dynamicCast<T>().toWeakRef();
    }

    // Puts a loader under a device type, replacing any there.
    void setSubLoader(int deviceType, const QSharedPointer<DeviceDataLoader> &loader);

public slots:
    // Reads what the level covers from the device at the way and address into params;
    // true when done.
    virtual bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                QWeakPointer<DeviceData> params, OperationLevel level)
            = 0;
    // Writes what the level covers from params to the device; true when done.
    virtual bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                              QWeakPointer<DeviceData> params, OperationLevel level)
            = 0;

protected:
    // The master's port, or null when there is no master or no port.
    QSharedPointer<Port> busPort() const;

    Master *master;
    QHash<int, QSharedPointer<DeviceDataLoader>> subLoaders;
};

#endif // DEVICEDATALOADER_H
