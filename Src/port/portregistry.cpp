/*
 * Fills the process-wide table with the USB creator and hands out new ports by type; the table is
 * read and changed only under one mutex.
 */
#include "portregistry.h"

#include "port_usb.h"

Port *createUsbPort()
{
    return new Port_USB(nullptr);
}

PortRegistry::PortRegistry()
{
    m_creators.insert(UsbPortType, &createUsbPort);
}

PortRegistry &PortRegistry::instance()
{
    static PortRegistry registry;
    return registry;
}

PortRegistry::Creator PortRegistry::registerCreator(int type, Creator creator)
{
    QMutexLocker locker(&m_mutex);
    // take() drops any old entry first, so an empty creator leaves the type unregistered.
    Creator previous = m_creators.take(type);
    if (creator)
        m_creators.insert(type, std::move(creator));
    return previous;
}

Port *PortRegistry::create(int type) const
{
    Creator creator;
    {
        QMutexLocker locker(&m_mutex);
        creator = m_creators.value(type);
    }
    // The creator runs after the lock is let go, so it may call back into the registry without
    // deadlock.
    return creator ? creator() : nullptr;
}
