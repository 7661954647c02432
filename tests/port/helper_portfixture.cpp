/*
 * Captures Qt debug output and sets up the simulated port for the port tests. DebugCapture
 * installs a static message handler that appends each message under a mutex and then passes it to
 * the handler it replaced; the destructor puts that handler back. SimPortFixture attaches its
 * backend to the simulated interface before creating the port on it.
 */
#include "helper_portfixture.h"

DebugCapture *DebugCapture::s_current = nullptr;

DebugCapture::DebugCapture()
{
    // Set before the handler is installed, so the first message already finds this capture.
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
    // The message is passed on after the lock is released, so the earlier handler still prints
    // each line.
    if (self->m_previous)
        self->m_previous(type, context, msg);
}

SimPortFixture::SimPortFixture()
    : backend(std::make_shared<sim::SimUsbBackend>())
{
    backend->attach(&interface);
    createPort(backend);
}

SimPortFixture::~SimPortFixture()
{
    // The port talks to the interface: it goes first.
    port.reset();
}

Frame makeRequest(int bits, int flags, quint32 data, int dtr0, int dtr1, int dtr2)
{
    Frame frame;
    frame.type = Frame::Request;
    // Each value is cast to quint8, so only the low byte of bits, flags and each DTR is kept.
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
