#ifndef HELPER_DEVICES_H
#define HELPER_DEVICES_H

// Device data as a search or a project load leaves it, for the view tests.

#include "data/devicedata.h"

#include <QList>
#include <QSharedPointer>

// A control gear unit at the address with these device types; group masks are stored only
// when given (a negative mask leaves the key absent).
QSharedPointer<DeviceData> makeDevice(int address, const QList<int> &deviceTypes = {6},
                                      int groups0To7 = -1, int groups8To15 = -1);

#endif // HELPER_DEVICES_H
