// How long the GUI event loop stalls while the bus is busy. A 5 ms timer in the GUI thread
// measures how late each of its ticks comes; a tick that comes n ms after the one before
// marks a stall of n - 5 ms. Meanwhile, on a simulated bus with DALI timing, the identify
// blink runs on one unit of the device list, the energy page of another unit refreshes
// itself every three seconds, and the bus master's worker runs, in phases: nothing (only the
// blink and the refresh), an extended search that addresses 16 new units, and a full
// parameter load of every unit found.
//
// The GUI thread sends frames itself (the blink) and so waits for the port while the worker
// holds it. The port here is the real Port_USB, timed: it notes every transfer, and for those
// of the GUI thread how long the caller waited for the port's transaction lock, so each
// phase's longest stall can be put down to what the GUI thread was doing then. The last line
// gives the longest stall of all phases. With --no-blink the GUI thread sends nothing itself.

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "lumoraresources.h"
#include "master/corestartup.h"
#include "master/master.h"
#include "pages/energyreporting.h"
#include "port/port_usb.h"
#include "port/portregistry.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "sim/siminstallation.h"
#include "views/nodeitem.h"
#include "views/tableview.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int MeterPeriodMs = 5;
constexpr int TargetStallMs = 50;
constexpr int ConnectTimeoutMs = 10000;
constexpr int JobTimeoutMs = 20 * 60 * 1000;
// Long enough for several refreshes of the energy page and many blinks.
constexpr int IdlePhaseMs = 12000;
// The shortest blink period the device list offers (its interval input counts seconds).
constexpr int BlinkPeriodMs = 1000;
constexpr int NewUnits = 16;
constexpr quint8 EnergyUnitAddress = 0;
constexpr quint8 BlinkUnitAddress = 1;
constexpr qint64 NsPerMs = 1000000;

// One transfer, on the steady clock of the stall meter.
struct TimedTransfer
{
    qint64 startNs = 0;
    qint64 endNs = 0;
    qint64 waitNs = 0; // GUI thread: until the port's transaction lock was held
    quint32 frame = 0;
    bool gui = false;
};

QElapsedTimer s_clock;

// The real port, with every transfer timed: for the GUI thread's also the wait for the
// port's transaction lock.
class TimedPort : public Port_USB
{
public:
    TimedPort(std::shared_ptr<UsbBackend> backend, QThread *guiThread,
              std::shared_ptr<std::atomic<bool>> connected)
        : Port_USB(nullptr, std::move(backend))
        , m_guiThread(guiThread)
    {
        QObject::connect(
                this, &Port::stateNotify, this,
                [connected](Port::DevState state) {
                    if (state == Port::Connected)
                        connected->store(true);
                },
                Qt::DirectConnection);
    }

    DevState transfer(const Frame &request, Frame *reply, int unused) override
    {
        TimedTransfer timed;
        timed.frame = request.data;
        timed.gui = QThread::currentThread() == m_guiThread;
        timed.startNs = s_clock.nsecsElapsed();
        // The lock is recursive: the transfer takes it again at once.
        const TransactionLock lock = lockTransactions();
        timed.waitNs = s_clock.nsecsElapsed() - timed.startNs;
        try {
            const DevState result = Port_USB::transfer(request, reply, unused);
            record(timed);
            return result;
        } catch (DevState) {
            record(timed);
            throw;
        }
    }

    std::vector<TimedTransfer> takeTransfers()
    {
        std::vector<TimedTransfer> taken;
        const std::lock_guard<std::mutex> guard(m_mutex);
        taken.swap(m_transfers);
        return taken;
    }

private:
    void record(TimedTransfer timed)
    {
        timed.endNs = s_clock.nsecsElapsed();
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_transfers.push_back(timed);
    }

    QThread *m_guiThread;
    std::mutex m_mutex;
    std::vector<TimedTransfer> m_transfers;
};

// Ticks every 5 ms in the GUI thread and keeps the longest lateness of a phase.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(MeterPeriodMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, &StallMeter::tick);
    }

    void startPhase()
    {
        longestNs = 0;
        longestEndNs = 0;
        stallsOverTarget = 0;
        ticks = 0;
        m_lastNs = s_clock.nsecsElapsed();
        m_timer.start();
    }
    void stopPhase() { m_timer.stop(); }

    qint64 longestNs = 0;
    qint64 longestEndNs = 0; // when the tick after the longest stall came
    int stallsOverTarget = 0;
    int ticks = 0;

