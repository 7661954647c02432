#include "helper_portfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

void StateRecorder::watch(Port *port)
{
    QObject::connect(
            port, &Port::stateNotify, this, [this](Port::DevState state) { states.append(state); },
            Qt::QueuedConnection);
    QObject::connect(
            port, &Port::frameNotify, this, [this](Frame frame) { frames.append(frame); },
            Qt::QueuedConnection);
}

DebugCapture *DebugCapture::s_current = nullptr;

DebugCapture::DebugCapture()
{
    s_current = this;
    m_previous = qInstallMessageHandler(&DebugCapture::handler);
}

DebugCapture::~DebugCapture()
{
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

QStringList DebugCapture::lines() const
{
    QMutexLocker locker(&m_mutex);
    return m_lines;
}

void DebugCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_lines.clear();
}

void DebugCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    DebugCapture *self = s_current;
    if (!self)
        return;
    {
        QMutexLocker locker(&self->m_mutex);
        self->m_lines.append(msg);
    }
    if (self->m_previous)
        self->m_previous(type, context, msg);
}

SimPortFixture::SimPortFixture()
    : backend(std::make_shared<sim::SimUsbBackend>())
{
    backend->attach(&interface);
    port = std::make_unique<Port_USB>(nullptr, backend);
    recorder.watch(port.get());
}

SimPortFixture::~SimPortFixture()
{
    port.reset();
}

bool SimPortFixture::connect(int timeoutMs)
{
    port->open();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (recorder.count(Port::Connected) > 0)
            return true;
        QTest::qSleep(5);
    }
    return false;
}

Frame makeRequest(int bits, int flags, quint32 data, int dtr0, int dtr1, int dtr2)
{
    Frame frame;
    frame.type = Frame::Request;
    frame.bits = quint8(bits);
    frame.flags = quint8(flags);
    frame.data = data;
    frame.dtr0 = quint8(dtr0);
    frame.dtr1 = quint8(dtr1);
    frame.dtr2 = quint8(dtr2);
    return frame;
}

sim::BusAnswer echoLowByte(quint32 frame, int)
{
    return sim::BusAnswer::answer(quint8(frame & 0xFF));
}
