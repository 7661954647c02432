// The bus master's jobs in its worker thread, on small simulated buses through the real USB
// port: loads and saves through the loaders, memory-bank jobs, error codes, stopping, the
// quiescent frame pair, each request's own parameters, and frames from the GUI thread
// meeting a running job.

#include "helper_masterbus.h"
#include "simmasterfixture.h"

#include "master/bustransfer.h"
#include "master/device102dataloader.h"
#include "master/master.h"
#include "data/paramkeys.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QtTest>

#include <atomic>

namespace {

// Runs the Master's queued jobs (load, save, readBank, writeBank) on its worker thread against
// simulated buses reached through the simulated USB interface of SimMasterFixture. Each request is
// queued from the test thread and captures the operation level set just before it. Results are
// read after waitIdle through MasterRecorder, as signal names such as "loaderFinish",
// "saveFinish", "readBankFinish", "writeBankFinish" or "error", together with the error codes.
// installStandIns replaces the control-gear part loaders with StandInLoader objects that record
// each call's level, way, address and save flag. The bus-log helpers check that every job closes
// its quiescent pair and that frames sent from the GUI thread really landed between jobs. This
// constant makes a Master that has no port.
constexpr int PortTypeWithoutCreator = 99;
constexpr int LuminaireBank = 1;
// A full read of the luminaire bank covers locations 0 to 0x77, which is 0x78 = 120 locations.
constexpr int LuminaireBankLast = 0x77;
constexpr int Bank206 = 206;

// Puts stand-in part loaders under the device types of the control-gear loader.
QHash<int, QSharedPointer<StandInLoader>> installStandIns(Master &master, const QList<int> &types,
                                                          const QList<int> &failing = {})
{
    // The hash is keyed by device type, so a test can pick out the loader for a part and inspect
    // its calls.
    QHash<int, QSharedPointer<StandInLoader>> standIns;
    // The control-gear loader is held through a weak pointer and promoted to a strong one for the
    // duration of the installation.
    const QSharedPointer<DeviceDataLoader> gear = master.loader(DeviceData::Class102).toStrongRef();
    for (int type : types) {
        QSharedPointer<StandInLoader> loader(
                new StandInLoader(&master, type, !failing.contains(type)));
        gear->setSubLoader(type, loader);
        standIns.insert(type, loader);
    }
    return standIns;
}

// Returns the operation level of every recorded call, in call order.
QList<int> calledLevels(const StandInLoader &loader)
{
    QList<int> levels;
    for (const StandInLoader::Call &call : loader.calls())
        levels.append(call.level);
    return levels;
}

// Every START QUIESCENT MODE the bus carried was followed by a STOP QUIESCENT MODE, each
// sent twice, and the control devices were left listening.
bool quiescentPairClosed(const sim::SimBus &bus)
{
    // The quiescent commands travel as 24-bit frames, so only those are counted.
    const QVector<quint32> frames = BusLog::frames(bus, 24);
    const int starts = BusLog::count(frames, BusLog::startQuiescent());
    const int stops = BusLog::count(frames, BusLog::stopQuiescent());
    // At least one start is needed, so a job that never entered quiescent mode fails the check;
    // the last 24-bit frame must also be a stop.
    return starts > 0 && starts == stops && frames.last() == BusLog::stopQuiescent()
            && !bus.quiescent();
}

// The DTR0 value the GUI-thread sender uses; no job sends it.
constexpr quint8 GuiDtr0 = 0x40;

// Frames of the GUI-thread sender (any of guiFrames) reached the bus after the first job
// began and before the last one ended, so the jobs really met them.
bool guiFramesAmidJobs(const sim::SimBus &bus, const QVector<quint32> &guiFrames)
{
    const QVector<sim::SimBus::LogEntry> log = bus.log();
    int first = -1;
    int last = -1;
    // The first START and the last STOP across the whole log bound the span in which the jobs ran.
    for (int i = 0; i < log.size(); ++i) {
        if (log.at(i).bits == 24 && log.at(i).frame == BusLog::startQuiescent() && first < 0)
            first = i;
        if (log.at(i).bits == 24 && log.at(i).frame == BusLog::stopQuiescent())
            last = i;
    }
    // When no START was found, first stays -1 and the loop never runs, so the result is false.
    for (int i = first; i >= 0 && i < last; ++i) {
        if (log.at(i).bits == 16 && guiFrames.contains(log.at(i).frame))
            return true;
    }
    return false;
}

// Builds the expected recorder list for a run of identical jobs, e.g. repeated("readBankFinish",
// 16).
QStringList repeated(const QString &name, int times)
{
    QStringList list;
    for (int i = 0; i < times; ++i)
        list.append(name);
    return list;
}

} // namespace

