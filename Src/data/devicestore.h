#ifndef DEVICESTORE_H
#define DEVICESTORE_H

// A table of the devices known on one bus, as the project loader fills it: it makes new
// devices and finds those it holds. The bus master is one.

#include "devicedata.h"

#include <QSharedPointer>

class DeviceStore
{
public:
    virtual ~DeviceStore() = default;

    // A new device of the class at the short address, entered in the table; null when the
    // address is taken or out of range. A negative address takes the lowest free one.
    virtual QSharedPointer<DeviceData> createDevice(int deviceClass, int address) = 0;
    // The device held under the table key, or null.
    virtual QSharedPointer<DeviceData> device(int key) const = 0;
};

#endif // DEVICESTORE_H
