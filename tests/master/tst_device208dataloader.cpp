// The colour-control loader on simulated colour units through the real port: 16-bit colour
// values, colour lists of every type read and written (8-bit RGBWAF levels, MASK for
// missing channels, unusable lists refused), the gear settings and colour-temperature
// limits loaded and saved with DTRs and the enable right before each command, and no
// frame of another thread landing inside such a run.

#include "helper_loaderframes.h"

#include "master/device208dataloader.h"

#include "data/paramkeys.h"
#include "port/port.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QtTest>

using namespace loadertest;
using namespace sim::GearCode;

// Runs Device208DataLoader against a simulated bus of four colour units, all built from the
// colour-temperature preset and three of them given other colour type features, through the real
// master and port of SimMasterFixture. One fixture and one loader serve every test. init writes
// each unit's snapshot back, starts a fresh DeviceData for TcUnit and clears the bus log, so the
// frame counts and lists a test checks are only its own. The tests call the loader's
// queryColourValue, readColour and writeColour directly, then loadFromDevice and saveToDevice, and
// check the unit's variables, the DeviceData and the frame log. The two metatype declarations let
// QList<quint16> and sim::GearColour serve as QTest data columns.
Q_DECLARE_METATYPE(QList<quint16>)
Q_DECLARE_METATYPE(sim::GearColour)

namespace {

// Short addresses, added to the bus by colourBus in the order 0 to 3.
constexpr quint8 TcUnit = 0;
constexpr quint8 XyPrimaryUnit = 1; // xy and three primaries
constexpr quint8 RgbwafUnit = 2;    // six channels
constexpr quint8 ThreeChannelUnit = 3;
// Colour type features for the three other units. TcUnit keeps the preset's own.
constexpr quint8 FeaturesXyThreePrimaries = 0x0D;
constexpr quint8 FeaturesSixChannels = 0xC0;
constexpr quint8 FeaturesThreeChannels = 0x60;

// Each unit starts from the colour-temperature preset. The loop replaces only colourTypeFeatures,
// so all four share the preset's other settings and variables.
std::unique_ptr<sim::SimBus> colourBus()
{
    auto bus = std::make_unique<sim::SimBus>();
    sim::BusPresets::addColourTemperatureUnit(*bus, TcUnit);
    const QList<QPair<quint8, quint8>> others {{XyPrimaryUnit, FeaturesXyThreePrimaries},
                                               {RgbwafUnit, FeaturesSixChannels},
                                               {ThreeChannelUnit, FeaturesThreeChannels}};
    for (const auto &unit : others) {
        sim::ControlGear *gear = sim::BusPresets::addColourTemperatureUnit(*bus, unit.first);
        gear->editSettings(
                [&unit](sim::ControlGear::Settings &s) { s.colourTypeFeatures = unit.second; });
    }
    return bus;
}

// A colour with only its type set and every value left at GearColour's defaults.
// readColourGivesTheReportedColour then fills in the values.
sim::GearColour colourOfType(quint8 type)
{
    sim::GearColour c;
    c.type = type;
    return c;
}

// Turns a brace list of mixed ints, doubles and strings into one QVariantList inside a QTest row.
QVariantList list(std::initializer_list<QVariant> values)
{
    return QVariantList(values);
}

} // namespace

class TestDevice208DataLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void queryColourValueReadsSixteenBits();
    void readColourGivesTheReportedColour_data();
    void readColourGivesTheReportedColour();
    void writeColourSetsTheTemporaryColour_data();
    void writeColourSetsTheTemporaryColour();
    void writeColourRefusesUnusableLists_data();
    void writeColourRefusesUnusableLists();
    void loadReadsSettingsAndLimits();
    void failedLimitReadEndsTheLoad();
    void saveWritesLimitsAndFeatures();
    void limitsMovePastEachOther_data();
    void limitsMovePastEachOther();
    void saveSkipsValuesNeverReadOrTooWide_data();
    void saveSkipsValuesNeverReadOrTooWide();
    void otherThreadCannotBreakARun();