class tst_MasterJobs : public QObject
{
    Q_OBJECT

private slots:
    void deviceTypeLoadStoresTheUnitsTypes_data();
    void deviceTypeLoadStoresTheUnitsTypes();
    void allParametersLoadRunsEachPartLoader();
    void savesWriteThroughThePartLoaderOfTheLevel();
    void loadTargetsTheRequestedAddress_data();
    void loadTargetsTheRequestedAddress();
    void loaderIsChosenByDeviceClass_data();
    void loaderIsChosenByDeviceClass();

    void bankReadAndWriteReachTheUnit();
    void bankJobErrors_data();
    void bankJobErrors();
    void transportFailuresBecomeErrorCodes_data();
    void transportFailuresBecomeErrorCodes();
    void masterWithoutPortReportsErrors();

    void eachRequestKeepsItsOwnParameters();
    void stopEndsTheJobAndDropsWaitingRequests();
    void destroyingTheMasterLetsTheRunningJobFinish();
    void quiescentPairOnEveryWayOut_data();
    void quiescentPairOnEveryWayOut();

    void guiFramesDuringBankReadCorruptNothing();
    void guiFramesDuringBankWriteCorruptNothing();
    void guiFramesDuringDeviceTypeQueryCorruptNothing();
};

void tst_MasterJobs::deviceTypeLoadStoresTheUnitsTypes_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QList<int>>("types");

    // Each row picks a preset unit at address 3: 0 plain, 1 colour temperature, 2 multi-part;
    // types is what the unit reports.
    QTest::newRow("plain, type 0 without loader") << 0 << QList<int> {0};
    QTest::newRow("colour temperature") << 1 << QList<int> {8};
    QTest::newRow("multi-part") << 2 << QList<int> {6, 49, 50, 51, 52};
}

void tst_MasterJobs::deviceTypeLoadStoresTheUnitsTypes()
{
    QFETCH(int, unit);
    QFETCH(QList<int>, types);

    auto bus = std::make_unique<sim::SimBus>();
    if (unit == 0)
        sim::BusPresets::addPlainUnit(*bus, 3);
    else if (unit == 1)
        sim::BusPresets::addColourTemperatureUnit(*bus, 3);
    else
        sim::BusPresets::addMultiPartUnit(*bus, 3);
    SimMasterFixture fixture(std::move(bus));
    QVERIFY(fixture.connect());
    // Loaders are installed for all six types whatever the unit is, so the types the unit does not
    // report must see no call.
    const auto standIns = installStandIns(*fixture.master, {6, 8, 49, 50, 51, 52});
    MasterRecorder recorder(fixture.master.data());

    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 3);
    // The prefilled {7, 7, 7} must be replaced entirely by what the unit reports, not merged with
    // it.
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {7, 7, 7});
    fixture.master->setOperationLevel(QueryDeviceTypes);
    fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    QVERIFY(fixture.waitIdle());

    // A unit whose types have no loader is read all the same.
    QCOMPARE(recorder.names(), QStringList {QStringLiteral("loaderFinish")});
    QCOMPARE(device->intList(QLatin1String(ParamKey::DeviceTypes)), types);
    for (auto it = standIns.cbegin(); it != standIns.cend(); ++it) {
        // For example, the colour-temperature row expects one QueryDeviceTypes call for type 8 and
        // none for the other five; type 0 has no loader at all.
        const QList<int> expected
                = types.contains(it.key()) ? QList<int> {QueryDeviceTypes} : QList<int> {};
        QCOMPARE(calledLevels(*it.value()), expected);
    }
    // Part loaders read nothing at this level.
    QVERIFY(!device->contains(QLatin1String(ParamKey::MaxLevel)));
}

void tst_MasterJobs::allParametersLoadRunsEachPartLoader()
{
    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    const auto standIns = installStandIns(*fixture.master, {6, 49, 50, 51, 52});
    // A maximum level set on the simulated unit proves that the value read below came from the
    // bus.
    fixture.bus().gear(0)->editVariables([](sim::GearVariables &v) { v.maxLevel = 201; });
    MasterRecorder recorder(fixture.master.data());

    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 0);
    // The first load stores the types, so the second knows which part loaders to run; every loader
    // then sees both levels, in that order.
    fixture.master->setOperationLevel(QueryDeviceTypes);
    fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    fixture.master->setOperationLevel(AllParameters);
    fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    QVERIFY(fixture.waitIdle());

    QCOMPARE(recorder.names(),
             (QStringList {QStringLiteral("loaderFinish"), QStringLiteral("loaderFinish")}));
    QCOMPARE(device->value(QLatin1String(ParamKey::MaxLevel)).toInt(), 201);
    for (const auto &loader : standIns)
        QCOMPARE(calledLevels(*loader), (QList<int> {QueryDeviceTypes, AllParameters}));
}

