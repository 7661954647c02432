#ifndef HELPER_PORTFIXTURE_H
#define HELPER_PORTFIXTURE_H

// Shared fixture of the port tests: a scripted DALI bus behind a simulated USB-to-DALI
// interface, a Port_USB over it, and a recorder for the debug lines.

#include "portfixture.h"

#include "sim/scriptedendpoint.h"
#include "sim/simusbbackend.h"
#include "sim/simusbinterface.h"

#include <QMutex>
#include <QStringList>

#include <memory>

// Collects every debug line of the process while it lives, then passes it on.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    QStringList lines() const;
    int count(const QString &line) const { return lines().count(line); }
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg);
    static DebugCapture *s_current;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// The port over a simulated interface whose bus answers as the test scripts it.
struct SimPortFixture : PortFixture
{
    SimPortFixture();
    ~SimPortFixture();

    sim::ScriptedEndpoint endpoint;
    sim::SimUsbInterface interface {
        &endpoint
    };
    std::shared_ptr<sim::SimUsbBackend> backend;
};

// A request frame as the command encoder builds it.
Frame makeRequest(int bits, int flags, quint32 data, int dtr0 = 0, int dtr1 = 0, int dtr2 = 0);

// Answers every frame with its low byte, so each caller can recognise its own answer.
sim::BusAnswer echoLowByte(quint32 frame, int bits);

#endif // HELPER_PORTFIXTURE_H
