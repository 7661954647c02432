// The loader framework on a simulated unit: the device-type query, the choice of work by
// operation level, the pass over the device-type loaders and its result, and the loaders
// that have nothing to do.

#include "helper_masterbus.h"
#include "simmasterfixture.h"

#include "master/device102dataloader.h"
#include "master/device103dataloader.h"
#include "master/device207dataloader.h"
#include "master/device252dataloader.h"
#include "data/paramkeys.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QThread>
#include <QtTest>

namespace {

using namespace sim::GearCode;

// Tests Device102DataLoader's pass over its device-type sub-loaders on a simulated bus. Types 6, 8
// and 49 to 52 get a StandInLoader that records its calls and can be built to fail, and type 7
// gets the real Device207DataLoader. Each test builds its own fixture and loader, puts a
// DeviceTypes list on a fresh DeviceData, and runs a load or save at some OperationLevel. It then
// checks the stored list, the sub-loaders that were called and the frames sent. The last test runs
// the Device103, 207 and 252 loaders with no master.
constexpr quint16 QueryDeviceTypeCode = 0x0100 | QueryDeviceType;
// Silencing this code lets the unit answer the first query and then fall silent partway through
// the list.
constexpr quint16 QueryNextDeviceTypeCode = 0x0100 | QueryNextDeviceType;

// A control-gear loader with stand-ins under the part types and the real loader of type 7.
struct LoaderUnderTest
{
    // Each type listed in failing gets a StandInLoader built to report failure; the others
    // succeed.
    explicit LoaderUnderTest(Master *master, const QList<int> &failing = {})
        : gear(master)
    {
        for (int type : {6, 8, 49, 50, 51, 52}) {
            QSharedPointer<StandInLoader> loader(
                    new StandInLoader(master, type, !failing.contains(type)));
            // Registered with the gear loader, and also kept in standIns so that tests can read
            // its calls.
            gear.setSubLoader(type, loader);
            standIns.insert(type, loader);
        }
        // Type 7 is not in standIns, so calledTypes never lists it.
        gear.setSubLoader(7, QSharedPointer<DeviceDataLoader>(new Device207DataLoader(master)));
    }

    // The device types whose stand-in was called, ascending.
    QList<int> calledTypes() const
    {
        QList<int> types;
        for (auto it = standIns.cbegin(); it != standIns.cend(); ++it) {
            if (!it.value()->calls().isEmpty())
                types.append(it.key());
        }
        // QHash order is arbitrary; sorting makes the result comparable with an ordered list.
        std::sort(types.begin(), types.end());
        return types;
    }

    Device102DataLoader gear;
    QHash<int, QSharedPointer<StandInLoader>> standIns;
};

// Wraps the values as int QVariants for DeviceTypes, whereas the other tests pass unsigned values.
QVariantList variantList(const QList<int> &values)
{
    QVariantList list;
    for (int value : values)
        list.append(value);
    return list;
}

} // namespace

class tst_Loaders : public QObject
{
    Q_OBJECT

private slots:
    void deviceTypeQueryRecordsTheAnswers_data();
    void deviceTypeQueryRecordsTheAnswers();
    void unansweredTypeQueryStoresNothing_data();
    void unansweredTypeQueryStoresNothing();
    void passSucceedsOnlyWhenEveryLoaderDid_data();
    void passSucceedsOnlyWhenEveryLoaderDid();
    void stopRequestEndsThePassBeforeTheNextLoader_data();
    void stopRequestEndsThePassBeforeTheNextLoader();
    void saveLevelsChooseTheWork();
    void refusalsSendNothing();
    void loadersWithNothingToDo_data();
    void loadersWithNothingToDo();
};