void tst_MasterJobs::savesWriteThroughThePartLoaderOfTheLevel()
{
    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    const auto standIns = installStandIns(*fixture.master, {6, 49, 50, 51, 52});
    MasterRecorder recorder(fixture.master.data());

    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 0);
    // Only types 6 and 49 are stored, although the unit has more parts, so the loader for 50 must
    // never be called.
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u, 49u});
    // The save at DT6Parameters also writes this base value to the unit, as the check on maxLevel
    // shows.
    device->setValue(QLatin1String(ParamKey::MaxLevel), 180);
    fixture.master->setOperationLevel(DT6Parameters);
    fixture.master->save(device, DALI_Instruction::ShortAddress, -1);
    QVERIFY(fixture.waitIdle());
    QCOMPARE(recorder.names(), QStringList {QStringLiteral("saveFinish")});
    QCOMPARE(fixture.bus().gear(0)->variables().maxLevel, quint8(180));

    // The basic level never reaches a part loader.
    fixture.master->setOperationLevel(BasicParameters);
    fixture.master->save(device, DALI_Instruction::ShortAddress, -1);
    QVERIFY(fixture.waitIdle());
    // Still one call each after the basic-level save.
    QCOMPARE(calledLevels(*standIns.value(6)), QList<int> {DT6Parameters});
    QCOMPARE(calledLevels(*standIns.value(49)), QList<int> {DT6Parameters});
    QVERIFY(standIns.value(6)->calls().first().save);
    QVERIFY(calledLevels(*standIns.value(50)).isEmpty());
}

void tst_MasterJobs::loadTargetsTheRequestedAddress_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("expectedWay");
    QTest::addColumn<int>("expectedAddress");

    // With -1 the load falls back to the device's own short address, 7, even though a group way
    // was asked; an explicit group address 3 is kept as given.
    QTest::newRow("own address") << int(DALI_Instruction::GroupAddress) << -1
                                 << int(DALI_Instruction::ShortAddress) << 7;
    QTest::newRow("group") << int(DALI_Instruction::GroupAddress) << 3
                           << int(DALI_Instruction::GroupAddress) << 3;
}

void tst_MasterJobs::loadTargetsTheRequestedAddress()
{
    QFETCH(int, way);
    QFETCH(int, address);
    QFETCH(int, expectedWay);
    QFETCH(int, expectedAddress);

    // An empty bus is enough here because the loader at Part250Parameters sends nothing.
    SimMasterFixture fixture(std::make_unique<sim::SimBus>());
    QVERIFY(fixture.connect());
    const auto standIns = installStandIns(*fixture.master, {6});
    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 7);
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u});
    fixture.master->setOperationLevel(Part250Parameters);
    fixture.master->load(device, way, address);
    QVERIFY(fixture.waitIdle());

    const QList<StandInLoader::Call> calls = standIns.value(6)->calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().way, expectedWay);
    QCOMPARE(calls.first().address, expectedAddress);
    QCOMPARE(calls.first().level, int(Part250Parameters));
}

void tst_MasterJobs::loaderIsChosenByDeviceClass_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<bool>("gearLoaderCalled");
    QTest::addColumn<QString>("loadResult");
    QTest::addColumn<QString>("saveResult");

    // ClassVirtual102 runs through the control-gear loader, Class103 through a loader of its own
    // that never calls the part loaders, and class 0 has none, so both requests end in "error".
    QTest::newRow("control gear") << int(DeviceData::Class102) << true << "loaderFinish"
                                  << "saveFinish";
    QTest::newRow("group set, served as control gear")
            << int(DeviceData::ClassVirtual102) << true << "loaderFinish"
            << "saveFinish";
    QTest::newRow("control device") << int(DeviceData::Class103) << false << "loaderFinish"
                                    << "saveFinish";
    QTest::newRow("no loader") << 0 << false << "error"
                               << "error";
}

void tst_MasterJobs::loaderIsChosenByDeviceClass()
{
    QFETCH(int, deviceClass);
    QFETCH(bool, gearLoaderCalled);
    QFETCH(QString, loadResult);
    QFETCH(QString, saveResult);

    // A unit of each class answers at 4: a write goes only where a unit is.
    auto bus = std::make_unique<sim::SimBus>();
    sim::BusPresets::addPlainUnit(*bus, 4);
    // A control gear and a control device both sit at 4.
    bus->addDevice(4);
    SimMasterFixture fixture(std::move(bus));
    QVERIFY(fixture.connect());
    const auto standIns = installStandIns(*fixture.master, {6});
    MasterRecorder recorder(fixture.master.data());
    // The device is built directly rather than through the table, so class 0 can be used.
    const QSharedPointer<DeviceData> device(new DeviceData(deviceClass, 4));
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u});
    // A level the stand-in only passes through: it answers without the bus.
    fixture.master->setOperationLevel(Part250Parameters);
    fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    fixture.master->save(device, DALI_Instruction::ShortAddress, -1);
    QVERIFY(fixture.waitIdle());

    // One signal for each request, with the load's signal before the save's.
    QCOMPARE(recorder.names(), (QStringList {loadResult, saveResult}));
    if (loadResult == QLatin1String("error"))
        QCOMPARE(recorder.errors(), (QList<int> {Master::LoaderError, Master::SaveError}));
    QCOMPARE(standIns.value(6)->calls().size(), gearLoaderCalled ? 2 : 0);
    // Even the class without a loader leaves the bus out of quiescent mode.
    QVERIFY(quiescentPairClosed(fixture.bus()));
}

