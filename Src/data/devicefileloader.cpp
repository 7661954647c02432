#include "devicefileloader.h"

DeviceFileLoader::DeviceFileLoader()
    : FileLoader(DeviceFile)
{ }

DeviceFileLoader::~DeviceFileLoader() = default;
