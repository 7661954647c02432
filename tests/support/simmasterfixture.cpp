/*
 * Drives a Master over a simulated installation and records what it signals. The constructor
 * replaces the registry's USB creator with one that builds ports over the installation's backend
 * and hooks each new port's stateNotify. This happens before the Master is made, so the shared
 * flag that connect() polls is set even if the link comes up at once. waitIdle() polls the
 * master's busy state. MasterRecorder stores each result signal as a named event, which jobEnds()
 * and waitForJobEnds() count. The destructor drops the master first and then registers
 * createUsbPort as the USB creator again.
 */
#include "simmasterfixture.h"

#include "master/corestartup.h"
#include "port/port_usb.h"
#include "port/portregistry.h"

#include <QDeadlineTimer>
#include <QTest>

namespace {

// The event names that end a job: a finish of any kind, or an error. jobEnds() counts the events
// whose name is in this list.
const QStringList JobEndSignals {
        QStringLiteral("loaderFinish"),   QStringLiteral("saveFinish"),
        QStringLiteral("readBankFinish"), QStringLiteral("writeBankFinish"),
        QStringLiteral("error"),          QStringLiteral("searchFinish"),
};

} // namespace

SimMasterFixture::SimMasterFixture(std::unique_ptr<sim::SimBus> bus)
    : installation(std::move(bus))
    , m_connected(std::make_shared<std::atomic<bool>>(false))
{
    initCoreLibrary();
    std::shared_ptr<sim::SimUsbBackend> backend = installation.backend();
    // The lambda captures its own shared pointer to the flag, so the flag lives as long as the
    // registered creator or a port's connection still holds it.
    std::shared_ptr<std::atomic<bool>> connected = m_connected;
    PortRegistry::instance().registerCreator(PortRegistry::UsbPortType,
                                             [backend, connected]() -> Port * {
                                                 auto *port = new Port_USB(nullptr, backend);
                                                 // Direct connection: the flag is written in
                                                 // whichever thread emits stateNotify, and the atomic
                                                 // makes that write visible to connect() in the test
                                                 // thread.
                                                 QObject::connect(
                                                         port, &Port::stateNotify, port,
                                                         [connected](Port::DevState state) {
                                                             // States other than Connected and Disconnected leave
                                                             // the flag as it is.
                                                             if (state == Port::Connected)
                                                                 connected->store(true);
                                                             else if (state == Port::Disconnected)
                                                                 connected->store(false);
                                                         },
                                                         Qt::DirectConnection);
                                                 return port;
                                             });
    // The master is made only after the creator is registered, so the port it makes for this type
    // comes from the creator above.
    master = QSharedPointer<Master>(new Master(PortRegistry::UsbPortType));
}

SimMasterFixture::~SimMasterFixture()
{
    // The master's port must be gone before the installation.
    master.reset();
    // Runs after the master and its port are gone, so no port is still being built over the
    // installation.
    PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, createUsbPort);
}

bool SimMasterFixture::connect(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // A negative timeout makes a QDeadlineTimer that never expires. A timeout of 0 returns false
    // at once unless the link is already up.
    while (!m_connected->load()) {
        if (deadline.hasExpired())
            return false;
        // qWait runs the event loop while it waits, so queued work in the test thread keeps
        // moving.
        QTest::qWait(10);
    }
    return true;
}

bool SimMasterFixture::waitIdle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // With timeoutMs 10000, this gives up after about ten seconds of 5 ms waits.
    while (master->isBusy()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    // Let the last queued signals arrive.
    QCoreApplication::processEvents();
    return true;
}

MasterRecorder::MasterRecorder(Master *master)
{
    // With the recorder as the context object, emissions from another thread are queued into the
    // recorder's thread, so events is only written there.
    connect(master, &Master::signals_searchProgress, this,
            [this](int totalStep, int resStep, int total, int res, const QString &hint) {
                // Arguments are kept in signal order, e.g. searchProgress records [totalStep,
                // resStep, total, res, hint].
                record(QStringLiteral("searchProgress"), {totalStep, resStep, total, res, hint});
            });
    connect(master, &Master::signals_foundDevice, this,
            [this](int address) { record(QStringLiteral("foundDevice"), {address}); });
    connect(master, &Master::signals_searchFinish, this,
            [this] { record(QStringLiteral("searchFinish")); });
    connect(master, &Master::signals_loaderFinish, this,
            [this] { record(QStringLiteral("loaderFinish")); });
    connect(master, &Master::signals_saveFinish, this,
            [this] { record(QStringLiteral("saveFinish")); });
    connect(master, &Master::signals_readBankFinish, this,
            [this] { record(QStringLiteral("readBankFinish")); });
    connect(master, &Master::signals_writeBankFinish, this,
            [this] { record(QStringLiteral("writeBankFinish")); });
    connect(master, &Master::signals_error, this,
            [this](Master::ErrorCode code) { record(QStringLiteral("error"), {int(code)}); });
    connect(master, &Master::signals_bankPartlyWritten, this, [this](int way, int address, int bank) {
        record(QStringLiteral("bankPartlyWritten"), {way, address, bank});
    });
    connect(master, &Master::signals_notTaken, this,
            [this](const QString &key) { record(QStringLiteral("notTaken"), {key}); });
}

void MasterRecorder::record(const QString &name, const QVariantList &args)
{
    events.append({name, args});
}

QStringList MasterRecorder::names() const
{
    QStringList result;
    for (const Event &event : events)
        result.append(event.name);
    return result;
}

QList<int> MasterRecorder::errors() const
{
    QList<int> result;
    for (const Event &event : events) {
        // An error event with no arguments would count as 0, because value(0) of an empty list is
        // an invalid QVariant.
        if (event.name == QLatin1String("error"))
            result.append(event.args.value(0).toInt());
    }
    return result;
}

int MasterRecorder::jobEnds() const
{
    int count = 0;
    for (const Event &event : events) {
        // searchProgress, foundDevice, bankPartlyWritten and notTaken are not job ends and never
        // count.
        if (JobEndSignals.contains(event.name))
            ++count;
    }
    return count;
}

bool MasterRecorder::waitForJobEnds(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Ends recorded before the call count too; call clear() first to wait for new ones only.
    while (jobEnds() < count) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

void SimMasterFixture::shortTheScanAfterAddressOne()
{
    // The lambda holds a raw pointer to the installation's bus. The connection has the master as
    // its context, and the destructor drops the master before the installation goes.
    sim::SimBus *shorted = &bus();
    // Direct connection, so the bus state changes in the emitting thread at the moment of
    // emission, not later in the test thread's event loop.
    QObject::connect(
            master.data(), &Master::signals_searchProgress, master.data(),
            [shorted](int, int, int, int, const QString &hint) {
                // The first hint text turns the bus error on and the second turns it off; any
                // other hint leaves the bus as it is.
                if (hint == QStringLiteral("正在扫描地址(64/1)..."))
                    shorted->setBusError(true);
                else if (hint == QStringLiteral("正在发现设备..."))
                    shorted->setBusError(false);
            },
            Qt::DirectConnection);
}
