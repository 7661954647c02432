// Transactions per second through Port_USB over the simulated interface with an instant
// bus: flags 0x00 (command only) and 0x01 (command and answer window), each from one
// thread, with the wall time and the process's processor time per transaction.

#include "port/port_usb.h"
#include "sim/scriptedendpoint.h"
#include "sim/simusbbackend.h"
#include "sim/simusbinterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int WarmUp = 200;
constexpr qint64 RunMs = 2000;

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool waitConnected(Port_USB &port, int timeoutMs)
{
    std::atomic<bool> connected {false};
    QObject::connect(
            &port, &Port::stateNotify, &port,
            [&connected](Port::DevState state) {
                connected = connected || state == Port::Connected;
            },
            Qt::DirectConnection);
    port.open();
    QElapsedTimer timer;
    timer.start();
    while (!connected && timer.elapsed() < timeoutMs)
        QThread::msleep(10);
    QObject::disconnect(&port, &Port::stateNotify, &port, nullptr);
    return connected;
}

void run(Port_USB &port, quint8 flags)
{
    Frame request;
    request.bits = 16;
    request.flags = flags;
    request.data = 0xFF90;
    // A failed transaction must not end the run, warm-up or not.
    for (int i = 0; i < WarmUp; ++i) {
        try {
            port.transfer(request, nullptr, 3);
        } catch (Port::DevState) { }
    }

    int done = 0;
    int failed = 0;
    int answered = 0;
    QElapsedTimer timer;
    const double cpuStart = processCpuSeconds();
    timer.start();
    while (timer.elapsed() < RunMs) {
        Frame reply;
        try {
            if (port.transfer(request, &reply, 3) == Port::Ack)
                ++answered;
            ++done;
        } catch (Port::DevState) {
            ++failed;
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = processCpuSeconds() - cpuStart;
    std::printf("flags 0x%02X: %8.0f transactions/s  (%d done, %d answered, %d failed)\n"
                "            %8.1f us wall and %6.1f us processor time per transaction\n",
                flags, done / seconds, done, answered, failed, seconds * 1e6 / done,
                cpu * 1e6 / done);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QString()); // keep the port's debug lines out of the way
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    sim::ScriptedEndpoint endpoint;
    endpoint.setResponder([](quint32 frame, int) { return sim::BusAnswer::answer(quint8(frame)); });
    sim::SimUsbInterface interface(&endpoint);
    auto backend = std::make_shared<sim::SimUsbBackend>();
    backend->attach(&interface);

    auto port = std::make_unique<Port_USB>(nullptr, backend);
    if (!waitConnected(*port, 5000)) {
        std::fprintf(stderr, "the simulated interface did not connect\n");
        return 1;
    }
    run(*port, 0x00);
    run(*port, 0x01);
    port.reset();
    return 0;
}
