// Bus search and parameter load at real DALI speed: the bus master drives a Port_USB over
// the simulated interface, and the simulated bus takes as long as the frames would take on
// a real bus. Rows: extended searches of 1, 16 and 64 new units (a mix of the demo
// installation's kinds), and a full parameter load of each addressed unit of the demo
// installation. For each: the wall time, the frames the bus carried (per unit, and for a
// search split into binary-search steps, addressing, the units' loads, presence queries and
// the rest), the bus time of those frames, the pauses the search makes on purpose, and the
// ratio wall time / bus time. For a search, "roll call" counts the presence queries to short
// addresses after its TERMINATE: every short address the list lacks is asked once more before
// the search ends; a line after the table tells the bus time they add. "bank checks" counts
// what memory-bank reads spend on knowing that their bytes come from the locations asked:
// QUERY CONTENT DTR0 and DTR1 after each block (also after one where nothing answered), and a
// location set again after a silent one; lines after the table tell what they add per unit.
// The last line gives the worst ratio.

#include "master/corestartup.h"
#include "master/master.h"
#include "port/port_usb.h"
#include "port/portregistry.h"
#include "sim/buspresets.h"
#include "sim/controldevice.h"
#include "sim/controlgearcodes.h"
#include "sim/siminstallation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int ConnectTimeoutMs = 10000;
constexpr int JobTimeoutMs = 30 * 60 * 1000;
// What the search waits for on purpose: after RANDOMISE, and before each binary search.
constexpr double RandomisePauseS = 0.5;
constexpr double BinarySearchPauseS = 0.5;

// Where the frames of a job went.
struct FrameCounts
{
    int total = 0;
    int searchSteps = 0; // SEARCHADDRH/M/L and COMPARE
    int addressing = 0;  // PROGRAM SHORT ADDRESS, VERIFY SHORT ADDRESS, WITHDRAW
    int presence = 0;     // QUERY CONTROL GEAR PRESENT, in the scan, before each round, at the end
    int rollCall = 0;     // of those, the ones to a short address after the last TERMINATE
    qint64 rollCallUs = 0; // their bus time
    int setup = 0;       // INITIALISE, RANDOMISE, TERMINATE, quiescent mode, DAPC broadcast
    int load = 0;        // everything else: the units' parameter loads
    int bankChecks = 0;   // of those, the checks of the memory-bank reads
    qint64 bankChecksUs = 0; // their bus time
};

struct Row
{
    QString job;
    int units = 0;
    double wallS = 0;
    double busS = 0;
    double pausesS = 0;
    FrameCounts frames;
    bool ok = false;
    QString lastHint; // the search's last progress text
};

bool isSetupFrame(const sim::SimBus::LogEntry &entry)
{
    using namespace sim::GearCode;
    if (entry.bits != 16)
        return true; // quiescent mode for the control devices
    const quint8 address = quint8(entry.frame >> 8);
    const quint8 opcode = quint8(entry.frame);
    return address == Initialise || address == Randomise || address == Terminate
            || (address == Broadcast && opcode == Off);
}

bool isUnitCommand(const sim::SimBus::LogEntry &entry, quint8 opcode)
{
    using namespace sim::GearCode;
    const quint8 address = quint8(entry.frame >> 8);
    return entry.bits == 16 && address < ShortAddressLimit && (address & SelectorBit)
            && quint8(entry.frame) == opcode;
}

// Whether the frame at index is a check of a memory-bank read: the unit's DTR0 and DTR1
// asked right after the reads (the colour reads ask DTR0 and DTR1 too, after other
// commands), or DTR0 set right before a READ MEMORY LOCATION (a block's own first read sets
// DTR1 in between).
bool isBankCheck(const QVector<sim::SimBus::LogEntry> &log, int index)
{
    using namespace sim::GearCode;
    const sim::SimBus::LogEntry &entry = log.at(index);
    if (entry.bits == 16 && quint8(entry.frame >> 8) == Dtr0)
        return index + 1 < log.size() && isUnitCommand(log.at(index + 1), ReadMemoryLocation);
    for (int i = index; i > 0; --i) {
        if (!isUnitCommand(log.at(i), QueryContentDtr0)
            && !isUnitCommand(log.at(i), QueryContentDtr1))
            return false;
        if (isUnitCommand(log.at(i - 1), ReadMemoryLocation))
            return true;
    }
    return false;
}

