// The basic page's write buttons on a simulated bus: the frames each sends to a unit, a
// group, all units or the units without a short address, and what the units then hold.

#include "helper_pages.h"

#include "data/devicedata.h"
#include "pages/basicdevicepage.h"
#include "sim/buspresets.h"
#include "simmasterfixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <functional>

namespace {

constexpr quint8 ColourUnit = 5;
// GroupUnitA and GroupUnitB are the two LED units init puts in Group; the other units stay out of
// it.
constexpr quint8 GroupUnitA = 6;
constexpr quint8 GroupUnitB = 7;
// The unit added with this value has no short address; unit() returns the pointer kept at setup
// for it.
constexpr quint8 Unaddressed = 0xFF;
// Group number of the two LED units; init sets bit 2 of their group mask.
constexpr int Group = 2;

// What the test reads back from a unit after a write.
using GearCheck = std::function<int(const sim::ControlGear::Variables &)>;

// One read-back per entry: read extracts an integer from the unit at shortAddress, and it must
// equal expected.
struct UnitExpectation
{
    quint8 shortAddress;
    GearCheck read;
    int expected;
};

} // namespace

Q_DECLARE_METATYPE(QList<UnitExpectation>)

class TestBasicDevicePageWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void writeSendsFramesToTarget_data();
    void writeSendsFramesToTarget();
    void sceneSwitchedOffIsRemovedFromColourUnit();
    void nothingIsSentWithoutInterface();

private:
    sim::ControlGear *unit(quint8 shortAddress);

    std::unique_ptr<SimMasterFixture> m_fixture;
    // Kept from setup because this unit cannot be found by short address.
    sim::ControlGear *m_unaddressed = nullptr;
};

void TestBasicDevicePageWrites::initTestCase()
{
    auto bus = std::make_unique<sim::SimBus>();
    sim::BusPresets::addColourTemperatureUnit(*bus, ColourUnit);
    sim::BusPresets::addLedUnit(*bus, GroupUnitA);
    sim::BusPresets::addLedUnit(*bus, GroupUnitB);
    m_unaddressed = sim::BusPresets::addLedUnit(*bus, Unaddressed);
    m_fixture = std::make_unique<SimMasterFixture>(std::move(bus));
    QVERIFY(m_fixture->connect());
}

void TestBasicDevicePageWrites::cleanupTestCase()
{
    m_fixture.reset();
}

void TestBasicDevicePageWrites::init()
{
    // Every unit starts from the same settings; the two LED units form the group.
    sim::SimBus &bus = m_fixture->bus();
    // A minimum level of 100 is what a unit outside the target still shows after a write, as the
    // first data row checks for GroupUnitA.
    for (int i = 0; i < bus.gearCount(); ++i) {
        bus.gear(i)->editVariables([](sim::ControlGear::Variables &v) {
            const bool inGroup = v.shortAddress == GroupUnitA || v.shortAddress == GroupUnitB;
            // 1u << 2 is 4, so only the two LED units report membership of group 2.
            v.groups = inGroup ? quint16(1u << Group) : 0;
            v.minLevel = 100;
            v.maxLevel = 254;
            v.fadeTime = 5;
            v.fadeRate = 7;
            v.sceneLevels.fill(0xFF);
            v.systemFailureLevel = 254;
        });
    }
    bus.clearLog();
}

sim::ControlGear *TestBasicDevicePageWrites::unit(quint8 shortAddress)
{
    if (shortAddress == Unaddressed)
        return m_unaddressed;
    return m_fixture->bus().gearAtShortAddress(shortAddress);
}

