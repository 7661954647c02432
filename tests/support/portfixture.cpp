/*
 * Records a port's state changes and frames through queued connections and opens a USB port over a
 * given backend. connect() waits for the link by processing events until the latest deciding state
 * is Connected or the deadline passes.
 */
#include "portfixture.h"

#include <QDeadlineTimer>
#include <QTest>

void StateRecorder::watch(Port *port)
{
    // Queued connections deliver the signals only when events are processed, which connect() does
    // in its wait loop.
    QObject::connect(
            port, &Port::stateNotify, this, [this](Port::DevState state) { states.append(state); },
            Qt::QueuedConnection);
    QObject::connect(
            port, &Port::frameNotify, this, [this](Frame frame) { frames.append(frame); },
            Qt::QueuedConnection);
}

bool StateRecorder::linkUp() const
{
    // Searches from the newest entry, so the last Connected or Disconnected decides, and other
    // states are skipped.
    for (auto it = states.crbegin(); it != states.crend(); ++it) {
        if (*it == Port::Connected)
            return true;
        if (*it == Port::Disconnected)
            return false;
    }
    return false;
}

PortFixture::~PortFixture()
{
    // The port is destroyed in the body of the destructor, before any member is.
    port.reset();
}

void PortFixture::createPort(std::shared_ptr<UsbBackend> backend)
{
    port = std::make_unique<Port_USB>(nullptr, std::move(backend));
    recorder.watch(port.get());
}

bool PortFixture::connect(int timeoutMs)
{
    port->open();
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Delivers the queued state signals before the check.
        QCoreApplication::processEvents();
        if (recorder.linkUp())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
}