FrameCounts countFrames(const QVector<sim::SimBus::LogEntry> &log)
{
    using namespace sim::GearCode;
    FrameCounts counts;
    bool terminated = false;
    for (int index = 0; index < log.size(); ++index) {
        const sim::SimBus::LogEntry &entry = log.at(index);
        if (isBankCheck(log, index)) {
            ++counts.bankChecks;
            counts.bankChecksUs += sim::SimBus::transactionUs(
                    16, entry.answer.kind != sim::BusAnswer::NoAnswer);
        }
        if (entry.bits == 16 && quint8(entry.frame >> 8) == Terminate) {
            terminated = true;
            counts.rollCall = 0;
            counts.rollCallUs = 0;
        }
        ++counts.total;
        const quint8 address = quint8(entry.frame >> 8);
        const quint8 opcode = quint8(entry.frame);
        const bool command = entry.bits == 16 && (address & SelectorBit)
                && !(address >= SpecialFirst && address <= SpecialLast);
        if (entry.bits == 16
            && (address == SearchAddrH || address == SearchAddrM || address == SearchAddrL
                || address == Compare))
            ++counts.searchSteps;
        else if (entry.bits == 16
                 && (address == ProgramShortAddress || address == VerifyShortAddress
                     || address == Withdraw))
            ++counts.addressing;
        else if (command && opcode == QueryControlGearPresent) {
            ++counts.presence;
            if (terminated && address < ShortAddressLimit) {
                ++counts.rollCall;
                counts.rollCallUs += sim::SimBus::transactionUs(
                        16, entry.answer.kind != sim::BusAnswer::NoAnswer);
            }
        }
        else if (isSetupFrame(entry))
            ++counts.setup;
        else
            ++counts.load;
    }
    return counts;
}

// A master whose port type 0 reaches the installation, connected.
class Bench
{
public:
    explicit Bench(std::unique_ptr<sim::SimBus> bus)
        : m_installation(std::move(bus))
        , m_connected(std::make_shared<std::atomic<bool>>(false))
    {
        std::shared_ptr<sim::SimUsbBackend> backend = m_installation.backend();
        std::shared_ptr<std::atomic<bool>> connected = m_connected;
        PortRegistry::instance().registerCreator(PortRegistry::UsbPortType,
                                                 [backend, connected]() -> Port * {
                                                     auto *port = new Port_USB(nullptr, backend);
                                                     QObject::connect(
                                                             port, &Port::stateNotify, port,
                                                             [connected](Port::DevState state) {
                                                                 if (state == Port::Connected)
                                                                     connected->store(true);
                                                             },
                                                             Qt::DirectConnection);
                                                     return port;
                                                 });
        master = QSharedPointer<Master>(new Master(PortRegistry::UsbPortType));
    }

    ~Bench()
    {
        master.reset();
        PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, createUsbPort);
    }

    bool connect()
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_connected->load()) {
            if (timer.elapsed() > ConnectTimeoutMs)
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    sim::SimBus &bus() { return m_installation.bus(); }

    // Runs one job from its start to its end signal: wall time, frames and bus time.
    Row run(const QString &job, int units, const std::function<void()> &start)
    {
        Row row;
        row.job = job;
        row.units = units;
        bus().clearLog();
        bus().resetBusTime();

        QEventLoop loop;
        bool ok = false;
        const auto finished = [&](bool success) {
            ok = success;
            loop.quit();
        };
        QList<QMetaObject::Connection> connections {
                QObject::connect(master.data(), &Master::signals_searchFinish, &loop,
                                 [&] { finished(true); }),
                QObject::connect(master.data(), &Master::signals_loaderFinish, &loop,
                                 [&] { finished(true); }),
                QObject::connect(master.data(), &Master::signals_error, &loop,
                                 [&] { finished(false); }),
                QObject::connect(
                        master.data(), &Master::signals_searchProgress, &loop,
                        [&](int, int, int, int, const QString &hint) { row.lastHint = hint; }),
        };
        QTimer::singleShot(JobTimeoutMs, &loop, [&] { finished(false); });

        QElapsedTimer timer;
        timer.start();
        start();
        loop.exec();
        row.wallS = double(timer.nsecsElapsed()) / 1e9;
        for (const QMetaObject::Connection &c : qAsConst(connections))
            QObject::disconnect(c);

        row.ok = ok;
        row.busS = double(bus().busTimeUs()) / 1e6;
        row.frames = countFrames(bus().log());
        return row;
    }

    QSharedPointer<Master> master;

private:
    sim::SimInstallation m_installation;
    std::shared_ptr<std::atomic<bool>> m_connected;
};

// New units, the demo installation's kinds in turn, with spread random addresses.
std::unique_ptr<sim::SimBus> newUnits(int count)
{
    auto bus = std::make_unique<sim::SimBus>();
    using Add = sim::ControlGear *(*)(sim::SimBus &, quint8, std::optional<quint32>);
    const Add kinds[] = {&sim::BusPresets::addLedUnit, &sim::BusPresets::addColourTemperatureUnit,
                         &sim::BusPresets::addMultiPartUnit, &sim::BusPresets::addPlainUnit};
    for (int i = 0; i < count; ++i) {
        const quint32 random = (0x9E3779u * quint32(i + 1)) & 0xFFFFFF;
        kinds[i % 4](*bus, sim::GearCode::NoShortAddress, random);
    }
    return bus;
}