private:
    // The loader is built once in initTestCase and shared by every test.
    Device208DataLoader &loader() { return *m_loader; }
    sim::ControlGear *gear(quint8 address) { return m_fixture->bus().gearAtShortAddress(address); }

    std::unique_ptr<SimMasterFixture> m_fixture;
    std::unique_ptr<Device208DataLoader> m_loader;
    QSharedPointer<DeviceData> m_device;
    // One snapshot per gear, taken in bus order; init writes them back in the same order.
    QList<sim::ControlGear::Settings> m_settings;
    QList<sim::ControlGear::Variables> m_variables;
};

void TestDevice208DataLoader::initTestCase()
{
    m_fixture = std::make_unique<SimMasterFixture>(colourBus());
    QVERIFY(m_fixture->connect());
    for (int i = 0; i < m_fixture->bus().gearCount(); ++i) {
        m_settings << m_fixture->bus().gear(i)->settings();
        m_variables << m_fixture->bus().gear(i)->variables();
    }
    m_loader = std::make_unique<Device208DataLoader>(m_fixture->master.data());
}

void TestDevice208DataLoader::init()
{
    for (int i = 0; i < m_fixture->bus().gearCount(); ++i) {
        m_fixture->bus().gear(i)->setSettings(m_settings.at(i));
        const sim::ControlGear::Variables v = m_variables.at(i);
        // The snapshot is copied out first and then assigned whole to the unit's variables.
        m_fixture->bus().gear(i)->editVariables([&v](sim::ControlGear::Variables &x) { x = v; });
    }
    // Loads and saves use TcUnit unless a test names another unit.
    m_device = QSharedPointer<DeviceData>::create(DeviceData::Class102, TcUnit);
    m_fixture->bus().clearLog();
}

void TestDevice208DataLoader::cleanupTestCase()
{
    m_loader.reset();
    m_device.reset();
    m_fixture.reset();
}

void TestDevice208DataLoader::queryColourValueReadsSixteenBits()
{
    // 0x012C is 300. The unit's answer and the DTR0 content query supply its two bytes.
    gear(TcUnit)->editVariables([](sim::ControlGear::Variables &v) { v.tcCoolest = 0x012C; });
    QCOMPARE(loader().queryColourValue(DALI_Instruction::ShortAddress, TcUnit,
                                       Device208DataLoader::SelectorTcCoolest),
             300);
    // Four frames: the selector in DTR0, the enable, the colour value query, then the DTR0 content
    // query. SelectorTcCoolest goes out as 128, the number the second call passes directly.
    QCOMPARE(frames(m_fixture->bus()),
             (QList<quint16> {dtr(0, 128), enableDeviceType(8),
                              command(TcUnit, Dt8::QueryColourValue),
                              command(TcUnit, QueryContentDtr0)}));

    m_fixture->bus().clearLog();
    gear(TcUnit)->editSettings([](sim::ControlGear::Settings &s) {
        // With the colour value query silenced, the loader returns -1 after three frames and never
        // sends the DTR0 content query.
        s.silentCodes.insert(quint16(0x0100 | Dt8::QueryColourValue));
    });
    QCOMPARE(loader().queryColourValue(DALI_Instruction::ShortAddress, TcUnit, 128), -1);
    QCOMPARE(frames(m_fixture->bus()).size(), 3);
}

