#ifndef SIMBUSFIXTURE_H
#define SIMBUSFIXTURE_H

// A Port_USB connected to a simulated installation: the fixture of every test that needs a
// bus with control gear behind the real port.

#include "portfixture.h"

#include "port/portregistry.h"
#include "sim/siminstallation.h"

#include <memory>

class SimBusFixture : public PortFixture
{
public:
    explicit SimBusFixture(std::unique_ptr<sim::SimBus> bus);
    ~SimBusFixture();

    // Makes port type 0 create ports over this installation (for code that makes its own
    // port through the registry). The creator registered before comes back when the
    // fixture goes.
    void registerAsUsbPort();

    sim::SimBus &bus() { return installation.bus(); }

    sim::SimInstallation installation;

private:
    bool m_registered = false;
    PortRegistry::Creator m_previousCreator;
};

#endif // SIMBUSFIXTURE_H