Row searchRow(int units)
{
    Bench bench(newUnits(units));
    bench.bus().setTiming(sim::SimBus::Timing::Dali);
    if (!bench.connect())
        return {};
    bench.master->setSearchOption(BaseStep | ExtendedSearch);
    Row row = bench.run(
            QStringLiteral("search, %1 new unit%2").arg(units).arg(units > 1 ? "s" : ""), units,
            [&] { bench.master->startSearch(); });
    row.ok = row.ok && bench.master->devices().size() == units;
    row.pausesS = RandomisePauseS + BinarySearchPauseS * units;
    return row;
}

QList<Row> loadRows()
{
    struct Unit
    {
        int address;
        const char *kind;
    };
    const Unit units[]
            = {{0, "LED"}, {1, "colour temperature"}, {2, "multi-part luminaire"}, {3, "plain"}};
    QList<Row> rows;
    Bench bench(sim::BusPresets::demoBus());
    bench.bus().setTiming(sim::SimBus::Timing::Dali);
    if (!bench.connect())
        return rows;
    for (const Unit &unit : units) {
        const QSharedPointer<DeviceData> device
                = bench.master->createDevice(DeviceData::Class102, unit.address);
        const auto load = [&] {
            bench.master->load(device, DALI_Instruction::ShortAddress, -1);
        };
        // The device types first, as the search reads them: they choose the part loaders.
        bench.master->setOperationLevel(QueryDeviceTypes);
        bench.run(QString(), 1, load);
        bench.master->setOperationLevel(AllParameters);
        rows.append(
                bench.run(QStringLiteral("load 1001, %1").arg(QLatin1String(unit.kind)), 1, load));
    }
    return rows;
}

void printRows(const QList<Row> &rows)
{
    std::printf("%-30s %5s %8s %7s %8s %8s %7s %7s %8s %8s %9s %6s %8s %8s %10s %8s\n",
                "job", "units", "wall s", "frames", "fr/unit", "search/u", "addr/u", "load/u",
                "checks/u", "presence", "roll call", "setup", "bus s", "pauses s", "(w-p)/bus",
                "wall/bus");
    double worst = 0;
    for (const Row &row : rows) {
        const double units = std::max(row.units, 1);
        const double ratio = row.busS > 0 ? row.wallS / row.busS : 0;
        const double withoutPauses = row.busS > 0 ? (row.wallS - row.pausesS) / row.busS : 0;
        worst = std::max(worst, ratio);
        std::printf("%-30s %5d %8.2f %7d %8.1f %8.1f %7.1f %7.1f %8.1f %8d %9d %6d %8.2f %8.2f "
                    "%10.3f %8.3f%s\n",
                    qPrintable(row.job), row.units, row.wallS, row.frames.total,
                    row.frames.total / units, row.frames.searchSteps / units,
                    row.frames.addressing / units, row.frames.load / units,
                    row.frames.bankChecks / units, row.frames.presence,
                    row.frames.rollCall, row.frames.setup, row.busS, row.pausesS, withoutPauses,
                    ratio, row.ok ? "" : "  FAILED");
    }
    for (const Row &row : rows) {
        if (row.frames.rollCall > 0)
            std::printf("%s: the roll call at the end adds %d frames, %.2f s of bus time\n",
                        qPrintable(row.job), row.frames.rollCall,
                        double(row.frames.rollCallUs) / 1e6);
    }
    for (const Row &row : rows) {
        const double units = std::max(row.units, 1);
        std::printf("%s: the bank checks add %.1f frames, %.3f s of bus time per unit\n",
                    qPrintable(row.job), row.frames.bankChecks / units,
                    double(row.frames.bankChecksUs) / 1e6 / units);
    }
    std::printf("worst wall/bus ratio: %.3f\n", worst);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The port's and the master's debug lines would break up the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    initCoreLibrary();

    QList<Row> rows;
    for (int units : {1, 16, 64}) {
        rows.append(searchRow(units));
        // A bus error here is mostly a loaded machine: the port gives up on a reply after
        // about 100 ms, and a simulator thread that waits that long for a processor is late.
        std::fprintf(stderr, "%s: %.1f s, %s\n", qPrintable(rows.constLast().job),
                     rows.constLast().wallS, qPrintable(rows.constLast().lastHint));
    }
    rows.append(loadRows());
    printRows(rows);
    return 0;
}