void TestBasicDevicePageWrites::writeSendsFramesToTarget_data()
{
    QTest::addColumn<QVariantHash>("params");
    // way selects the target: 0 one unit at address, 1 group address, 2 units without a short
    // address, 3 all units; rows 2 and 3 give address 0.
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<quint32>>("frames");
    QTest::addColumn<QList<UnitExpectation>>("units");

    const GearCheck minLevel = [](const auto &v) {
        return int(v.minLevel);
    };
    const GearCheck maxLevel = [](const auto &v) {
        return int(v.maxLevel);
    };
    const GearCheck failureLevel = [](const auto &v) {
        return int(v.systemFailureLevel);
    };
    const GearCheck failureTc = [](const auto &v) {
        return int(v.systemFailureColour.tc);
    };
    const GearCheck powerOnLevel = [](const auto &v) {
        return int(v.powerOnLevel);
    };
    const GearCheck fadeTime = [](const auto &v) {
        return int(v.fadeTime);
    };
    const GearCheck fadeRate = [](const auto &v) {
        return int(v.fadeRate);
    };
    const GearCheck extendedBase = [](const auto &v) {
        return int(v.extendedFadeTimeBase);
    };
    const GearCheck extendedMultiplier = [](const auto &v) {
        return int(v.extendedFadeTimeMultiplier);
    };
    const GearCheck scene3 = [](const auto &v) {
        return int(v.sceneLevels[3]);
    };
    const GearCheck scene3Tc = [](const auto &v) {
        return int(v.sceneColours[3].tc);
    };

    // The first byte of each frame differs by target: 0x0B for ColourUnit, 0x0D for GroupUnitA,
    // 0x85 for group 2, 0xFD for units without an address, 0xFF for all; 0xA355 ends in the 85
    // being written.
    QTest::newRow("minimum level to a unit")
            << QVariantHash {{"minLevel", 85}} << 0 << int(ColourUnit) << "MinLevelWrite"
            << QList<quint32> {0xA355, 0x0B2B, 0x0B2B}
            << QList<UnitExpectation> {{ColourUnit, minLevel, 85}, {GroupUnitA, minLevel, 100}};
    // 0xA3C8 ends in 200 (0xC8); ColourUnit, outside the group, keeps init's 254.
    QTest::newRow("maximum level to a group")
            << QVariantHash {{"maxLevel", 200}} << 1 << Group << "MaxLevelWrite"
            << QList<quint32> {0xA3C8, 0x852A, 0x852A}
            << QList<UnitExpectation> {{GroupUnitA, maxLevel, 200},
                                       {GroupUnitB, maxLevel, 200},
                                       {ColourUnit, maxLevel, 254}};
    QTest::newRow("maximum level to units without address")
            << QVariantHash {{"maxLevel", 200}} << 2 << 0 << "MaxLevelWrite"
            << QList<quint32> {0xA3C8, 0xFD2A, 0xFD2A}
            << QList<UnitExpectation> {{Unaddressed, maxLevel, 200}, {ColourUnit, maxLevel, 254}};
    // 370 is 0x0172: low byte 0x72 in 0xA372, high byte 0x01 in 0xC301, before the level 229 as
    // 0xA3E5.
    QTest::newRow("failure level with colour")
            << QVariantHash {{"systemFailureLevel", 229},
                             {"systemFailureColourValue", QVariantList {32, 370}}}
            << 0 << int(ColourUnit) << "FailureLevelWrite"
            << QList<quint32> {0xA372, 0xC301, 0xC108, 0x0BE7, 0xA3E5, 0x0B2C, 0x0B2C}
            << QList<UnitExpectation> {{ColourUnit, failureLevel, 229},
                                       {ColourUnit, failureTc, 370}};
    // The MASK colour goes out as 0xFF in both colour bytes, and only the level is checked on the
    // unit.
    QTest::newRow("failure level, MASK colour")
            << QVariantHash {{"systemFailureLevel", 229},
                             {"systemFailureColourValue", QVariantList {255}}}
            << 0 << int(ColourUnit) << "FailureLevelWrite"
            << QList<quint32> {0xA3FF, 0xC3FF, 0xC108, 0x0BE7, 0xA3E5, 0x0B2C, 0x0B2C}
            << QList<UnitExpectation> {{ColourUnit, failureLevel, 229}};
    // No colour key is loaded, so the colour bytes are 0xFF as for MASK, and the level 180 follows
    // as 0xA3B4.
    QTest::newRow("power-on level to all units")
            << QVariantHash {{"poweronLevel", 180}} << 3 << 0 << "PoweronLevelWrite"
            << QList<quint32> {0xA3FF, 0xC3FF, 0xC108, 0xFFE7, 0xA3B4, 0xFF2D, 0xFF2D}
            << QList<UnitExpectation> {{ColourUnit, powerOnLevel, 180},
                                       {GroupUnitA, powerOnLevel, 180},
                                       {Unaddressed, powerOnLevel, 180}};
    // 0x13 holds fade rate 3 in its low four bits and fade time 1 in its high four, so this row
    // sends 0xA303 and the next row 0xA301.
    QTest::newRow("fade rate to a group")
            << QVariantHash {{"fadeTime&Rate", 0x13}} << 1 << Group << "FadeRateWrite"
            << QList<quint32> {0xA303, 0x852F, 0x852F}
            << QList<UnitExpectation> {{GroupUnitA, fadeRate, 3}, {ColourUnit, fadeRate, 7}};
    QTest::newRow("fade time") << QVariantHash {{"fadeTime&Rate", 0x13}} << 0 << int(GroupUnitA)
                               << "FadeTimeWrite" << QList<quint32> {0xA301, 0x0D2E, 0x0D2E}
                               << QList<UnitExpectation> {{GroupUnitA, fadeTime, 1}};
    // Fade time 0 from 0x07 goes out first; 0x4F then splits into 15 in its low four bits and 4 in
    // the next three, the base and multiplier expected.
    QTest::newRow("extended fade time to all units")
            << QVariantHash {{"fadeTime&Rate", 0x07}, {"extendFadeTime", 0x4F}} << 3 << 0
            << "FadeTimeWrite" << QList<quint32> {0xA300, 0xFF2E, 0xFF2E, 0xA34F, 0xFF30, 0xFF30}
            << QList<UnitExpectation> {{GroupUnitA, fadeTime, 0},
                                       {GroupUnitA, extendedBase, 15},
                                       {GroupUnitA, extendedMultiplier, 4},
                                       {ColourUnit, fadeTime, 0}};
    // Without extendFadeTime the page still sends the second frame pair, with 0xFF as the value.
    QTest::newRow("extended fade time missing")
            << QVariantHash {{"fadeTime&Rate", 0x07}} << 0 << int(GroupUnitA) << "FadeTimeWrite"
            << QList<quint32> {0xA300, 0x0D2E, 0x0D2E, 0xA3FF, 0x0D30, 0x0D30}
            << QList<UnitExpectation> {{GroupUnitA, fadeTime, 0}};
    // Level 255 sends only the scene's remove frame, twice, whatever colour is stored with it.
    QTest::newRow("scene removed")
            << QVariantHash {{"scene.3.level", 255},
                             {"scene.3.colorValue", QVariantList {255, 65535}}}
            << 0 << int(ColourUnit) << "Scene_3_write" << QList<quint32> {0x0B53, 0x0B53}
            << QList<UnitExpectation> {{ColourUnit, scene3, 255}};
    QTest::newRow("scene switched off, old colour kept")
            << QVariantHash {{"scene.3.level", 255},
                             {"scene.3.colorValue", QVariantList {255, 370}}}
            << 0 << int(ColourUnit) << "Scene_3_write" << QList<quint32> {0x0B53, 0x0B53}
            << QList<UnitExpectation> {{ColourUnit, scene3, 255}};
    // A colour with a MASK level still sends the colour (250 as 0xA3FA and 0xC300) and then level
    // 0xFF before the scene store.
    QTest::newRow("scene with colour and MASK level")
            << QVariantHash {{"scene.3.level", 255}, {"scene.3.colorValue", QVariantList {32, 250}}}
            << 0 << int(ColourUnit) << "Scene_3_write"
            << QList<quint32> {0xA3FA, 0xC300, 0xC108, 0x0BE7, 0xA3FF, 0x0B43, 0x0B43}
            << QList<UnitExpectation> {{ColourUnit, scene3Tc, 250}};
    // Without a colour key the group still gets colour frames with 0xFF bytes; ColourUnit, outside
    // the group, keeps scene level 255.
    QTest::newRow("scene level to a group")
            << QVariantHash {{"scene.3.level", 229}} << 1 << Group << "Scene_3_write"
            << QList<quint32> {0xA3FF, 0xC3FF, 0xC108, 0x85E7, 0xA3E5, 0x8543, 0x8543}
            << QList<UnitExpectation> {{GroupUnitB, scene3, 229}, {ColourUnit, scene3, 255}};
}

