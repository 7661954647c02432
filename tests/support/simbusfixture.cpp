#include "simbusfixture.h"

#include "port/portregistry.h"

#include <QSignalSpy>

SimBusFixture::SimBusFixture(std::unique_ptr<sim::SimBus> bus)
    : installation(std::move(bus))
    , port(std::make_unique<Port_USB>(nullptr, installation.backend()))
{ }

SimBusFixture::~SimBusFixture()
{
    if (m_registered)
        PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, createUsbPort);
    port.reset();
}

bool SimBusFixture::connect(int timeoutMs)
{
    QSignalSpy spy(port.get(), &Port::stateNotify);
    port->open();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (const QList<QVariant> &args : qAsConst(spy)) {
            if (args.at(0).toInt() == Port::Connected)
                return true;
        }
        spy.wait(50);
    }
    return false;
}

void SimBusFixture::registerAsUsbPort()
{
    std::shared_ptr<sim::SimUsbBackend> backend = installation.backend();
    PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, [backend]() -> Port * {
        return new Port_USB(nullptr, backend);
    });
    m_registered = true;
}
