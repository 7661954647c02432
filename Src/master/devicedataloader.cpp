#include "devicedataloader.h"

DeviceDataLoader::DeviceDataLoader(Master *master)
    : QObject(nullptr)
    , master(master)
{ }

DeviceDataLoader::~DeviceDataLoader() = default;

void DeviceDataLoader::setSubLoader(int deviceType, const QSharedPointer<DeviceDataLoader> &loader)
{
    subLoaders.insert(deviceType, loader);
}
