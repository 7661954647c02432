#ifndef PORTREGISTRY_H
#define PORTREGISTRY_H

// The process-wide table of port creators, keyed by port type. Type 0 is the USB port;
// tests and the simulated-bus program register their own creator for it before use.

#include <QHash>
#include <QMutex>

#include <functional>

class Port;

// Creates a parentless USB port on the real libusb.
Port *createUsbPort();

class PortRegistry
{
public:
    using Creator = std::function<Port *()>;

    static constexpr int UsbPortType = 0;

    // Built on first use with the USB port registered as type 0.
    static PortRegistry &instance();

    // Replaces any creator already registered for the type and gives back the one it
    // replaced (empty when there was none), so that a temporary creator can be undone.
    // An empty creator removes the type.
    Creator registerCreator(int type, Creator creator);

    // A new port of the type owned by the caller, or null when the type is unknown.
    Port *create(int type) const;

private:
    PortRegistry();
    PortRegistry(const PortRegistry &) = delete;
    PortRegistry &operator=(const PortRegistry &) = delete;

    mutable QMutex m_mutex;
    QHash<int, Creator> m_creators;
};

#endif // PORTREGISTRY_H