private:
    void tick()
    {
        const qint64 now = s_clock.nsecsElapsed();
        const qint64 stall = std::max<qint64>(0, now - m_lastNs - MeterPeriodMs * NsPerMs);
        m_lastNs = now;
        ++ticks;
        if (stall > TargetStallMs * NsPerMs)
            ++stallsOverTarget;
        if (stall > longestNs) {
            longestNs = stall;
            longestEndNs = now;
        }
    }

    QTimer m_timer;
    qint64 m_lastNs = 0;
};

struct PhaseResult
{
    QString name;
    bool ok = false;
    double wallS = 0;
    int ticks = 0;
    int stallsOverTarget = 0;
    double longestStallMs = 0;
    // Within the longest stall: time the GUI thread spent in transfers, and of that the
    // time it waited for the port.
    double inTransferMs = 0;
    double waitingMs = 0;
    int guiTransfers = 0;
    double longestTransferMs = 0;
    double longestTransferWaitMs = 0;
    // The worker's transactions while the GUI thread waited longest for the port.
    int workerFramesInWait = 0;
};

double overlapMs(qint64 a0, qint64 a1, qint64 b0, qint64 b1)
{
    return double(std::max<qint64>(0, std::min(a1, b1) - std::max(a0, b0))) / NsPerMs;
}

// Runs the GUI event loop until done() says so, or the deadline passes.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(MeterPeriodMs);
    loop.exec();
    return done();
}

PhaseResult runPhase(const QString &name, StallMeter &meter, TimedPort &port,
                     const std::function<bool()> &work)
{
    PhaseResult result;
    result.name = name;
    port.takeTransfers();
    QElapsedTimer wall;
    wall.start();
    meter.startPhase();
    result.ok = work();
    meter.stopPhase();
    result.wallS = double(wall.nsecsElapsed()) / 1e9;
    result.ticks = meter.ticks;
    result.stallsOverTarget = meter.stallsOverTarget;
    result.longestStallMs = double(meter.longestNs) / NsPerMs;

    const qint64 stallEnd = meter.longestEndNs;
    const qint64 stallStart = stallEnd - meter.longestNs;
    const std::vector<TimedTransfer> transfers = port.takeTransfers();
    TimedTransfer longest;
    for (const TimedTransfer &t : transfers) {
        if (!t.gui)
            continue;
        ++result.guiTransfers;
        result.inTransferMs += overlapMs(stallStart, stallEnd, t.startNs, t.endNs);
        result.waitingMs += overlapMs(stallStart, stallEnd, t.startNs, t.startNs + t.waitNs);
        if (t.waitNs > longest.waitNs)
            longest = t;
        const double ms = double(t.endNs - t.startNs) / NsPerMs;
        if (ms > result.longestTransferMs) {
            result.longestTransferMs = ms;
            result.longestTransferWaitMs = double(t.waitNs) / NsPerMs;
        }
    }
    for (const TimedTransfer &t : transfers) {
        if (!t.gui && t.startNs >= longest.startNs && t.endNs <= longest.startNs + longest.waitNs)
            ++result.workerFramesInWait;
    }
    return result;
}

// The bus: the luminaire whose energy page refreshes, an LED unit that blinks, and new
// units without a short address, the demo installation's kinds in turn.
std::unique_ptr<sim::SimBus> benchBus()
{
    auto bus = std::make_unique<sim::SimBus>();
    sim::BusPresets::addMultiPartUnit(*bus, EnergyUnitAddress);
    sim::BusPresets::addLedUnit(*bus, BlinkUnitAddress);
    using Add = sim::ControlGear *(*)(sim::SimBus &, quint8, std::optional<quint32>);
    const Add kinds[] = {&sim::BusPresets::addLedUnit, &sim::BusPresets::addColourTemperatureUnit,
                         &sim::BusPresets::addMultiPartUnit, &sim::BusPresets::addPlainUnit};
    for (int i = 0; i < NewUnits; ++i) {
        const quint32 random = (0x9E3779u * quint32(i + 1)) & 0xFFFFFF;
        kinds[i % 4](*bus, sim::GearCode::NoShortAddress, random);
    }
    return bus;
}