void tst_MasterJobs::bankReadAndWriteReachTheUnit()
{
    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    sim::ControlGear *gear = fixture.bus().gear(0);

    QList<uint16_t> written {0x12, 0x345, 0x56};
    fixture.master->writeBank(DeviceData::Class102, DALI_Instruction::ShortAddress, 0, Bank206,
                              0x0A, written);
    written.clear(); // the request carries its own copy
    QList<uint16_t> read;
    // The worker writes through this pointer later, so read must stay alive until waitIdle
    // returns.
    fixture.master->readBank(DeviceData::Class102, 0, Bank206, 0x08, 6, &read);
    QVERIFY(fixture.waitIdle());

    QCOMPARE(recorder.names(),
             (QStringList {QStringLiteral("writeBankFinish"), QStringLiteral("readBankFinish")}));
    const sim::MemoryBank bank = gear->bank(Bank206);
    QCOMPARE(bank.at(0x0A), quint8(0x12));
    QCOMPARE(bank.at(0x0B), quint8(0x45)); // the low byte of each value
    QCOMPARE(bank.at(0x0C), quint8(0x56));
    QCOMPARE(bank.at(2), quint8(0xFF)); // locked again
    QList<uint16_t> expected;
    // The expected values come from the bank after the write, locations 0x08 to 0x0D, which are 6
    // values that include the 3 just written.
    for (int location = 0x08; location < 0x0E; ++location)
        expected.append(bank.at(location));
    QCOMPARE(read, expected);

    // The write went out in the order the unit needs: the end of any unit's readiness left
    // from before, enable, unlock, start location, the values, lock.
    const QVector<quint32> frames = BusLog::frames(fixture.bus(), 16);
    using namespace sim::GearCode;
    const QVector<quint32> order {
            BusLog::special(Ping, 0),
            BusLog::unitCommand(0, EnableWriteMemory),
            BusLog::unitCommand(0, EnableWriteMemory),
            BusLog::special(Dtr0, 2),
            BusLog::special(Dtr1, quint8(Bank206)),
            BusLog::special(WriteMemoryLocation, 0x55),
            BusLog::special(Dtr0, 0x0A),
            BusLog::special(WriteMemoryLocation, 0x12),
            BusLog::special(WriteMemoryLocation, 0x45),
            BusLog::special(WriteMemoryLocation, 0x56),
            BusLog::special(Dtr0, 2),
            BusLog::special(Dtr1, quint8(Bank206)),
            BusLog::special(WriteMemoryLocation, 0xFF),
    };
    // Only the write's prefix is compared; the frames of the read that follows are not checked.
    QCOMPARE(frames.mid(0, order.size()), order);
}

void tst_MasterJobs::bankJobErrors_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("error");

    const int gear = DeviceData::Class102;
    // Offset 1 with 255 locations would end at location 255, past 254; the write row at 250 + 6
    // likewise ends at 255.
    QTest::newRow("read beyond location 254")
            << false << gear << 1 << 1 << 255 << int(Master::BankParamError);
    QTest::newRow("read, negative offset")
            << false << gear << 1 << -1 << 3 << int(Master::BankParamError);
    QTest::newRow("read, negative length")
            << false << gear << 1 << 0 << -2 << int(Master::BankParamError);
    // Banks 256 and -1 are outside 0 to 255 and are refused before the bus.
    QTest::newRow("read, bank 256")
            << false << gear << 256 << 0 << 3 << int(Master::BankParamError);
    QTest::newRow("write beyond location 254")
            << true << gear << 1 << 250 << 6 << int(Master::BankParamError);
    QTest::newRow("write, negative bank")
            << true << gear << -1 << 3 << 1 << int(Master::BankParamError);
    // Bank 0 is read-only: the unit does not confirm the bytes.
    QTest::newRow("write to a locked bank")
            << true << gear << 0 << 3 << 2 << int(Master::BankWriteError);
    // Sound arguments, but control devices have no bank write: it could not happen.
    QTest::newRow("write to a control device")
            << true << int(DeviceData::Class103) << 1 << 3 << 2 << int(Master::BankWriteError);
}

