#include "siminstallation.h"

namespace sim {

SimInstallation::SimInstallation(std::unique_ptr<SimBus> bus)
    : m_bus(std::move(bus))
    , m_interface(std::make_unique<SimUsbInterface>(m_bus.get()))
    , m_backend(std::make_shared<SimUsbBackend>())
{
    m_backend->attach(m_interface.get());
}

SimInstallation::~SimInstallation()
{
    // The interface's worker forwards frames to the bus: stop it before the bus goes.
    m_interface.reset();
}

} // namespace sim