void TestDevice208DataLoader::readColourGivesTheReportedColour_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("features");
    QTest::addColumn<QVariantList>("colour");
    QTest::addColumn<int>("frameCount");

    sim::GearColour c;
    // Each list is the colour type first, then its values. frameCount is 3 for the type plus 4 for
    // each 16-bit value (one for colour temperature, two for xy, three for primaries) or 3 for
    // each single-byte channel.
    QTest::newRow("colour temperature") << int(TcUnit) << 0x02 << list({32, 182u}) << 3 + 4;
    QTest::newRow("xy") << int(XyPrimaryUnit) << int(FeaturesXyThreePrimaries)
                        << list({16, 0x5000u, 0x5500u}) << 3 + 8;
    QTest::newRow("three primaries") << int(XyPrimaryUnit) << int(FeaturesXyThreePrimaries)
                                     << list({64, 1000u, 2000u, 30000u}) << 3 + 12;
    // Features 0x01 give the loader no primaries to read, so only the type comes back, after three
    // frames.
    QTest::newRow("features without primaries") << int(XyPrimaryUnit) << 0x01 << list({64}) << 3;
    // Channel levels are single bytes: the answer alone, whatever DTR0 holds.
    QTest::newRow("three channels") << int(ThreeChannelUnit) << int(FeaturesThreeChannels)
                                    << list({128, 200u, 100u, 50u}) << 3 + 9;
    QTest::newRow("six channels") << int(RgbwafUnit) << int(FeaturesSixChannels)
                                  << list({128, 1u, 2u, 3u, 4u, 5u, 6u}) << 3 + 18;
    // MASK (255) as the type: no values follow and none are read.
    QTest::newRow("MASK") << int(TcUnit) << 0x02 << list({255}) << 3;
}

void TestDevice208DataLoader::readColourGivesTheReportedColour()
{
    QFETCH(int, unit);
    QFETCH(int, features);
    QFETCH(QVariantList, colour);
    QFETCH(int, frameCount);

    // Turns the expected list back into a scene colour. The default branch covers the channel
    // types, whose levels are single bytes.
    sim::GearColour scene = colourOfType(quint8(colour.first().toInt()));
    const int values = colour.size() - 1;
    for (int i = 0; i < values; ++i) {
        const quint16 v = quint16(colour.at(i + 1).toUInt());
        switch (scene.type) {
        case Dt8::TypeTc:
            scene.tc = v;
            break;
        case Dt8::TypeXy:
            (i == 0 ? scene.x : scene.y) = v;
            break;
        case Dt8::TypePrimaryN:
            scene.primary[i] = v;
            break;
        default:
            scene.rgbwaf[i] = quint8(v);
            break;
        }
    }
    // Scene 3 of the unit under test gets level 100 and this colour.
    gear(quint8(unit))->editVariables([&scene](sim::ControlGear::Variables &v) {
        v.sceneLevels[3] = 100;
        v.sceneColours[3] = scene;
    });
    const QSharedPointer<Port> port = m_fixture->port();
    // The level query puts the scene's colour into the report values.
    QCOMPARE(sendCommand(*port, QStringLiteral("QUERY SCENE 3 LEVEL"), unit), 100);
    // Cleared so the count covers readColour alone and not the scene query.
    m_fixture->bus().clearLog();

    // The same xy unit gives xy in one row and three primaries in another, with the same features,
    // so the returned type follows the scene's colour.
    QCOMPARE(loader().readColour(DALI_Instruction::ShortAddress, unit, features), colour);
    const QList<quint16> sent = frames(m_fixture->bus());
    QCOMPARE(sent.size(), frameCount);
    QCOMPARE(extendedCommandsFollowTheirEnable(sent, 8), QString());
}

