#include "simbusfixture.h"

SimBusFixture::SimBusFixture(std::unique_ptr<sim::SimBus> bus)
    : installation(std::move(bus))
{
    createPort(installation.backend());
}

SimBusFixture::~SimBusFixture()
{
    if (m_registered)
        PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, m_previousCreator);
    // The port talks to the installation's interface: it goes first.
    port.reset();
}

void SimBusFixture::registerAsUsbPort()
{
    std::shared_ptr<sim::SimUsbBackend> backend = installation.backend();
    PortRegistry::Creator previous = PortRegistry::instance().registerCreator(
            PortRegistry::UsbPortType,
            [backend]() -> Port * { return new Port_USB(nullptr, backend); });
    // Registering twice must not lose what was there before the first time.
    if (!m_registered)
        m_previousCreator = std::move(previous);
    m_registered = true;
}
