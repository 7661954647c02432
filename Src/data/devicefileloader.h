#ifndef DEVICEFILELOADER_H
#define DEVICEFILELOADER_H

// Reads and writes device parameter files (.dev), each the parameter table of one device.
// One instance lives in the FileLoader registry for the whole run.

#include "fileloader.h"

class DeviceFileLoader : public FileLoader
{
public:
    static constexpr char Extension[] = ".dev";
    static constexpr char Filter[] = "*.dev";

    DeviceFileLoader();
    ~DeviceFileLoader() override;
};

#endif // DEVICEFILELOADER_H