void TestBasicDevicePageWrites::writeSendsFramesToTarget()
{
    QFETCH(QVariantHash, params);
    QFETCH(int, way);
    QFETCH(int, address);
    QFETCH(QString, button);
    QFETCH(QList<quint32>, frames);
    QFETCH(QList<UnitExpectation>, units);

    BasicDevicePage page;
    const auto data = unitWith(params);
    bindPage(&page, data, m_fixture->master);
    QVERIFY(page.updatePage());
    page.setAddressing(way, address);
    // Clearing after loading and addressing leaves only the button's frames to compare.
    m_fixture->bus().clearLog();

    page.findChild<QPushButton *>(button)->click();

    QList<quint32> sent;
    for (const sim::SimBus::LogEntry &entry : m_fixture->bus().log())
        sent.append(entry.frame);
    QCOMPARE(sent, frames);
    for (const UnitExpectation &e : units)
        QCOMPARE(e.read(unit(e.shortAddress)->variables()), e.expected);
    // The write must leave the page's stored parameters exactly as loaded.
    QCOMPARE(data->params(), params);
}

void TestBasicDevicePageWrites::sceneSwitchedOffIsRemovedFromColourUnit()
{
    // The unit holds scene 3 at 229 with a colour, so the remove frames must visibly clear it.
    m_fixture->bus().gearAtShortAddress(ColourUnit)->editVariables([](auto &v) {
        v.sceneLevels[3] = 229;
        v.sceneColours[3] = sim::GearColour::colourTemperature(370);
    });
    BasicDevicePage page;
    const auto data = unitWith({{"deviceTypes", QVariantList {8}},
                                {"scene.3.level", 229},
                                {"scene.3.colorValue", QVariantList {32, 370}}});
    bindPage(&page, data, m_fixture->master);
    QVERIFY(page.updatePage());
    page.setAddressing(0, ColourUnit);
    m_fixture->bus().clearLog();

    // Unticking the scene's state box is what turns the write into a removal: only 0x0B53 twice,
    // and the level becomes 255.
    page.findChild<QCheckBox *>("Scene_3_State")->click();
    page.findChild<QPushButton *>("Scene_3_write")->click();

    QList<quint32> sent;
    for (const sim::SimBus::LogEntry &entry : m_fixture->bus().log())
        sent.append(entry.frame);
    QCOMPARE(sent, (QList<quint32> {0x0B53, 0x0B53}));
    QCOMPARE(unit(ColourUnit)->variables().sceneLevels[3], quint8(255));
}

void TestBasicDevicePageWrites::nothingIsSentWithoutInterface()
{
    BasicDevicePage page;
    const auto data = unitWith({{"minLevel", 85}, {"fadeTime&Rate", 0x07}});
    bindPage(&page, data, m_fixture->master);
    QVERIFY(page.updatePage());
    page.setAddressing(0, ColourUnit);

    // With the interface unplugged both buttons must send nothing, and the unit keeps init's
    // minimum level of 100.
    m_fixture->installation.interface().unplug();
    page.findChild<QPushButton *>("MinLevelWrite")->click();
    page.findChild<QPushButton *>("FadeTimeWrite")->click();
    QVERIFY(m_fixture->bus().log().isEmpty());
    QCOMPARE(unit(ColourUnit)->variables().minLevel, quint8(100));
}

QTEST_MAIN(TestBasicDevicePageWrites)
#include "tst_basicdevicepage_writes.moc"
