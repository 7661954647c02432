/*
 * Keeps the master and the sub-loaders by device type; busPort gives the master's port as a strong
 * pointer, null without a master.
 */
#include "devicedataloader.h"

#include "master.h"

DeviceDataLoader::DeviceDataLoader(Master *master)
    : QObject(nullptr)
    , master(master)
{ }

DeviceDataLoader::~DeviceDataLoader() = default;

void DeviceDataLoader::setSubLoader(int deviceType, const QSharedPointer<DeviceDataLoader> &loader)
{
    subLoaders.insert(deviceType, loader);
}

QSharedPointer<Port> DeviceDataLoader::busPort() const
{
    return master ? master->port().toStrongRef() : nullptr;
}