void tst_Loaders::deviceTypeQueryRecordsTheAnswers_data()
{
    QTest::addColumn<QList<int>>("unitTypes");
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<int>("nextQueries");

    QTest::newRow("one type") << QList<int> {6} << QList<int> {6} << 0;
    // With more than one type, the unit answers MASK and each further type comes from QUERY NEXT
    // DEVICE TYPE: 6, 8 and the end of the list make three queries.
    QTest::newRow("two types") << QList<int> {6, 8} << QList<int> {6, 8} << 3;
    // Only six types are stored and six next-type queries sent, so type 53 is never asked for.
    QTest::newRow("seven types, six recorded")
            << QList<int> {6, 8, 49, 50, 51, 52, 53} << QList<int> {6, 8, 49, 50, 51, 52} << 6;
}

void tst_Loaders::deviceTypeQueryRecordsTheAnswers()
{
    QFETCH(QList<int>, unitTypes);
    QFETCH(QList<int>, stored);
    QFETCH(int, nextQueries);

    SimMasterFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());
    // Replaces the preset's device types with this row's list.
    fixture.bus().gear(0)->editSettings([&](sim::GearSettings &s) {
        s.deviceTypes.clear();
        for (int type : unitTypes)
            s.deviceTypes.append(quint8(type));
    });
    LoaderUnderTest loader(fixture.master.data());
    // An earlier list is replaced, not merged.
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class102, 0));
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {8u, 6u, 7u});

    QVERIFY(loader.gear.loadFromDevice(DALI_Instruction::ShortAddress, 0, device,
                                       QueryDeviceTypes));
    QCOMPARE(device->intList(QLatin1String(ParamKey::DeviceTypes)), stored);
    // Stored entries must be unsigned ints, not merely values that convert.
    QCOMPARE(device->value(QLatin1String(ParamKey::DeviceTypes)).toList().first().userType(),
             int(QMetaType::UInt));
    const QVector<quint32> frames = BusLog::frames(fixture.bus(), 16);
    QCOMPARE(BusLog::count(frames, BusLog::unitCommand(0, QueryNextDeviceType)), nextQueries);
    // Each recorded type with a loader had its loader called, at the same level.
    QList<int> withLoader;
    // Type 53 has no loader, so only the stored types found in standIns are expected to be called.
    for (int type : stored) {
        if (loader.standIns.contains(type))
            withLoader.append(type);
    }
    QCOMPARE(loader.calledTypes(), withLoader);
    // The QueryDeviceTypes level is passed on unchanged to each sub-loader.
    for (int type : withLoader)
        QCOMPARE(loader.standIns.value(type)->calls().first().level, int(QueryDeviceTypes));
}

void tst_Loaders::unansweredTypeQueryStoresNothing_data()
{
    QTest::addColumn<int>("silentCode");
    QTest::newRow("no answer to QUERY DEVICE TYPE") << int(QueryDeviceTypeCode);
    QTest::newRow("no answer after MASK") << int(QueryNextDeviceTypeCode);
}

void tst_Loaders::unansweredTypeQueryStoresNothing()
{
    QFETCH(int, silentCode);

    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    fixture.bus().gear(0)->editSettings(
            [&](sim::GearSettings &s) { s.silentCodes.insert(quint16(silentCode)); });
    LoaderUnderTest loader(fixture.master.data());
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class102, 0));
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {8u});

    // A missing answer at either point makes the query fail.
    QVERIFY(!loader.gear.loadFromDevice(DALI_Instruction::ShortAddress, 0, device,
                                        QueryDeviceTypes));
    // The earlier list {8} is kept rather than replaced by a partial answer.
    QCOMPARE(device->intList(QLatin1String(ParamKey::DeviceTypes)), QList<int> {8});
    // No sub-loader runs on a list that was not fully read.
    QVERIFY(loader.calledTypes().isEmpty());
}