void tst_MasterJobs::bankJobErrors()
{
    QFETCH(bool, write);
    QFETCH(int, deviceClass);
    QFETCH(int, bank);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(int, error);

    SimMasterFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    // A snapshot of bank 0, which no row may change, including the refused write to it.
    const QByteArray bank0Before = fixture.bus().gear(0)->bank(0).data;
    QList<uint16_t> values;
    if (write) {
        for (int i = 0; i < length; ++i)
            values.append(uint16_t(i));
        fixture.master->writeBank(DeviceData::ParamClass(deviceClass),
                                  DALI_Instruction::ShortAddress, 0, bank, offset, values);
    } else {
        fixture.master->readBank(DeviceData::ParamClass(deviceClass), 0, bank, offset, length,
                                 &values);
    }
    QVERIFY(fixture.waitIdle());
    QCOMPARE(recorder.errors(), QList<int> {error});
    QCOMPARE(fixture.bus().gear(0)->bank(0).data, bank0Before);
    if (error == Master::BankParamError) {
        // A refused read leaves its list empty, while the write's own input list keeps its length.
        QVERIFY(values.size() == (write ? length : 0));
        // Nothing but the quiescent pair reached the bus.
        QVERIFY(BusLog::frames(fixture.bus(), 16).isEmpty());
    }
}

void tst_MasterJobs::transportFailuresBecomeErrorCodes_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("no adapter") << "unplugged";
    QTest::newRow("transfer error") << "write fails";
    QTest::newRow("bus error") << "bus error";
}

void tst_MasterJobs::transportFailuresBecomeErrorCodes()
{
    QFETCH(QString, failure);

    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    // The three ways the transport can fail: the adapter is unplugged, the next 1000 writes fail,
    // or the bus reports an error.
    if (failure == QLatin1String("unplugged"))
        fixture.installation.interface().unplug();
    else if (failure == QLatin1String("write fails"))
        fixture.installation.interface().failWrites(1000);
    else
        fixture.bus().setBusError(true);

    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 0);
    fixture.master->setOperationLevel(QueryDeviceTypes);
    fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    fixture.master->save(device, DALI_Instruction::ShortAddress, -1);
    QList<uint16_t> values;
    fixture.master->readBank(DeviceData::Class102, 0, 1, 0, 4, &values);
    fixture.master->writeBank(DeviceData::Class102, DALI_Instruction::ShortAddress, 0, 1, 3,
                              {1, 2});
    // A longer wait is given than the other tests use, since all four jobs must run through the
    // failing transport.
    QVERIFY(fixture.waitIdle(20000));

    // The save has nothing of its own to write here, so only a unit that is gone for good
    // can fail it; the other jobs all need the bus.
    QCOMPARE(recorder.errors().value(0), int(Master::LoaderError));
    QVERIFY(!recorder.names().contains(QStringLiteral("readBankFinish")));
    QVERIFY(!recorder.names().contains(QStringLiteral("writeBankFinish")));
    // The bank jobs are the last two queued, and their errors come in that order.
    QCOMPARE(recorder.errors().mid(recorder.errors().size() - 2),
             (QList<int> {Master::BankReadError, Master::BankWriteError}));
    // A failed load stores no device types at all.
    QVERIFY(!device->contains(QLatin1String(ParamKey::DeviceTypes)));
}

void tst_MasterJobs::masterWithoutPortReportsErrors()
{
    // No fixture is involved, so the end of the jobs is awaited through the recorder instead of
    // waitIdle.
    Master master(PortTypeWithoutCreator);
    MasterRecorder recorder(&master);
    const QSharedPointer<DeviceData> device = master.createDevice(DeviceData::Class102, 0);
    master.load(device, DALI_Instruction::ShortAddress, -1);
    master.save(device, DALI_Instruction::ShortAddress, -1);
    QList<uint16_t> values;
    master.readBank(DeviceData::Class102, 0, 1, 0, 4, &values);
    master.writeBank(DeviceData::Class102, DALI_Instruction::ShortAddress, 0, 1, 3, {1});
    QVERIFY(recorder.waitForJobEnds(4));
    // Without a port, both bank jobs report BankParamError rather than a read or write error.
    QCOMPARE(recorder.errors(),
             (QList<int> {Master::LoaderError, Master::SaveError, Master::BankParamError,
                          Master::BankParamError}));
}

