#include "simulatedbusprogram.h"

#include "mainwindow/programentry.h"
#include "port/port_usb.h"
#include "port/portregistry.h"
#include "sim/buspresets.h"
#include "sim/siminstallation.h"

#include <memory>

int runSimulatedBusProgram(int argc, char **argv)
{
    // The installation outlives every port made over it: the last window, with its bus
    // master and port, is gone when run() returns.
    sim::SimInstallation installation(sim::BusPresets::demoBus());
    const std::shared_ptr<sim::SimUsbBackend> backend = installation.backend();

    const int code = ProgramEntry::run(argc, argv, [backend]() {
        PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, [backend]() -> Port * {
            return new Port_USB(nullptr, backend);
        });
    });

    // Nothing may reach the installation once it is gone.
    PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, createUsbPort);
    return code;
}