void tst_Loaders::passSucceedsOnlyWhenEveryLoaderDid_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("result");

    QTest::newRow("every loader done")
            << QList<int> {6, 8} << QList<int> {} << int(DT8Parameters) << true;
    QTest::newRow("the last one failed")
            << QList<int> {6, 8} << QList<int> {8} << int(DT8Parameters) << false;
    // The failure comes first in the list, and the later loader still runs.
    QTest::newRow("an earlier one failed")
            << QList<int> {8, 6} << QList<int> {8} << int(DT8Parameters) << false;
    QTest::newRow("failure in the middle, all levels")
            << QList<int> {6, 49, 50} << QList<int> {49} << int(AllParameters) << false;
    // Type 0 has no loader; it is skipped and counts as success.
    QTest::newRow("plain unit, no loader")
            << QList<int> {0} << QList<int> {} << int(AllParameters) << true;
    // An empty list succeeds with nothing called.
    QTest::newRow("no device types")
            << QList<int> {} << QList<int> {} << int(AllParameters) << true;
    // Only the real Device207DataLoader is reached, and it succeeds at this level.
    QTest::newRow("switching only")
            << QList<int> {7} << QList<int> {} << int(AllParameters) << true;
}

void tst_Loaders::passSucceedsOnlyWhenEveryLoaderDid()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, failing);
    QFETCH(int, level);
    QFETCH(bool, result);

    SimMasterFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());
    LoaderUnderTest loader(fixture.master.data(), failing);
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class102, 0));
    device->setValue(QLatin1String(ParamKey::DeviceTypes), variantList(types));

    // Load and save must give the same result.
    for (bool save : {false, true}) {
        const bool done = save ? loader.gear.saveToDevice(DALI_Instruction::ShortAddress, 0, device,
                                                          OperationLevel(level))
                               : loader.gear.loadFromDevice(DALI_Instruction::ShortAddress, 0,
                                                            device, OperationLevel(level));
        QCOMPARE(done, result);
    }
    // A failure never stops the pass: every listed loader was called, load and save.
    QList<int> expected;
    for (int type : types) {
        if (loader.standIns.contains(type))
            expected.append(type);
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(loader.calledTypes(), expected);
    for (int type : expected)
        QCOMPARE(loader.standIns.value(type)->calls().size(), 2);
}

void tst_Loaders::stopRequestEndsThePassBeforeTheNextLoader_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("done");

    QTest::newRow("all parameters: the parts skipped are not read") << int(AllParameters) << false;
    QTest::newRow("a part's page not reached yet") << int(Part251Parameters) << false;
    // The loaders skipped have nothing to do at the level of the part already read.
    QTest::newRow("the page of the part already read") << int(DT6Parameters) << true;
}

void tst_Loaders::stopRequestEndsThePassBeforeTheNextLoader()
{
    QFETCH(int, level);
    QFETCH(bool, done);

    SimMasterFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());
    // Type 49 is built to fail, but it is never reached.
    LoaderUnderTest loader(fixture.master.data(), {49});
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class102, 0));
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u, 49u, 50u});
    // The first loader asks its thread to stop; the rest of the pass is skipped, and a pass
    // that skipped work is not done.
    loader.standIns.value(6)->setOnCall([] { QThread::currentThread()->requestInterruption(); });

    // Starts at the opposite of the expected result, so a load that never assigns it fails the
    // compare.
    bool loaded = !done;
    // requestInterruption acts on the thread that runs the load, so the load gets a thread of its
    // own and the test thread is left untouched.
    QScopedPointer<QThread> worker(QThread::create([&] {
        loaded = loader.gear.loadFromDevice(DALI_Instruction::ShortAddress, 0, device,
                                            OperationLevel(level));
    }));
    worker->start();
    // A ten-second bound, so a pass that never ends fails instead of hanging.
    QVERIFY(worker->wait(10000));
    QCOMPARE(loaded, done);
    // Only type 6 ran; types 49 and 50 were skipped.
    QCOMPARE(loader.calledTypes(), QList<int> {6});
}

