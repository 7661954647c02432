#ifndef SIMBUSFIXTURE_H
#define SIMBUSFIXTURE_H

// A Port_USB connected to a simulated installation: the fixture of every test that needs a
// bus with control gear behind the real port.

#include "port/port_usb.h"
#include "sim/siminstallation.h"

#include <memory>

class SimBusFixture
{
public:
    explicit SimBusFixture(std::unique_ptr<sim::SimBus> bus);
    ~SimBusFixture();

    // Opens the port and waits until it reports Connected.
    bool connect(int timeoutMs = 5000);

    // Makes port type 0 create ports over this installation (for code that makes its own
    // port through the registry). Undone when the fixture goes.
    void registerAsUsbPort();

    sim::SimBus &bus() { return installation.bus(); }

    sim::SimInstallation installation;
    std::unique_ptr<Port_USB> port;

private:
    bool m_registered = false;
};

#endif // SIMBUSFIXTURE_H
