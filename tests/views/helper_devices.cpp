/*
 * Builds a class 102 DeviceData with its device type list and any group masks set, for view tests
 * that need no bus.
 */
#include "helper_devices.h"

#include "data/paramkeys.h"

QSharedPointer<DeviceData> makeDevice(int address, const QList<int> &deviceTypes, int groups0To7,
                                      int groups8To15)
{
    auto device = QSharedPointer<DeviceData>::create(DeviceData::Class102, address);
    QVariantList types;
    for (int type : deviceTypes)
        types.append(type);
    device->setValue(ParamKey::DeviceTypes, types);
    // A mask of 0 is stored; only a negative value leaves the key out.
    if (groups0To7 >= 0)
        device->setValue(ParamKey::Group0To7, groups0To7);
    if (groups8To15 >= 0)
        device->setValue(ParamKey::Group8To15, groups8To15);
    return device;
}