void tst_MasterJobs::eachRequestKeepsItsOwnParameters()
{
    auto bus = std::make_unique<sim::SimBus>();
    sim::BusPresets::addPlainUnit(*bus, 1);
    sim::BusPresets::addPlainUnit(*bus, 2);
    SimMasterFixture fixture(std::move(bus));
    QVERIFY(fixture.connect());
    const auto standIns = installStandIns(*fixture.master, {6, 49});
    MasterRecorder recorder(fixture.master.data());

    // The first job waits until the test lets it go, so the next two queue up behind it.
    QSemaphore entered;
    QSemaphore release;
    bool held = false;
    // held lets only the first call block: that call signals entered and then waits on release,
    // and every later call returns at once.
    standIns.value(6)->setOnCall([&] {
        if (held)
            return;
        held = true;
        entered.release();
        release.acquire();
    });
    const QSharedPointer<DeviceData> first = fixture.master->createDevice(DeviceData::Class102, 1);
    const QSharedPointer<DeviceData> second = fixture.master->createDevice(DeviceData::Class102, 2);
    for (const auto &device : {first, second})
        device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u, 49u});

    QVERIFY(!fixture.master->isBusy());
    fixture.master->setOperationLevel(DT6Parameters);
    fixture.master->load(first, DALI_Instruction::ShortAddress, -1);
    // The first load is now stuck inside the loader for type 6, so the requests below queue up
    // behind it.
    QVERIFY(entered.tryAcquire(1, 5000));
    fixture.master->setOperationLevel(Part250Parameters);
    // This save takes Part250Parameters and group address 5, set before it was queued; the level
    // change on the next line must not reach it.
    fixture.master->save(second, DALI_Instruction::GroupAddress, 5);
    // A timed refresh sets the level again while the save waits.
    fixture.master->setOperationLevel(Part253Parameters);
    fixture.master->load(first, DALI_Instruction::ShortAddress, -1);
    // Queued requests still count as busy while the first job is blocked.
    QVERIFY(fixture.master->isBusy());
    release.release();
    QVERIFY(fixture.waitIdle());
    QVERIFY(!fixture.master->isBusy());

    QCOMPARE(recorder.names(),
             (QStringList {QStringLiteral("loaderFinish"), QStringLiteral("saveFinish"),
                           QStringLiteral("loaderFinish")}));
    // Type 49 is checked because it sees every request once, giving 3 calls, each with the level
    // and address of its own request.
    const QList<StandInLoader::Call> calls = standIns.value(49)->calls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).level, int(DT6Parameters));
    QCOMPARE(calls.at(0).address, 1);
    QCOMPARE(calls.at(1).level, int(Part250Parameters));
    QVERIFY(calls.at(1).save);
    QCOMPARE(calls.at(1).way, int(DALI_Instruction::GroupAddress));
    QCOMPARE(calls.at(1).address, 5);
    QCOMPARE(calls.at(2).level, int(Part253Parameters));
    QCOMPARE(calls.at(2).way, int(DALI_Instruction::ShortAddress));
}

void tst_MasterJobs::stopEndsTheJobAndDropsWaitingRequests()
{
    auto bus = std::make_unique<sim::SimBus>();
    bus->setTiming(sim::SimBus::Timing::Dali); // a bank read of 120 locations takes seconds
    sim::BusPresets::addMultiPartUnit(*bus, 0);
    SimMasterFixture fixture(std::move(bus));
    QVERIFY(fixture.connect());
    const auto standIns = installStandIns(*fixture.master, {6});
    MasterRecorder recorder(fixture.master.data());

    QList<uint16_t> values;
    // The whole luminaire bank, 120 locations, is read, which keeps the job running long enough to
    // stop it part-way.
    fixture.master->readBank(DeviceData::Class102, 0, LuminaireBank, 0, LuminaireBankLast + 1,
                             &values);
    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 0);
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u});
    fixture.master->setOperationLevel(DT6Parameters);
    // This load waits behind the read and must be dropped by the stop.
    fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    // Stop once the read is well under way.
    const quint32 read = BusLog::unitCommand(0, sim::GearCode::ReadMemoryLocation);
    // Waiting for 5 read frames makes sure the stop lands in the middle of the read.
    QTRY_VERIFY_WITH_TIMEOUT(BusLog::count(BusLog::frames(fixture.bus(), 16), read) >= 5, 10000);
    fixture.master->stop();
    // The stop has ended the running job by the time it returns, so the master is no longer busy.
    QVERIFY(!fixture.master->isBusy());

    // Stopped part-way: what it had read was never confirmed, so none of it counts.
    QVERIFY(BusLog::count(BusLog::frames(fixture.bus(), 16), read) < LuminaireBankLast + 1);
    // The partial read is discarded: the list stays empty even though locations were read.
    QVERIFY(values.isEmpty());
    QVERIFY(quiescentPairClosed(fixture.bus()));
    // The waiting load never runs, not even when the next request restarts the worker.
    QList<uint16_t> more;
    fixture.master->readBank(DeviceData::Class102, 0, LuminaireBank, 0, 2, &more);
    QVERIFY(fixture.waitIdle());
    // The new request restarted the worker and read its 2 locations.
    QCOMPARE(more.size(), 2);
    // Type 6's loader was never called, so the queued load really was dropped.
    QVERIFY(standIns.value(6)->calls().isEmpty());
    // The stopped read is not reported as finished: only the later one is.
    QCOMPARE(recorder.names(), QStringList {QStringLiteral("readBankFinish")});
}

