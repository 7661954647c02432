// The LED-module loader on a simulated LED unit through the real port: the five values
// read, the two written back with DTR0 and the enable before each command, values never
// read left alone, and the levels that are not its own.

#include "helper_loaderframes.h"

#include "master/device206dataloader.h"

#include "data/paramkeys.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QtTest>

using namespace loadertest;
using namespace sim::GearCode;

namespace {

// Runs Device206DataLoader against a simulated bus holding one LED unit at short address Unit,
// through the real master and port of SimMasterFixture. The bus is built and connected once. init
// puts the unit's settings and variables back, starts a fresh DeviceData and clears the bus log
// before every test, so each test sees the values from ledBus and only its own frames. The tests
// check what loadFromDevice stores in the DeviceData and what saveToDevice leaves in the unit, and
// count or list the frames each call put on the bus.
constexpr quint8 Unit = 0;

// Each value set here is one the load test expects back: failure status 0x02, features 0x07,
// minimum fast fade time 4, fast fade time 12 and dimming curve 1. The other fields keep the LED
// preset's values.
std::unique_ptr<sim::SimBus> ledBus()
{
    auto bus = std::make_unique<sim::SimBus>();
    sim::ControlGear *gear = sim::BusPresets::addLedUnit(*bus, Unit);
    gear->editSettings([](sim::ControlGear::Settings &s) {
        s.dt6FailureStatus = 0x02; // open circuit
        s.dt6Features = 0x07;
        s.dt6MinFastFadeTime = 4;
    });
    gear->editVariables([](sim::ControlGear::Variables &v) {
        v.fastFadeTime = 12;
        v.dimmingCurve = 1;
    });
    return bus;
}

} // namespace

class TestDevice206DataLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadReadsTheLedValues();
    void otherLevelsSendNothing_data();
    void otherLevelsSendNothing();
    void unansweredQueryEndsTheLoad();
    void saveWritesFastFadeTimeAndCurve();
    void saveLeavesValuesNeverRead_data();
    void saveLeavesValuesNeverRead();

private:
    std::unique_ptr<SimMasterFixture> m_fixture;
    QSharedPointer<DeviceData> m_device;
    sim::ControlGear *m_gear = nullptr;
    // Snapshot of the unit taken right after connecting. init writes both back, so a save or a
    // silenced code in one test never carries into the next.
    sim::ControlGear::Settings m_settings;
    sim::ControlGear::Variables m_variables;
};

void TestDevice206DataLoader::initTestCase()
{
    // The fixture is built and connected once for the whole run, and a failed connect stops
    // initTestCase before any test runs.
    m_fixture = std::make_unique<SimMasterFixture>(ledBus());
    QVERIFY(m_fixture->connect());
    m_gear = m_fixture->bus().gearAtShortAddress(Unit);
    m_settings = m_gear->settings();
    m_variables = m_gear->variables();
}

void TestDevice206DataLoader::init()
{
    // Restoring the settings also drops any silentCodes a test added, such as the one in
    // unansweredQueryEndsTheLoad.
    m_gear->setSettings(m_settings);
    m_gear->editVariables([this](sim::ControlGear::Variables &v) { v = m_variables; });
    // A new DeviceData each time, so keys stored by one test cannot count as already read in the
    // next.
    m_device = QSharedPointer<DeviceData>::create(DeviceData::Class102, Unit);
    // Cleared last, so frames() holds only what the test itself sends.
    m_fixture->bus().clearLog();
}

void TestDevice206DataLoader::cleanupTestCase()
{
    // The device data is released before the fixture that owns the bus and the master.
    m_device.reset();
    m_fixture.reset();
}

void TestDevice206DataLoader::loadReadsTheLedValues()
{
    Device206DataLoader loader(m_fixture->master.data());
    QVERIFY(loader.loadFromDevice(DALI_Instruction::ShortAddress, Unit, m_device, DT6Parameters));

    const QVariantHash expected {
            {ParamKey::FailureStatus, 0x02u}, {ParamKey::Dt6DeviceFeatures, 0x07u},
            {ParamKey::FastFadeTime, 12u},    {ParamKey::MinFastFadeTime, 4u},
            {ParamKey::DimmingCurve, 1u},
    };
    COMPARE_KEYS(*m_device, expected);
    const QList<quint16> sent = frames(m_fixture->bus());
    // Five values at two frames each, the device-type 6 enable and then the query, give 10 frames.
    QCOMPARE(sent.size(), 10);
    QCOMPARE(extendedCommandsFollowTheirEnable(sent, 6), QString());
    // Index 1 puts the failure status query first, right after the enable at index 0.
    QCOMPARE(sent.at(1), command(Unit, Dt6::QueryFailureStatus));
}

void TestDevice206DataLoader::otherLevelsSendNothing_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("colour page") << int(DT8Parameters);
    QTest::newRow("basic page") << int(BasicParameters);
    QTest::newRow("device types") << int(QueryDeviceTypes);
    QTest::newRow("bus power supply page") << int(Part250Parameters);
}

