#ifndef PORTFIXTURE_H
#define PORTFIXTURE_H

// A Port_USB over a simulated USB backend with its signals recorded: the one place where the
// tests open such a port and wait for its link. SimBusFixture puts a whole simulated
// installation behind it; the port tests put a scripted interface there.

#include "port/port_usb.h"

#include <QList>
#include <QObject>

#include <memory>

// Records a port's stateNotify and frameNotify through queued connections, so they land in
// the recorder's thread and the test reads them without racing the port thread.
class StateRecorder : public QObject
{
    Q_OBJECT

public:
    void watch(Port *port);
    int count(int state) const { return states.count(state); }
    // True when the last link state recorded (Connected or Disconnected) is Connected.
    bool linkUp() const;
    void clear()
    {
        states.clear();
        frames.clear();
    }

    QList<int> states;
    QList<Frame> frames;
};

class PortFixture
{
public:
    // Opens the port and waits until its link is up.
    bool connect(int timeoutMs = 5000);

    std::unique_ptr<Port_USB> port;
    StateRecorder recorder;

protected:
    PortFixture() = default;
    ~PortFixture();
    PortFixture(const PortFixture &) = delete;
    PortFixture &operator=(const PortFixture &) = delete;

    // Makes the port over the backend; the fixture that owns the backend's interface must
    // reset the port before the interface goes.
    void createPort(std::shared_ptr<UsbBackend> backend);
};

#endif // PORTFIXTURE_H