void tst_MasterJobs::destroyingTheMasterLetsTheRunningJobFinish()
{
    auto bus = std::make_unique<sim::SimBus>();
    bus->setTiming(sim::SimBus::Timing::Dali);
    sim::BusPresets::addMultiPartUnit(*bus, 0);
    SimMasterFixture fixture(std::move(bus));
    QVERIFY(fixture.connect());

    // 20 locations at bus timing take long enough for the master to be destroyed mid-job.
    constexpr int Length = 20;
    QList<uint16_t> values;
    fixture.master->readBank(DeviceData::Class102, 0, LuminaireBank, 0, Length, &values);
    const quint32 read = BusLog::unitCommand(0, sim::GearCode::ReadMemoryLocation);
    // The job has sent its first read, so it is running when the master is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(BusLog::count(BusLog::frames(fixture.bus(), 16), read) >= 1, 10000);
    // Resetting destroys the master while its job runs; values is declared outside the fixture, so
    // it outlives it.
    fixture.master.reset();

    // Nothing interrupted the job: it read every location and left quiescent mode.
    QCOMPARE(values.size(), Length);
    QVERIFY(quiescentPairClosed(fixture.bus()));
}

void tst_MasterJobs::quiescentPairOnEveryWayOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("load done") << "done";
    QTest::newRow("loader failed") << "failed";
    QTest::newRow("class without loader") << "no loader";
    QTest::newRow("stop request") << "stop";
    QTest::newRow("bank arguments refused") << "bank arguments";
    QTest::newRow("transport failure during the job") << "transport";
}

void tst_MasterJobs::quiescentPairOnEveryWayOut()
{
    QFETCH(QString, way);

    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    // Loaders for types 6 and 49, and 49 fails, which the "failed" row uses.
    const auto standIns = installStandIns(*fixture.master, {6, 49}, {49});
    MasterRecorder recorder(fixture.master.data());
    const QSharedPointer<DeviceData> device(
            new DeviceData(way == QLatin1String("no loader") ? 0 : int(DeviceData::Class102), 0));
    QVariantList types {6u};
    if (way == QLatin1String("failed"))
        types = {49u};
    else if (way == QLatin1String("stop"))
        types = {6u, 49u};
    device->setValue(QLatin1String(ParamKey::DeviceTypes), types);
    std::atomic<bool> firstLoaderRuns {false};
    if (way == QLatin1String("stop")) {
        // The first part loader holds the pass until the stop has reached the worker thread.
        standIns.value(6)->setOnCall([&firstLoaderRuns] {
            firstLoaderRuns = true;
            QDeadlineTimer deadline(10000);
            // The loop ends once interruption of the worker thread is requested, or after 10
            // seconds.
            while (!QThread::currentThread()->isInterruptionRequested() && !deadline.hasExpired())
                QThread::msleep(1);
        });
    } else if (way == QLatin1String("transport")) {
        // The adapter fails the part loader's frame, and works again for the rest.
        sim::SimUsbInterface *usb = &fixture.installation.interface();
        // Only one write fails, the one made during type 6's call, so the job fails in the middle
        // and the later frames go through.
        standIns.value(6)->setOnCall([usb] { usb->failWrites(1); });
    }

    fixture.master->setOperationLevel(DT6Parameters);
    if (way == QLatin1String("bank arguments")) {
        QList<uint16_t> values;
        // Offset 300 is out of range, so the read is refused, yet the quiescent pair must still
        // close.
        fixture.master->readBank(DeviceData::Class102, 0, 1, 300, 2, &values);
    } else {
        fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    }
    if (way == QLatin1String("stop")) {
        QTRY_VERIFY_WITH_TIMEOUT(firstLoaderRuns, 10000);
        // From the GUI thread, as the dialogs stop a job.
        fixture.master->stop();
        // The stop was taken between the part loaders: type 6 ran once and type 49 never ran.
        QCOMPARE(standIns.value(6)->calls().size(), 1);
        QVERIFY(standIns.value(49)->calls().isEmpty());
    }
    QVERIFY(fixture.waitIdle());

    // A stop is not an error, so the "stop" and "done" rows must report none.
    const bool fails = way == QLatin1String("failed") || way == QLatin1String("transport")
            || way == QLatin1String("no loader") || way == QLatin1String("bank arguments");
    QCOMPARE(recorder.errors().isEmpty(), !fails);
    QVERIFY(quiescentPairClosed(fixture.bus()));
}