void tst_Loaders::saveLevelsChooseTheWork()
{
    SimMasterFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());
    LoaderUnderTest loader(fixture.master.data());
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class102, 0));
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u, 8u});
    device->setValue(QLatin1String(ParamKey::MaxLevel), 150);

    // The basic level never reaches a device-type loader.
    QVERIFY(loader.gear.saveToDevice(DALI_Instruction::ShortAddress, 0, device, BasicParameters));
    QVERIFY(loader.calledTypes().isEmpty());
    // A device-type level: the pass only, and only the loader of that type acts.
    QVERIFY(loader.gear.saveToDevice(DALI_Instruction::ShortAddress, 0, device, DT8Parameters));
    // MaxLevel 150 reached the unit through the basic save.
    QCOMPARE(fixture.bus().gear(0)->variables().maxLevel, quint8(150));
    // Both listed loaders were called at DT8Parameters; each one decides by level whether it has
    // work.
    QCOMPARE(loader.calledTypes(), (QList<int> {6, 8}));
    QVERIFY(loader.gear.loadFromDevice(DALI_Instruction::ShortAddress, 0, device, BasicParameters));
    // The basic load did not call type 6 again: its only call is still the DT8 save.
    QCOMPARE(loader.standIns.value(6)->calls().size(), 1);
}

void tst_Loaders::refusalsSendNothing()
{
    SimMasterFixture fixture(sim::BusPresets::oneAddressedUnit());
    QVERIFY(fixture.connect());
    LoaderUnderTest loader(fixture.master.data());
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class102, 0));
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u});

    // An address of -1 is refused before anything reaches the bus.
    QVERIFY(!loader.gear.loadFromDevice(DALI_Instruction::ShortAddress, -1, device,
                                        QueryDeviceTypes));
    QVERIFY(!loader.gear.saveToDevice(DALI_Instruction::ShortAddress, -1, device, AllParameters));
    // Device data that is gone by the time the job runs.
    const QWeakPointer<DeviceData> gone;
    QVERIFY(!loader.gear.loadFromDevice(DALI_Instruction::ShortAddress, 0, gone, QueryDeviceTypes));
    QVERIFY(!loader.gear.saveToDevice(DALI_Instruction::ShortAddress, 0, gone, AllParameters));
    // No refused call sent a frame or called a sub-loader.
    QVERIFY(fixture.bus().log().isEmpty());
    QVERIFY(loader.calledTypes().isEmpty());
}

void tst_Loaders::loadersWithNothingToDo_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("device types") << int(QueryDeviceTypes);
    QTest::newRow("all") << int(AllParameters);
    QTest::newRow("basic") << int(BasicParameters);
    QTest::newRow("switching page") << int(DT7Parameters);
    QTest::newRow("energy page") << int(Part252Parameters);
}

void tst_Loaders::loadersWithNothingToDo()
{
    QFETCH(int, level);
    const auto way = DALI_Instruction::ShortAddress;
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class103, 64));
    // These loaders are built with no master, and each must return true at levels where it has no
    // bus work.
    Device103DataLoader controlDevices(nullptr);
    QVERIFY(controlDevices.loadFromDevice(way, 0, device, OperationLevel(level)));
    QVERIFY(controlDevices.saveToDevice(way, 0, device, OperationLevel(level)));
    Device207DataLoader switching(nullptr);
    QVERIFY(switching.loadFromDevice(way, 0, device, OperationLevel(level)));
    QVERIFY(switching.saveToDevice(way, 0, device, OperationLevel(level)));
    // Energy values can only be read: a save of their own page does not pretend to work.
    Device252DataLoader energy(nullptr);
    // Device252DataLoader's save returns false only at Part252Parameters, its own level.
    QCOMPARE(energy.saveToDevice(way, 0, device, OperationLevel(level)),
             level != Part252Parameters);
}

QTEST_GUILESS_MAIN(tst_Loaders)
#include "tst_loaders.moc"