// Counts the ends of the master's jobs and keeps the search's last progress text.
struct JobEnds
{
    explicit JobEnds(Master *master)
    {
        connections = {
                QObject::connect(master, &Master::signals_searchFinish,
                                 [this] {
                                     ++ends;
                                     ++searches;
                                 }),
                QObject::connect(master, &Master::signals_loaderFinish, [this] { ++ends; }),
                QObject::connect(master, &Master::signals_error,
                                 [this] {
                                     ++ends;
                                     ++errors;
                                 }),
                QObject::connect(
                        master, &Master::signals_searchProgress,
                        [this](int, int, int, int, const QString &hint) { lastHint = hint; }),
        };
    }
    ~JobEnds()
    {
        for (const QMetaObject::Connection &c : connections)
            QObject::disconnect(c);
    }
    int ends = 0;
    int searches = 0;
    int errors = 0;
    QString lastHint;
    QList<QMetaObject::Connection> connections;
};

void printResults(const QList<PhaseResult> &results)
{
    std::printf("%-30s %6s %6s %6s %8s %8s %8s %6s %8s %8s %8s\n", "phase", "wall s", "ticks",
                ">50ms", "longest", "in send", "waiting", "sends", "longest", "its wait", "worker");
    std::printf("%-30s %6s %6s %6s %8s %8s %8s %6s %8s %8s %8s\n", "", "", "", "", "stall ms", "ms",
                "ms", "(GUI)", "send ms", "ms", "frames");
    for (const PhaseResult &r : results) {
        std::printf("%-30s %6.1f %6d %6d %8.1f %8.1f %8.1f %6d %8.1f %8.1f %8d%s\n",
                    qPrintable(r.name), r.wallS, r.ticks, r.stallsOverTarget, r.longestStallMs,
                    r.inTransferMs, r.waitingMs, r.guiTransfers, r.longestTransferMs,
                    r.longestTransferWaitMs, r.workerFramesInWait, r.ok ? "" : "  FAILED");
    }
    std::printf("longest stall ms: the longest lateness of the 5 ms timer; in send, waiting: how\n"
                "much of that stall the GUI thread spent in Port::transfer and, of that, waiting\n"
                "for the port's transaction lock; worker frames: the worker's transactions while\n"
                "the GUI thread waited longest for the lock.\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the widgets are drawn offscreen; they are never looked at.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Without the blink the GUI thread sends nothing itself: what is left is the cost of
    // the GUI's own work.
    const bool blink = !QCoreApplication::arguments().contains(QStringLiteral("--no-blink"));
    // The port's, the master's and the pages' debug lines would break up the table; warnings
    // go to the error output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    initCoreLibrary();
    initLumoraResources();
    s_clock.start();

    sim::SimInstallation installation(benchBus());
    installation.bus().setTiming(sim::SimBus::Timing::Dali);
    const std::shared_ptr<sim::SimUsbBackend> backend = installation.backend();
    auto connected = std::make_shared<std::atomic<bool>>(false);
    QThread *guiThread = QThread::currentThread();
    PortRegistry::instance().registerCreator(
            PortRegistry::UsbPortType, [backend, guiThread, connected]() -> Port * {
                return new TimedPort(backend, guiThread, connected);
            });

    int exitCode = 0;
    {
        auto master = QSharedPointer<Master>::create(PortRegistry::UsbPortType, nullptr);
        auto *port = dynamic_cast<TimedPort *>(master->port().toStrongRef().data());
        if (!port || !runUntil([&] { return connected->load(); }, ConnectTimeoutMs)) {
            std::fprintf(stderr, "the simulated interface did not connect\n");
            return 1;
        }

        // The two units the GUI works on are known before the search, with their device
        // types, as after an earlier search.
        for (const quint8 address : {EnergyUnitAddress, BlinkUnitAddress}) {
            JobEnds ends(master.data());
            master->setOperationLevel(QueryDeviceTypes);
            master->load(master->createDevice(DeviceData::Class102, address),
                         DALI_Instruction::ShortAddress, -1);
            runUntil([&] { return ends.ends > 0; }, JobTimeoutMs);
        }

        // What the user has open: the bus tree, the device list blinking one unit, and the
        // energy page of the luminaire with its automatic refresh on.
        QWidget window;
        auto *tree = new TreeView(&window);
        auto *table = new TableView(&window);
        auto *energyPage = new EnergyReporting(&window);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(tree);
        layout->addWidget(table);
        layout->addWidget(energyPage);
        tree->setMaster(master);
        tree->updateDevices();
        table->watchTreeModel(tree);
        table->showNode(tree->treeModel()->busNode());
        window.resize(1200, 500);
        window.show();

        // The energy page shows the luminaire's node with the automatic refresh on. The
        // search replaces every device's data, so the page is shown again afterwards, as the
        // user would open it again.
        const auto showEnergyPage = [&]() {
            for (NodeItem *node : tree->treeModel()->devicesFolder()->children()) {
                const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
                if (data && data->address() == EnergyUnitAddress) {
                    energyPage->setNode(node);
                    data->setValue(QLatin1String(ParamKey::AutoFlush), true);
                    energyPage->updatePage();
                    return true;
                }
            }
            return false;
        };
        // The blinking unit's row, and the blink on it. The blink stops by itself when its
        // unit leaves the device table, as it does while the search starts over; like a user
        // pressing the button again, it is started again once the unit is back.
        const auto selectBlinkRow = [&]() {
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                const QModelIndex address = table->model()->index(row, TableView::AddressColumn);
                if (address.data().toString() == QString::number(BlinkUnitAddress))
                    table->setCurrentIndex(address);
            }
        };
        QTimer keepBlinking;
        QObject::connect(&keepBlinking, &QTimer::timeout, [&]() {
            if (blink && !table->isFlickering() && master->devices().contains(BlinkUnitAddress))
                table->startFlicker(BlinkPeriodMs);
        });

        selectBlinkRow();
        if (blink)
            table->startFlicker(BlinkPeriodMs);
        keepBlinking.start(BlinkPeriodMs / 10);
        if (!showEnergyPage() || table->isFlickering() != blink || !energyPage->isRefreshing()) {
            std::fprintf(stderr, "the blink or the energy refresh did not start\n");
            return 1;
        }

        StallMeter meter;
        QList<PhaseResult> results;

        results.append(runPhase(blink ? QStringLiteral("blink and energy refresh only")
                                      : QStringLiteral("energy refresh only"),
                                meter, *port, [] {
                                    runUntil([] { return false; }, IdlePhaseMs);
                                    return true;
                                }));

        results.append(runPhase(QStringLiteral("search, 16 new units"), meter, *port, [&] {
            JobEnds ends(master.data());
            master->setSearchOption(BaseStep | ExtendedSearch);
            master->startSearch();
            const bool ended = runUntil([&] { return ends.searches > 0; }, JobTimeoutMs);
            // What the main window does once the user closes the search dialog.
            tree->updateDevices();
            table->showNode(tree->treeModel()->busNode());
            selectBlinkRow();
            const int found = master->devices().size();
            if (!ended || found != NewUnits + 2)
                std::fprintf(stderr, "search: %d of %d units, last text: %s\n", found, NewUnits + 2,
                             qPrintable(ends.lastHint));
            return ended && found == NewUnits + 2 && showEnergyPage();
        }));

        results.append(runPhase(QStringLiteral("full load of every unit"), meter, *port, [&] {
            JobEnds ends(master.data());
            const Master::DeviceTable devices = master->devices();
            for (const QSharedPointer<DeviceData> &device : devices) {
                master->setOperationLevel(AllParameters);
                master->load(device, DALI_Instruction::ShortAddress, -1);
            }
            // The energy page's own loads may end in between: wait for the master to be idle
            // once all of these have ended.
            const bool ended = runUntil(
                    [&] { return ends.ends >= devices.size() && !master->isBusy(); }, JobTimeoutMs);
            if (!ended || ends.errors)
                std::fprintf(stderr, "full load: %d of %d loads failed\n", ends.errors,
                             devices.size());
            return ended && ends.errors == 0;
        }));

        keepBlinking.stop();
        table->stopFlicker();
        printResults(results);
        double longest = 0;
        for (const PhaseResult &r : qAsConst(results)) {
            longest = std::max(longest, r.longestStallMs);
            if (!r.ok)
                exitCode = 1;
        }
        std::printf("target: no stall longer than %d ms\n", TargetStallMs);
        std::printf("longest GUI stall: %.0f ms\n", longest);
        std::fflush(stdout);
        master->stop();
    }
    PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, createUsbPort);
    return exitCode;
}