void tst_MasterJobs::guiFramesDuringBankReadCorruptNothing()
{
    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    const QSharedPointer<Port> port = fixture.port();

    // Many short jobs, so that the sender also meets the worker between them.
    constexpr int Jobs = 16;
    constexpr int Length = 0x30;
    // The vector is sized before the jobs are queued, so the pointers to its elements stay valid
    // while the worker writes through them.
    QVector<QList<uint16_t>> values(Jobs);
    for (int job = 0; job < Jobs; ++job)
        fixture.master->readBank(DeviceData::Class102, 0, LuminaireBank, job, Length, &values[job]);
    // Meanwhile the GUI thread moves DTR0 and DTR1 of the same unit and queries it.
    while (recorder.jobEnds() < Jobs) {
        // These frames go straight to the port from the test thread, alongside the worker; GuiDtr0
        // matches no value a job uses, so a frame slipping between a job's DTR setup and its reads
        // would make that job's values fail the comparison below.
        BusTransfer::send102(*port, QStringLiteral("DTR0 (data)"), DALI_Instruction::SpecialCommand,
                             0, GuiDtr0, 0);
        BusTransfer::send102(*port, QStringLiteral("DTR1 (data)"), DALI_Instruction::SpecialCommand,
                             0, 0, 0);
        BusTransfer::send102(*port, QStringLiteral("QUERY ACTUAL LEVEL"),
                             DALI_Instruction::ShortAddress, 0, 0, Frame::ExpectAnswer);
        // Processing events delivers the recorder's signals, so jobEnds can advance and the loop
        // ends.
        QCoreApplication::processEvents();
    }
    QVERIFY(fixture.waitIdle());
    // Without this check the test could pass with the GUI frames all sent outside the jobs.
    QVERIFY(guiFramesAmidJobs(fixture.bus(),
                              {BusLog::special(sim::GearCode::Dtr0, GuiDtr0),
                               BusLog::special(sim::GearCode::Dtr1, 0),
                               BusLog::unitCommand(0, sim::GearCode::QueryActualLevel)}));

    QCOMPARE(recorder.names(), repeated(QStringLiteral("readBankFinish"), Jobs));
    const sim::MemoryBank bank = fixture.bus().gear(0)->bank(LuminaireBank);
    for (int job = 0; job < Jobs; ++job) {
        QCOMPARE(values.at(job).size(), Length);
        for (int i = 0; i < Length; ++i)
            QCOMPARE(values.at(job).at(i), uint16_t(bank.at(job + i)));
    }
}

void tst_MasterJobs::guiFramesDuringBankWriteCorruptNothing()
{
    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    const QSharedPointer<Port> port = fixture.port();

    // The luminaire text fields, 0x24 onwards, written in several jobs.
    constexpr int First = 0x24;
    constexpr int Jobs = 20;
    constexpr int PerJob = 4;
    const QByteArray before = fixture.bus().gear(0)->bank(LuminaireBank).data;
    QByteArray expected = before;
    for (int job = 0; job < Jobs; ++job) {
        QList<uint16_t> text;
        for (int i = 0; i < PerJob; ++i) {
            // Letters cycle through a to z; for example, job 7, i 2 gives (28 + 2) % 26 = 4, that
            // is 'e', at location 0x24 + 30.
            text.append(uint16_t('a' + (job * PerJob + i) % 26));
            expected[First + job * PerJob + i] = char(text.last());
        }
        fixture.master->writeBank(DeviceData::Class102, DALI_Instruction::ShortAddress, 0,
                                  LuminaireBank, First + job * PerJob, text);
    }
    while (recorder.jobEnds() < Jobs) {
        BusTransfer::send102(*port, QStringLiteral("DTR0 (data)"), DALI_Instruction::SpecialCommand,
                             0, GuiDtr0, 0);
        BusTransfer::send102(*port, QStringLiteral("QUERY STATUS"), DALI_Instruction::ShortAddress,
                             0, 0, Frame::ExpectAnswer);
        QCoreApplication::processEvents();
    }
    QVERIFY(fixture.waitIdle());
    QVERIFY(guiFramesAmidJobs(fixture.bus(),
                              {BusLog::special(sim::GearCode::Dtr0, GuiDtr0),
                               BusLog::unitCommand(0, sim::GearCode::QueryStatus)}));

    QCOMPARE(recorder.names(), repeated(QStringLiteral("writeBankFinish"), Jobs));
    // The whole bank is compared, so a stray write to any location outside 0x24 to 0x73 would also
    // show.
    QCOMPARE(fixture.bus().gear(0)->bank(LuminaireBank).data, expected);
}

void tst_MasterJobs::guiFramesDuringDeviceTypeQueryCorruptNothing()
{
    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    MasterRecorder recorder(fixture.master.data());
    const QSharedPointer<Port> port = fixture.port();
    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 0);

    // Each load walks the types with QUERY NEXT DEVICE TYPE; any frame in between would
    // end the walk.
    constexpr int Loads = 20;
    // Twenty loads of the same device at QueryDeviceTypes are queued while the GUI thread keeps
    // querying the same unit.
    fixture.master->setOperationLevel(QueryDeviceTypes);
    for (int i = 0; i < Loads; ++i)
        fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    while (recorder.jobEnds() < Loads) {
        BusTransfer::send102(*port, QStringLiteral("QUERY DEVICE TYPE"),
                             DALI_Instruction::ShortAddress, 0, 0, Frame::ExpectAnswer);
        QCoreApplication::processEvents();
    }
    QVERIFY(fixture.waitIdle());
    // No load failed, and each load replaced the list, so the five types appear once with no
    // duplicates.
    QCOMPARE(recorder.errors(), QList<int> {});
    QCOMPARE(device->intList(QLatin1String(ParamKey::DeviceTypes)),
             (QList<int> {6, 49, 50, 51, 52}));
}

QTEST_GUILESS_MAIN(tst_MasterJobs)
#include "tst_master_jobs.moc"