void TestDevice208DataLoader::writeColourSetsTheTemporaryColour_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QVariantList>("colour");
    QTest::addColumn<QList<quint16>>("expectedFrames");
    QTest::addColumn<sim::GearColour>("activated");

    const quint16 enable = enableDeviceType(8);
    // 370 is 0x0172: the low byte 0x72 goes in DTR0, the high byte 0x01 in DTR1, and the command
    // goes out once.
    sim::GearColour tc = sim::GearColour::colourTemperature(370);
    QTest::newRow("colour temperature, sent once")
            << int(TcUnit) << list({32, 370})
            << QList<quint16> {dtr(0, 0x72), dtr(1, 0x01), enable,
                               command(TcUnit, Dt8::SetTemporaryColourTemperature)}
            << tc;

    // Activation changes the values of the new colour type and keeps the others.
    const sim::GearColour before = m_variables.value(XyPrimaryUnit).colour;
    // Starts from the unit's stored colour, so only the type, x and y differ after activation.
    sim::GearColour xy = before;
    xy.type = Dt8::TypeXy;
    xy.x = 0x1234;
    xy.y = 0x5678;
    const quint16 setX = command(XyPrimaryUnit, Dt8::SetTemporaryX);
    const quint16 setY = command(XyPrimaryUnit, Dt8::SetTemporaryY);
    // x and y each get their own DTR0, DTR1 and enable, and each set command is sent twice.
    QTest::newRow("xy") << int(XyPrimaryUnit) << list({16, 0x1234, 0x5678})
                        << QList<quint16> {dtr(0, 0x34), dtr(1, 0x12), enable, setX, setX,
                                           dtr(0, 0x78), dtr(1, 0x56), enable, setY, setY}
                        << xy;

    sim::GearColour primaries = before;
    primaries.type = Dt8::TypePrimaryN;
    primaries.primary[0] = 0x0102;
    primaries.primary[1] = 0x0304;
    const quint16 setPrimary = command(XyPrimaryUnit, Dt8::SetTemporaryPrimaryNDimlevel);
    // For primaries DTR2 carries the primary's index, 0 and then 1, next to its 16-bit level in
    // DTR0 and DTR1.
    QTest::newRow("two primaries")
            << int(XyPrimaryUnit) << list({64, 0x0102, 0x0304})
            << QList<quint16> {dtr(0, 0x02), dtr(1, 0x01), dtr(2, 0),    enable,
                               setPrimary,   setPrimary,   dtr(0, 0x04), dtr(1, 0x03),
                               dtr(2, 1),    enable,       setPrimary,   setPrimary}
            << primaries;

    const quint16 setRgb = command(RgbwafUnit, Dt8::SetTemporaryRgbDimlevel);
    const quint16 setWaf = command(RgbwafUnit, Dt8::SetTemporaryWafDimlevel);
    sim::GearColour rgb = m_variables.value(RgbwafUnit).colour;
    rgb.type = Dt8::TypeRgbwaf;
    // The WAF channels of the expected result stay 0xFF even though no WAF frame is sent.
    rgb.rgbwaf = {{10, 20, 30, 0xFF, 0xFF, 0xFF}};
    // Three levels fill only the RGB group: DTR0 to DTR2 and then the RGB command twice.
    QTest::newRow("three channels, no WAF frames")
            << int(RgbwafUnit) << list({128, 10, 20, 30})
            << QList<quint16> {dtr(0, 10), dtr(1, 20), dtr(2, 30), enable, setRgb, setRgb} << rgb;

    sim::GearColour red = rgb;
    red.rgbwaf = {{10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    // Each channel the list lacks goes out as 0xFF, MASK, in its DTR.
    QTest::newRow("missing channels are MASK")
            << int(RgbwafUnit) << list({128, 10})
            << QList<quint16> {dtr(0, 10), dtr(1, 0xFF), dtr(2, 0xFF), enable, setRgb, setRgb}
            << red;

    sim::GearColour all = rgb;
    all.rgbwaf = {{1, 2, 3, 4, 5, 6}};
    // Only six channels exist, so the seventh value never reaches a frame.
    QTest::newRow("a seventh value is ignored")
            << int(RgbwafUnit) << list({128, 1, 2, 3, 4, 5, 6, 7})
            << QList<quint16> {dtr(0, 1), dtr(1, 2), dtr(2, 3), enable, setRgb, setRgb,
                               dtr(0, 4), dtr(1, 5), dtr(2, 6), enable, setWaf, setWaf}
            << all;

    sim::GearColour white = rgb;
    white.rgbwaf = {{1, 2, 3, 4, 0xFF, 0xFF}};
    // A fourth value opens the WAF group, and its two missing channels are sent as MASK.
    QTest::newRow("white only in the second group")
            << int(RgbwafUnit) << list({128.0, 1.0, 2.0, 3.0, 4.0}) // as read from a file
            << QList<quint16> {dtr(0, 1), dtr(1, 2),    dtr(2, 3),    enable, setRgb, setRgb,
                               dtr(0, 4), dtr(1, 0xFF), dtr(2, 0xFF), enable, setWaf, setWaf}
            << white;
}

void TestDevice208DataLoader::writeColourSetsTheTemporaryColour()
{
    QFETCH(int, unit);
    QFETCH(QVariantList, colour);
    QFETCH(QList<quint16>, expectedFrames);
    QFETCH(sim::GearColour, activated);

    // 1 means the colour was sent. The frame list must match exactly, order included.
    QCOMPARE(loader().writeColour(DALI_Instruction::ShortAddress, unit, colour), 1);
    QCOMPARE(frames(m_fixture->bus()), expectedFrames);

    // ACTIVATE makes the temporary colour the actual one.
    const QSharedPointer<Port> port = m_fixture->port();
    // The lock is held until the end of the test, so the enable and ACTIVATE go out as a pair.
    const Port::TransactionLock lock = port->lockTransactions();
    port->transfer(DALI_Instruction::makeFrame(16, 0, enableDeviceType(8), 0, 0, 0), nullptr, 0);
    port->transfer(
            DALI_Instruction::makeFrame(16, 0, command(quint8(unit), Dt8::Activate), 0, 0, 0),
            nullptr, 0);
    // The whole colour is compared, so the values of the other types must still be the ones taken
    // from the snapshot.
    QVERIFY(gear(quint8(unit))->variables().colour == activated);
}

void TestDevice208DataLoader::writeColourRefusesUnusableLists_data()
{
    QTest::addColumn<QVariant>("colour");
    QTest::newRow("MASK") << QVariant(list({255}));
    QTest::newRow("a type this program does not handle") << QVariant(list({0x30, 5}));
    QTest::newRow("empty list") << QVariant(QVariantList());
    QTest::newRow("not a list") << QVariant(32);
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("colour temperature without its value") << QVariant(list({32}));
    QTest::newRow("xy without y") << QVariant(list({16, 100}));
    QTest::newRow("channels without a level") << QVariant(list({128}));
    QTest::newRow("value that is no number") << QVariant(list({32, QStringLiteral("warm")}));
    QTest::newRow("type that is no number") << QVariant(list({QStringLiteral("tc"), 370}));
    // Never cut to the width the unit takes.
    QTest::newRow("colour temperature beyond 16 bits") << QVariant(list({32, 0x10000 + 370}));
    QTest::newRow("y beyond 16 bits") << QVariant(list({16, 100, 0x10000}));
    // 300 does not fit a channel byte even though the other two do, and the whole list is refused.
    QTest::newRow("channel level beyond a byte") << QVariant(list({128, 300, 20, 30}));
}

void TestDevice208DataLoader::writeColourRefusesUnusableLists()
{
    QFETCH(QVariant, colour);
    // Every row gives 0 with no frame sent, so all checks on type, count, number and width come
    // before the first frame.
    QCOMPARE(loader().writeColour(DALI_Instruction::ShortAddress, TcUnit, colour), 0);
    QVERIFY(frames(m_fixture->bus()).isEmpty());
}

void TestDevice208DataLoader::loadReadsSettingsAndLimits()
{
    // The load takes TcUnit's colour-temperature capability from this stored features value. In
    // the second half, without it, no limits are read.
    m_device->setValue(QLatin1String(ParamKey::ColourTypeFeatures), 0x02u);
    QVERIFY(loader().loadFromDevice(DALI_Instruction::ShortAddress, TcUnit, m_device,
                                    DT8Parameters));
    const QVariantHash expected {
            {ParamKey::ColourTypeFeatures, 0x02u}, {ParamKey::GearFeaturesStatus, 0x01u},
            {ParamKey::ColourStatus, 0x20u},       {ParamKey::ColourTcPhyCoolest, 153u},
            {ParamKey::ColourTcPhyWarmest, 370u},  {ParamKey::ColourTcCoolest, 153u},
            {ParamKey::ColourTcWarmest, 370u},
    };
    COMPARE_KEYS(*m_device, expected);
    // Same size as expected, so the load stores nothing beyond these seven keys.
    QCOMPARE(m_device->params().size(), expected.size());
    const QList<quint16> sent = frames(m_fixture->bus());
    // Two queries of two frames each, then four colour-temperature limits of four frames each:
    // selector, enable, query and DTR0 content.
    QCOMPARE(sent.size(), 2 + 2 + 4 * 4);
    QCOMPARE(extendedCommandsFollowTheirEnable(sent, 8), QString());

    // Without colour-temperature capability the limits are not asked for.
    m_device = QSharedPointer<DeviceData>::create(DeviceData::Class102, TcUnit);
    m_fixture->bus().clearLog();
    QVERIFY(loader().loadFromDevice(DALI_Instruction::ShortAddress, TcUnit, m_device,
                                    AllParameters));
    // Only the two two-frame queries remain.
    QCOMPARE(frames(m_fixture->bus()).size(), 4);
    QVERIFY(!m_device->contains(QLatin1String(ParamKey::ColourTcCoolest)));
}

void TestDevice208DataLoader::failedLimitReadEndsTheLoad()
{
    gear(TcUnit)->editSettings([](sim::ControlGear::Settings &s) {
        // Silencing the DTR0 content query makes the second byte of the first limit fail.
        s.silentCodes.insert(quint16(0x0100 | QueryContentDtr0));
    });
    // ColourTcCoolest 99 shows how far the load got, since it is never overwritten.
    m_device->setParams({{ParamKey::ColourTypeFeatures, 0x02u}, {ParamKey::ColourTcCoolest, 99u}});
    QVERIFY(!loader().loadFromDevice(DALI_Instruction::ShortAddress, TcUnit, m_device,
                                     AllParameters));
    // The physical coolest limit, read first, is stored as 4294967295, which is -1 as an unsigned
    // 32-bit number. The load then stops, so the physical warmest key never appears.
    QCOMPARE(m_device->value(QLatin1String(ParamKey::ColourTcPhyCoolest)), QVariant(4294967295u));
    QCOMPARE(m_device->value(QLatin1String(ParamKey::ColourTcCoolest)), QVariant(99u));
    QVERIFY(!m_device->contains(QLatin1String(ParamKey::ColourTcPhyWarmest)));
}

void TestDevice208DataLoader::saveWritesLimitsAndFeatures()
{
    // Limits are given as ints and, for the physical warmest, as a double, and all of them arrive
    // as 16-bit values.
    m_device->setParams({
            {ParamKey::ColourTypeFeatures, 0x02u},
            {ParamKey::ColourTcCoolest, 200},
            {ParamKey::ColourTcWarmest, 300},
            {ParamKey::ColourTcPhyCoolest, 150},
            {ParamKey::ColourTcPhyWarmest, 400.0},
            {ParamKey::GearFeaturesStatus, 0u},
    });
    QVERIFY(loader().saveToDevice(DALI_Instruction::ShortAddress, TcUnit, m_device, DT8Parameters));

    const sim::ControlGear::Variables v = gear(TcUnit)->variables();
    QCOMPARE(int(v.tcCoolest), 200);
    QCOMPARE(int(v.tcWarmest), 300);
    QCOMPARE(int(v.tcPhysicalCoolest), 150);
    QCOMPARE(int(v.tcPhysicalWarmest), 400);
    QCOMPARE(int(v.gearFeaturesStatus), 0);

    // The physical limits first, then coolest, warmest and coolest again.
    const quint16 store = command(TcUnit, Dt8::StoreColourTemperatureLimit);
    const QList<quint16> sent = frames(m_fixture->bus());
    // The first write: 150 split into DTR0 and DTR1, limit number 2 in DTR2, the enable, then the
    // store command twice.
    QCOMPARE(sent.mid(0, 6),
             (QList<quint16> {dtr(0, 150), dtr(1, 0), dtr(2, 2), enableDeviceType(8), store,
                              store}));
    // Only limit writes set DTR2 in this run, so filtering on these frames gives their order: 2
    // and 3 are the physical limits, 0 and 1 the coolest and warmest.
    const QList<quint16> limitNumbers {dtr(2, 0), dtr(2, 1), dtr(2, 2), dtr(2, 3)};
    QList<quint16> limitsWritten;
    for (quint16 frame : sent) {
        if (limitNumbers.contains(frame))
            limitsWritten << frame;
    }
    QCOMPARE(limitsWritten,
             (QList<quint16> {dtr(2, 2), dtr(2, 3), dtr(2, 0), dtr(2, 1), dtr(2, 0)}));
    // Five limit writes of six frames each, plus four for the gear features status: DTR0, the
    // enable and the command twice.
    QCOMPARE(sent.size(), 5 * 6 + 4);
    QCOMPARE(extendedCommandsFollowTheirEnable(sent, 8), QString());
}

void TestDevice208DataLoader::limitsMovePastEachOther_data()
{
    // The same four limits, in the same order, make up both columns.
    QTest::addColumn<QList<int>>("from"); // physical coolest and warmest, coolest, warmest
    QTest::addColumn<QList<int>>("to");

    // The unit keeps each limit between its neighbours as they stand when it comes.
    QTest::newRow("warmer, past the warmest")
            << QList<int> {153, 370, 153, 200} << QList<int> {153, 370, 250, 370};
    QTest::newRow("cooler, past the coolest")
            << QList<int> {153, 370, 250, 370} << QList<int> {153, 370, 153, 200};
    QTest::newRow("narrower") << QList<int> {153, 370, 153, 370} << QList<int> {153, 370, 200, 300};
    QTest::newRow("wider physical range")
            << QList<int> {153, 370, 153, 370} << QList<int> {100, 450, 120, 420};
}

void TestDevice208DataLoader::limitsMovePastEachOther()
{
    QFETCH(QList<int>, from);
    QFETCH(QList<int>, to);
    gear(TcUnit)->editVariables([&from](sim::ControlGear::Variables &v) {
        v.tcPhysicalCoolest = quint16(from.at(0));
        v.tcPhysicalWarmest = quint16(from.at(1));
        v.tcCoolest = quint16(from.at(2));
        v.tcWarmest = quint16(from.at(3));
    });
    m_device->setParams({
            {ParamKey::ColourTypeFeatures, 0x02u},
            {ParamKey::ColourTcPhyCoolest, to.at(0)},
            {ParamKey::ColourTcPhyWarmest, to.at(1)},
            {ParamKey::ColourTcCoolest, to.at(2)},
            {ParamKey::ColourTcWarmest, to.at(3)},
    });
    // First row traced: the unit starts at coolest 153 and warmest 200, and the target is 250 and
    // 370. Coolest 250 arrives while warmest is still 200, so the unit holds it at 200. Warmest
    // then becomes 370, and the second coolest write lands 250.
    QVERIFY(loader().saveToDevice(DALI_Instruction::ShortAddress, TcUnit, m_device, DT8Parameters));

    const sim::ControlGear::Variables v = gear(TcUnit)->variables();
    // All four limits must end at the target, whatever they started from.
    QCOMPARE((QList<int> {v.tcPhysicalCoolest, v.tcPhysicalWarmest, v.tcCoolest, v.tcWarmest}), to);
}

void TestDevice208DataLoader::saveSkipsValuesNeverReadOrTooWide_data()
{
    QTest::addColumn<QVariantHash>("stored");
    QTest::addColumn<int>("coolest");
    QTest::addColumn<int>("frameCount");

    // Only the warmest limit goes out, in six frames, and coolest stays at the preset's 153.
    QTest::newRow("coolest missing")
            << QVariantHash {{ParamKey::ColourTypeFeatures, 2}, {ParamKey::ColourTcWarmest, 300}}
            << 153 << 6;
    // An invalid QVariant marks a query that was not answered, so nothing is written.
    QTest::newRow("coolest unanswered") << QVariantHash {{ParamKey::ColourTypeFeatures, 2},
                                                         {ParamKey::ColourTcCoolest, QVariant()}}
                                        << 153 << 0;
    QTest::newRow("coolest read failed") << QVariantHash {{ParamKey::ColourTypeFeatures, 2},
                                                          {ParamKey::ColourTcCoolest, 4294967295u}}
                                         << 153 << 0;
    // 0x10000 is one past 16 bits. It is not cut to 0, and nothing goes out.
    QTest::newRow("coolest beyond 16 bits") << QVariantHash {{ParamKey::ColourTypeFeatures, 2},
                                                             {ParamKey::ColourTcCoolest, 0x10000}}
                                            << 153 << 0;
    // 0x101 is wider than a byte, so the gear features status is not written, and neither is
    // anything else.
    QTest::newRow("gear features beyond a byte")
            << QVariantHash {{ParamKey::ColourTypeFeatures, 2},
                             {ParamKey::GearFeaturesStatus, 0x101}}
            << 153 << 0;
    // Without stored ColourTypeFeatures the save sends nothing at all: neither the coolest limit
    // nor the gear features status 0, which saveWritesLimitsAndFeatures does write.
    QTest::newRow("no colour-temperature capability")
            << QVariantHash {{ParamKey::ColourTcCoolest, 200}, {ParamKey::GearFeaturesStatus, 0}}
            << 153 << 0;
}

void TestDevice208DataLoader::saveSkipsValuesNeverReadOrTooWide()
{
    QFETCH(QVariantHash, stored);
    QFETCH(int, coolest);
    QFETCH(int, frameCount);
    m_device->setParams(stored);
    QVERIFY(loader().saveToDevice(DALI_Instruction::ShortAddress, TcUnit, m_device, AllParameters));
    QCOMPARE(int(gear(TcUnit)->variables().tcCoolest), coolest);
    // Counts every frame, so a skipped value that still sent its DTR or enable would show here.
    QCOMPARE(frames(m_fixture->bus()).size(), frameCount);
}

// A sender in another thread (the console, direct dimming) that keeps loading DTR0: landing
// between a DTR and its command, or between the enable and its command, would change what
// the unit does or answers.
void TestDevice208DataLoader::otherThreadCannotBreakARun()
{
    const QSharedPointer<Port> port = m_fixture->port();
    // FrameHammer keeps sending DTR0 = 0 from another thread until stop is called.
    FrameHammer hammer(port, dtr(0, 0));
    for (int round = 0; round < 10; ++round) {
        // A new coolest limit each round, 200 to 209, so a stale or clobbered value fails the
        // compare.
        const int mirek = 200 + round;
        m_device->setParams({{ParamKey::ColourTypeFeatures, 0x02u},
                             {ParamKey::ColourTcCoolest, mirek},
                             {ParamKey::GearFeaturesStatus, 1u}});
        QVERIFY(loader().saveToDevice(DALI_Instruction::ShortAddress, TcUnit, m_device,
                                      DT8Parameters));
        QVERIFY(loader().loadFromDevice(DALI_Instruction::ShortAddress, TcUnit, m_device,
                                        DT8Parameters));
        // The read-back matches only if no hammer frame changed DTR0 between the colour value
        // query and the DTR0 content query.
        QCOMPARE(m_device->value(QLatin1String(ParamKey::ColourTcCoolest)), QVariant(uint(mirek)));
        QCOMPARE(loader().writeColour(DALI_Instruction::ShortAddress, TcUnit, list({32, mirek})),
                 1);
    }
    hammer.stop();
    // Without at least one hammer frame on the bus the run would prove nothing.
    QVERIFY(hammer.sent() > 0);
    const QList<quint16> sent = frames(m_fixture->bus());
    // At least as many DTR0 = 0 frames as the hammer sent, so its frames did reach the bus log;
    // the loader's own frames can only add to the count.
    QVERIFY(sent.count(dtr(0, 0)) >= hammer.sent());
    // None of those frames sits between an enable and its extended command.
    QCOMPARE(extendedCommandsFollowTheirEnable(sent, 8), QString());
}

QTEST_GUILESS_MAIN(TestDevice208DataLoader)
#include "tst_device208dataloader.moc"