void TestDevice206DataLoader::otherLevelsSendNothing()
{
    QFETCH(int, level);
    // A value the save could write, so an empty frame log shows the level itself was turned away.
    m_device->setValue(QLatin1String(ParamKey::FastFadeTime), 20);
    Device206DataLoader loader(m_fixture->master.data());
    QVERIFY(loader.loadFromDevice(DALI_Instruction::ShortAddress, Unit, m_device,
                                  OperationLevel(level)));
    QVERIFY(loader.saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device,
                                OperationLevel(level)));
    QVERIFY(frames(m_fixture->bus()).isEmpty());
    // Nothing was read at these levels, so no LED key appears.
    QVERIFY(!m_device->contains(QLatin1String(ParamKey::FailureStatus)));
}

void TestDevice206DataLoader::unansweredQueryEndsTheLoad()
{
    m_gear->editSettings([](sim::ControlGear::Settings &s) {
        // The unit stays silent on the minimum fast fade time query, the fourth of the five values
        // asked for.
        s.silentCodes.insert(quint16(0x0100 | Dt6::QueryMinFastFadeTime));
    });
    // Preset to 0, unlike the unit's 1, so finding 0 afterwards proves the curve query was never
    // sent.
    m_device->setValue(QLatin1String(ParamKey::DimmingCurve), 0u);
    Device206DataLoader loader(m_fixture->master.data());
    QVERIFY(!loader.loadFromDevice(DALI_Instruction::ShortAddress, Unit, m_device, AllParameters));

    const QVariantHash expected {
            {ParamKey::FailureStatus, 0x02u}, {ParamKey::Dt6DeviceFeatures, 0x07u},
            {ParamKey::FastFadeTime, 12u},    {ParamKey::MinFastFadeTime, QVariant()},
            {ParamKey::DimmingCurve, 0u}, // kept: never asked
    };
    COMPARE_KEYS(*m_device, expected);
    // Four queries of two frames each: the unanswered one is counted, the curve query is not.
    QCOMPARE(frames(m_fixture->bus()).size(), 8);
}

void TestDevice206DataLoader::saveWritesFastFadeTimeAndCurve()
{
    m_device->setValue(QLatin1String(ParamKey::FastFadeTime), 20);
    // A double, the way a value read from a file arrives, is still taken as the byte 0.
    m_device->setValue(QLatin1String(ParamKey::DimmingCurve), 0.0); // as read from a file
    Device206DataLoader loader(m_fixture->master.data());
    QVERIFY(loader.saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device, DT6Parameters));

    QCOMPARE(int(m_gear->variables().fastFadeTime), 20);
    QCOMPARE(int(m_gear->variables().dimmingCurve), 0);
    // DTR0 and the enable come first, and each store command is then sent twice. The fast fade
    // time goes out before the curve.
    const QList<quint16> expected {
            dtr(0, 20),
            enableDeviceType(6),
            command(Unit, Dt6::StoreDtrAsFastFadeTime),
            command(Unit, Dt6::StoreDtrAsFastFadeTime),
            dtr(0, 0),
            enableDeviceType(6),
            command(Unit, Dt6::SelectDimmingCurve),
            command(Unit, Dt6::SelectDimmingCurve),
    };
    QCOMPARE(frames(m_fixture->bus()), expected);
}

void TestDevice206DataLoader::saveLeavesValuesNeverRead_data()
{
    QTest::addColumn<QVariantHash>("stored");
    QTest::addColumn<int>("fastFadeTime");
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("frameCount");

    // The unit starts with fast fade time 12 and the linear curve.
    QTest::newRow("nothing read") << QVariantHash() << 12 << 1 << 0;
    // An invalid QVariant marks a value whose query went unanswered, so it is not written. The
    // curve 0 is written, in four frames: DTR0, the enable and the command twice.
    QTest::newRow("fast fade time unanswered")
            << QVariantHash {{ParamKey::FastFadeTime, QVariant()}, {ParamKey::DimmingCurve, 0}}
            << 12 << 0 << 4;
    // With no curve key the curve stays 1, and only the fast fade time 0 goes out.
    QTest::newRow("curve missing") << QVariantHash {{ParamKey::FastFadeTime, 0u}} << 0 << 1 << 4;
    // A hand-edited file: a value DTR0 does not hold never goes out as its low byte.
    QTest::newRow("fast fade time beyond a byte")
            << QVariantHash {{ParamKey::FastFadeTime, 300.0}, {ParamKey::DimmingCurve, 0}} << 12
            << 0 << 4;
    // 256 is one past a byte, so only the fast fade time 20 is written.
    QTest::newRow("curve beyond a byte")
            << QVariantHash {{ParamKey::FastFadeTime, 20}, {ParamKey::DimmingCurve, 256}} << 20
            << 1 << 4;
}

void TestDevice206DataLoader::saveLeavesValuesNeverRead()
{
    QFETCH(QVariantHash, stored);
    QFETCH(int, fastFadeTime);
    QFETCH(int, curve);
    QFETCH(int, frameCount);
    // The fresh device gets the row's values as what was read before the save.
    m_device->setParams(stored);
    Device206DataLoader loader(m_fixture->master.data());
    QVERIFY(loader.saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device, AllParameters));
    QCOMPARE(int(m_gear->variables().fastFadeTime), fastFadeTime);
    QCOMPARE(int(m_gear->variables().dimmingCurve), curve);
    // Four frames means exactly one value was written, and zero means the save sent nothing.
    QCOMPARE(frames(m_fixture->bus()).size(), frameCount);
}

QTEST_GUILESS_MAIN(TestDevice206DataLoader)
#include "tst_device206dataloader.moc"
