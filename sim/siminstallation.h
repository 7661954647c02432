#ifndef SIM_SIMINSTALLATION_H
#define SIM_SIMINSTALLATION_H

// A whole simulated installation as the program meets it over USB: a DALI bus of control
// gear and control devices, the USB-to-DALI interface in front of it, and the USB backend
// through which a port reaches the interface in place of libusb.
//
// The tests, the benchmarks and the simulated-bus program all start from one of these;
// a port made with backend() talks to it exactly as it would to the hardware.

#include "simbus.h"
#include "simusbbackend.h"
#include "simusbinterface.h"

#include <memory>

namespace sim {

class SimInstallation
{
public:
    // Takes the bus (for example one of BusPresets); the interface starts plugged in.
    explicit SimInstallation(std::unique_ptr<SimBus> bus);
    ~SimInstallation();

    SimInstallation(const SimInstallation &) = delete;
    SimInstallation &operator=(const SimInstallation &) = delete;

    SimBus &bus() { return *m_bus; }
    SimUsbInterface &interface() { return *m_interface; }
    // Ports made over the backend must be gone before the installation is destroyed.
    std::shared_ptr<SimUsbBackend> backend() const { return m_backend; }

private:
    std::unique_ptr<SimBus> m_bus;
    std::unique_ptr<SimUsbInterface> m_interface;
    std::shared_ptr<SimUsbBackend> m_backend;
};

} // namespace sim

#endif // SIM_SIMINSTALLATION_H
