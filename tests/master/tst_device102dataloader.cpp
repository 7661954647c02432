// The IEC 62386-102 part of the control-gear loader, run as master jobs on simulated units
// through the real port: the identity, basic and full reads compared with the units' own
// state, unanswered queries stored as invalid values and never written back, the level
// limits moved past each other, colours stored with their levels, the OEM identity in
// bank 1, and level queries kept together with the colour they report.

#include "helper_loaderframes.h"

#include "gearbanks.h"

#include "data/paramkeys.h"
#include "port/port.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QtTest>

using namespace loadertest;
using namespace sim::GearCode;

namespace {

constexpr quint8 TcUnit = 0;
constexpr quint8 LedUnit = 1;
constexpr quint8 PlainUnit = 2; // without memory bank 1
constexpr int OemBank = 1;

std::unique_ptr<sim::SimBus> mixedBus()
{
    auto bus = std::make_unique<sim::SimBus>();
    sim::BusPresets::addColourTemperatureUnit(*bus, TcUnit);
    sim::BusPresets::addLedUnit(*bus, LedUnit);
    sim::BusPresets::addPlainUnit(*bus, PlainUnit)->removeBank(OemBank);
    return bus;
}

// A unit set up the way a commissioned luminaire would be.
void commission(sim::ControlGear &gear)
{
    gear.editVariables([](sim::ControlGear::Variables &v) {
        v.groups = 0x8105; // groups 0, 2, 8 and 15
        v.minLevel = 50;
        v.maxLevel = 230;
        v.fadeTime = 4;
        v.fadeRate = 7;
        v.extendedFadeTimeBase = 2;
        v.extendedFadeTimeMultiplier = 1;
        v.actualLevel = 180;
        v.powerOnLevel = 200;
        v.powerOnColour = sim::GearColour::colourTemperature(300);
        v.systemFailureLevel = 100;
        v.sceneLevels[2] = 150;
        v.sceneColours[2] = sim::GearColour::colourTemperature(200);
        v.sceneLevels[15] = 0;
    });
}

quint16 code(quint8 opcode)
{
    return quint16(0x0100 | opcode);
}

// Stores the values as the user's typing for the unit does.
void storeTyped(DeviceData &data, const QVariantHash &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        data.setTypedValue(it.key(), it.value());
}

} // namespace

class TestDevice102DataLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void identityReadOfAColourUnit();
    void identityReadWithoutBank1();
    void identityBytesLostOnTheWireAreAskedAgain_data();
    void identityBytesLostOnTheWireAreAskedAgain();
    void basicReadMatchesTheUnit_data();
    void basicReadMatchesTheUnit();
    void fullReadStoresLampFailureAsAFlag_data();
    void fullReadStoresLampFailureAsAFlag();
    void unansweredQueries_data();
    void unansweredQueries();
    void saveWritesTheBasicSettings();
    void saveSkipsValuesNeverRead();
    void saveNeverSendsAValueCutToAByte_data();
    void saveNeverSendsAValueCutToAByte();
    void limitsMovePastEachOther_data();
    void limitsMovePastEachOther();
    void oemIdentityIsWrittenToBank1_data();
    void oemIdentityIsWrittenToBank1();
    void oemIdentityWithoutATypedNumberIsNotWritten_data();
    void oemIdentityWithoutATypedNumberIsNotWritten();
    void oemFailureLeavesTheDeviceTypesWritten_data();
    void oemFailureLeavesTheDeviceTypesWritten();
    void oemIdentityGoesToOneUnitAndItsCleanAnswer_data();
    void oemIdentityGoesToOneUnitAndItsCleanAnswer();
    void levelAndItsColourStayTogether();

private:
    QSharedPointer<DeviceData> device(quint8 address)
    {
        return QSharedPointer<DeviceData>::create(DeviceData::Class102, address);
    }
    sim::ControlGear *gear(quint8 address) { return m_fixture->bus().gearAtShortAddress(address); }
    // The device record after the device-type query, as a search leaves it.
    QSharedPointer<DeviceData> found(quint8 address)
    {
        QSharedPointer<DeviceData> d = device(address);
        if (!runLoad(*m_fixture, d, QueryDeviceTypes))
            return {};
        return d;
    }

    std::unique_ptr<SimMasterFixture> m_fixture;
    QList<sim::ControlGear::Settings> m_settings;
    QList<sim::ControlGear::Variables> m_variables;
    QList<QMap<int, sim::MemoryBank>> m_banks;
};

void TestDevice102DataLoader::initTestCase()
{
    m_fixture = std::make_unique<SimMasterFixture>(mixedBus());
    QVERIFY(m_fixture->connect());
    for (int i = 0; i < m_fixture->bus().gearCount(); ++i) {
        sim::ControlGear *g = m_fixture->bus().gear(i);
        m_settings << g->settings();
        m_variables << g->variables();
        QMap<int, sim::MemoryBank> banks;
        for (int b : {0, OemBank}) {
            if (g->hasBank(b))
                banks.insert(b, g->bank(b));
        }
        m_banks << banks;
    }
}

void TestDevice102DataLoader::init()
{
    for (int i = 0; i < m_fixture->bus().gearCount(); ++i) {
        sim::ControlGear *g = m_fixture->bus().gear(i);
        g->setSettings(m_settings.at(i));
        const sim::ControlGear::Variables v = m_variables.at(i);
        g->editVariables([&v](sim::ControlGear::Variables &x) { x = v; });
        for (auto it = m_banks.at(i).constBegin(); it != m_banks.at(i).constEnd(); ++it)
            g->setBank(it.key(), it.value());
    }
    m_fixture->bus().spoilAnswers(0, 16, sim::SimBus::AnswerNoise::Lost, 0);
    m_fixture->bus().spoilForward(0, 16, -1, 0);
    m_fixture->bus().clearLog();
}

void TestDevice102DataLoader::cleanupTestCase()
{
    m_fixture.reset();
}

void TestDevice102DataLoader::identityReadOfAColourUnit()
{
    commission(*gear(TcUnit));
    const QSharedPointer<DeviceData> d = device(TcUnit);
    QVERIFY(runLoad(*m_fixture, d, QueryDeviceTypes));

    const QVariantHash expected {
            {ParamKey::DeviceTypes, QVariantList {8u}},
            {ParamKey::ColourTypeFeatures, 0x02u},
            {ParamKey::ColourTcPhyCoolest, 153u},
            {ParamKey::ColourTcPhyWarmest, 370u},
            {ParamKey::ColourTcCoolest, 153u},
            {ParamKey::ColourTcWarmest, 370u},
            {ParamKey::Group0To7, 0x05u},
            {ParamKey::Group8To15, 0x81u},
            {ParamKey::LampFailure, QVariant()}, // no: no answer
            {ParamKey::SourceType, 6u},
            {ParamKey::FirmwareVer, QStringLiteral("1.12")},
            {ParamKey::HardwareVer, QStringLiteral("2.0")},
            {ParamKey::DaliVer, QStringLiteral("2.0")},
            {ParamKey::Gtin, QStringLiteral("4012345000001")},
            {ParamKey::IdentifyNum, QStringLiteral("100001")},
            // Bank 1 of a unit the luminaire maker has not programmed: all MASK.
            {ParamKey::OemGtin, QStringLiteral("281474976710655")},
            {ParamKey::OemIdentifyNum, QStringLiteral("18446744073709551615")},
    };
    COMPARE_KEYS(*d, expected);
    QCOMPARE(d->params().size(), expected.size());

    // A unit reporting a lamp failure answers YES.
    gear(TcUnit)->editVariables([](sim::ControlGear::Variables &v) { v.lampFailure = true; });
    QVERIFY(runLoad(*m_fixture, d, QueryDeviceTypes));
    QCOMPARE(d->value(QLatin1String(ParamKey::LampFailure)), QVariant(255u));
}

void TestDevice102DataLoader::identityReadWithoutBank1()
{
    const QSharedPointer<DeviceData> d = found(PlainUnit);
    QVERIFY(d);
    // The silent bank 1 counts as missing once the unit's DTR1 shows it was asked and its
    // DTR0 stands where the read set it: two answered frames beside the two that confirm
    // bank 0.
    const QList<quint16> sent = frames(m_fixture->bus());
    QCOMPARE(int(sent.count(command(PlainUnit, QueryContentDtr0))), 2);
    QCOMPARE(int(sent.count(command(PlainUnit, QueryContentDtr1))), 2);
    QCOMPARE(d->value(QLatin1String(ParamKey::Gtin)), QVariant(QStringLiteral("4012345000003")));
    // Without the bank there is no OEM identity, and a save must not try to write one.
    COMPARE_KEYS(*d, {{ParamKey::OemGtin, QVariant()}, {ParamKey::OemIdentifyNum, QVariant()}});
    QVERIFY(runLoad(*m_fixture, d, AllParameters));
    m_fixture->bus().clearLog();
    QVERIFY(runSave(*m_fixture, d, AllParameters));
    QVERIFY(!frames(m_fixture->bus()).contains(command(PlainUnit, EnableWriteMemory)));
}

// The LED unit, read as the search reads it, with the answers to the reads of its memory
// banks spoilt on the wire.
void TestDevice102DataLoader::identityBytesLostOnTheWireAreAskedAgain_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("gtin");
    QTest::addColumn<QString>("identifyNum");
    // The locations the reads of the banks set DTR0 to, in order.
    QTest::addColumn<QList<int>>("locationsSet");

    const QString gtin = QStringLiteral("4012345000002");
    const QString serial = QStringLiteral("100002");
    QTest::newRow("none") << QString() << true << gtin << serial << QList<int> {3, 3};
    // After the silent location the read sets the next one again; bank 0's location 0 tells
    // whether location 3 is in the bank, and location 3 is asked again.
    QTest::newRow("first GTIN byte lost") << QStringLiteral("lost") << true << gtin << serial
                                          << QList<int> {3, 4, 0, 3, 3};
    QTest::newRow("first GTIN byte garbled") << QStringLiteral("garbled") << true << gtin
                                             << serial << QList<int> {3, 4, 0, 3, 3};
    // An older unit's bank 0 ends at location 0x0E: the last four bytes of the identification
    // number (where this one is kept) stay silent by right, and are not asked again.
    QTest::newRow("shorter bank 0") << QStringLiteral("short bank") << true << gtin
                                    << QStringLiteral("0") << QList<int> {3, 16, 0, 3};
    // Nothing of the banks comes through: the identity read before stays.
    QTest::newRow("bytes never answered") << QStringLiteral("silent") << false << gtin << serial
                                          << QList<int> {3, 4, 0, 0, 0, 3, 3};

    // Noise at the unit: one forward frame of the read never reaches it. The first READ
    // leaves the unit's DTR0 where it was; a DTR0 or DTR1 that does not arrive leaves the
    // read where an earlier one left the unit. The block is read again where it cannot have
    // come from the locations asked.
    QTest::newRow("first read missed by the unit") << QStringLiteral("read missed") << true
                                                   << gtin << serial << QList<int> {3, 4, 0, 3, 3};
    QTest::newRow("first location missed by the unit")
            << QStringLiteral("location missed") << true << gtin << serial << QList<int> {3, 3, 3};
    QTest::newRow("bank 0 missed by the unit")
            << QStringLiteral("bank 0 missed") << true << gtin << serial << QList<int> {3, 3, 3};
    QTest::newRow("bank 1 missed by the unit")
            << QStringLiteral("bank 1 missed") << true << gtin << serial << QList<int> {3, 3, 3};

    // The versions are kept as the GTIN and number are: a byte lost is asked again.
    QTest::newRow("firmware byte lost") << QStringLiteral("firmware lost") << true << gtin << serial
                                        << QList<int> {3, 10, 0, 9, 3};
    QTest::newRow("DALI version byte lost") << QStringLiteral("DALI version lost") << true << gtin
                                            << serial << QList<int> {3, 23, 0, 22, 3};
    // A unit without bank 1 whose DTR1 still stands at 1 misses the DTR1 of bank 0: none of
    // its reads answers. The block is read again once its DTR1 shows it was not bank 0.
    QTest::newRow("bank 0 missed, a bank the unit lacks asked")
            << QStringLiteral("bank 0 missed, no bank 1") << true << gtin << serial
            << QList<int> {3, 4, 3, 3, 4};
    // A lost byte of the OEM identity is asked again, as bank 0's are.
    QTest::newRow("OEM number byte lost") << QStringLiteral("OEM lost") << true << gtin << serial
                                          << QList<int> {3, 3, 11, 0, 10};
    // Without bank 1 the unit answers none of its reads and its DTR0 stays where the read set
    // it: no OEM identity.
    QTest::newRow("no bank 1") << QStringLiteral("no bank 1") << true << gtin << serial
                               << QList<int> {3, 3, 4};
    // Bank 0's read left the unit's DTR0 beyond bank 1's last location (0x10), and the unit
    // misses both DTR0 frames of bank 1's read: every READ falls beyond the bank. The unit's
    // DTR0 stands neither where the read set it nor one past the block: read again.
    QTest::newRow("bank 1's locations missed by the unit")
            << QStringLiteral("bank 1 locations missed") << true << gtin << serial
            << QList<int> {3, 3, 4, 3};
    // Every answer of bank 1's read lost: the unit's DTR0 shows that it has the bank, and
    // each byte is asked again.
    QTest::newRow("every OEM answer lost")
            << QStringLiteral("OEM silent") << true << gtin << serial
            << QList<int> {3, 3, 4, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
}

void TestDevice102DataLoader::identityBytesLostOnTheWireAreAskedAgain()
{
    QFETCH(QString, fault);
    QFETCH(bool, read);
    QFETCH(QString, gtin);
    QFETCH(QString, identifyNum);
    QFETCH(QList<int>, locationsSet);

    sim::SimBus &bus = m_fixture->bus();
    const QSharedPointer<DeviceData> d = found(LedUnit);
    QVERIFY(d);
    const quint32 readLocation = command(LedUnit, ReadMemoryLocation);
    const int ledGear = 1;
    if (fault == QLatin1String("lost"))
        bus.spoilAnswers(readLocation, 16, sim::SimBus::AnswerNoise::Lost);
    else if (fault == QLatin1String("garbled"))
        bus.spoilAnswers(readLocation, 16, sim::SimBus::AnswerNoise::Garbled);
    else if (fault == QLatin1String("silent"))
        bus.spoilAnswers(readLocation, 16, sim::SimBus::AnswerNoise::Lost, 1000);
    else if (fault == QLatin1String("read missed"))
        bus.spoilForward(readLocation, 16, ledGear);
    else if (fault == QLatin1String("location missed"))
        bus.spoilForward(dtr(0, 3), 16, ledGear);
    else if (fault == QLatin1String("bank 0 missed"))
        bus.spoilForward(dtr(1, 0), 16, ledGear);
    else if (fault == QLatin1String("bank 1 missed"))
        bus.spoilForward(dtr(1, OemBank), 16, ledGear);
    // Bank 0 is read from location 3 on, bank 1 after its 21 reads from location 3 on.
    else if (fault == QLatin1String("firmware lost"))
        bus.spoilAnswers(readLocation, 16, sim::SimBus::AnswerNoise::Lost, 1, 9 - 3);
    else if (fault == QLatin1String("DALI version lost"))
        bus.spoilAnswers(readLocation, 16, sim::SimBus::AnswerNoise::Lost, 1, 22 - 3);
    else if (fault == QLatin1String("OEM lost"))
        bus.spoilAnswers(readLocation, 16, sim::SimBus::AnswerNoise::Lost, 1, 21 + 10 - 3);
    else if (fault == QLatin1String("OEM silent"))
        bus.spoilAnswers(readLocation, 16, sim::SimBus::AnswerNoise::Lost, 14, 21);
    else if (fault == QLatin1String("bank 1 locations missed"))
        bus.spoilForwardMatching(dtr(0, 0), 0xFF00, 16, ledGear, 2, 1);
    else if (fault == QLatin1String("no bank 1"))
        gear(LedUnit)->removeBank(OemBank);
    if (fault == QLatin1String("bank 0 missed, no bank 1")) {
        gear(LedUnit)->removeBank(OemBank);
        bus.forward(dtr(1, OemBank), 16);
        bus.spoilForward(dtr(1, 0), 16, ledGear);
    }
    if (fault == QLatin1String("short bank")) {
        constexpr int ShortBankLast = 0x0E;
        sim::MemoryBank bank0 = gear(LedUnit)->bank(0);
        bank0.data.truncate(ShortBankLast + 1);
        bank0.data[0] = char(ShortBankLast);
        gear(LedUnit)->setBank(0, bank0);
    }
    bus.clearLog();

    QCOMPARE(runLoad(*m_fixture, d, QueryDeviceTypes), read);
    QCOMPARE(d->value(QLatin1String(ParamKey::Gtin)).toString(), gtin);
    QCOMPARE(d->value(QLatin1String(ParamKey::IdentifyNum)).toString(), identifyNum);
    // The versions the unit holds (none of its bank 0 ends before them), also where the
    // read failed: the earlier read's stay.
    if (fault != QLatin1String("short bank")) {
        const QString firmware = QStringLiteral("%1.%2").arg(bankNumber(*gear(LedUnit), 0, 9, 1))
                                         .arg(bankNumber(*gear(LedUnit), 0, 10, 1));
        const QString hardware = QStringLiteral("%1.%2").arg(bankNumber(*gear(LedUnit), 0, 19, 1))
                                         .arg(bankNumber(*gear(LedUnit), 0, 20, 1));
        const quint64 version = bankNumber(*gear(LedUnit), 0, 22, 1);
        QCOMPARE(d->value(QLatin1String(ParamKey::FirmwareVer)).toString(), firmware);
        QCOMPARE(d->value(QLatin1String(ParamKey::HardwareVer)).toString(), hardware);
        QCOMPARE(d->value(QLatin1String(ParamKey::DaliVer)).toString(),
                 QStringLiteral("%1.%2").arg((version >> 2) & 0x0F).arg(version & 0x03));
    }
    if (read && !gear(LedUnit)->hasBank(OemBank)) {
        COMPARE_KEYS(*d, {{ParamKey::OemGtin, QVariant()}, {ParamKey::OemIdentifyNum, QVariant()}});
    } else if (read) {
        QCOMPARE(d->value(QLatin1String(ParamKey::OemGtin)).toString(),
                 QString::number(bankNumber(*gear(LedUnit), OemBank, 3, 6)));
        QCOMPARE(d->value(QLatin1String(ParamKey::OemIdentifyNum)).toString(),
                 QString::number(bankNumber(*gear(LedUnit), OemBank, 9, 8)));
    }
    QList<int> set;
    for (const quint16 frame : frames(bus)) {
        if ((frame >> 8) == Dtr0)
            set.append(frame & 0xFF);
    }
    QCOMPARE(set, locationsSet);
}

void TestDevice102DataLoader::basicReadMatchesTheUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::newRow("colour temperature unit") << int(TcUnit);
    QTest::newRow("LED unit") << int(LedUnit);
}

void TestDevice102DataLoader::basicReadMatchesTheUnit()
{
    QFETCH(int, unit);
    commission(*gear(quint8(unit)));
    const QSharedPointer<DeviceData> d = found(quint8(unit));
    QVERIFY(d);
    QVERIFY(runLoad(*m_fixture, d, BasicParameters));

    QVariantHash expected = basicKeysOf(*gear(quint8(unit)));
    expected.insert(ParamKey::DeviceStatus,
                    uint(sendCommand(*m_fixture->port(), QStringLiteral("QUERY STATUS"), unit)));
    COMPARE_KEYS(*d, expected);
    if (unit == TcUnit) {
        QCOMPARE(d->value(ParamKey::sceneColorValueKey(2)), QVariant(QVariantList {32, 200u}));
        QCOMPARE(d->value(ParamKey::sceneColorValueKey(3)), QVariant(QVariantList {255}));
    } else {
        QVERIFY(!d->contains(ParamKey::sceneColorValueKey(2)));
    }
    // The basic page never reaches a device-type loader.
    QVERIFY(!d->contains(QLatin1String(ParamKey::FastFadeTime)));
    QVERIFY(!d->contains(QLatin1String(ParamKey::GearFeaturesStatus)));
}

void TestDevice102DataLoader::fullReadStoresLampFailureAsAFlag_data()
{
    QTest::addColumn<bool>("lampFailure");
    QTest::newRow("no failure") << false;
    QTest::newRow("failure") << true;
}

void TestDevice102DataLoader::fullReadStoresLampFailureAsAFlag()
{
    QFETCH(bool, lampFailure);
    gear(LedUnit)->editVariables(
            [=](sim::ControlGear::Variables &v) { v.lampFailure = lampFailure; });
    const QSharedPointer<DeviceData> d = found(LedUnit);
    QVERIFY(d);
    QVERIFY(runLoad(*m_fixture, d, AllParameters));
    QCOMPARE(d->value(QLatin1String(ParamKey::LampFailure)), QVariant(lampFailure ? 1 : 0));
    QVERIFY(d->contains(QLatin1String(ParamKey::FastFadeTime))); // the LED loader ran
}

void TestDevice102DataLoader::unansweredQueries_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<quint16>("silent");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("invalidKey");
    QTest::addColumn<QString>("storedKey"); // refreshed before the silent query

    QTest::newRow("extended fade time, basic read")
            << int(BasicParameters) << code(QueryExtendedFadeTime) << true
            << QString(ParamKey::ExtendFadeTime) << ParamKey::sceneLevelKey(15);
    QTest::newRow("extended fade time, full read")
            << int(AllParameters) << code(QueryExtendedFadeTime) << true
            << QString(ParamKey::ExtendFadeTime) << ParamKey::sceneLevelKey(15);
    QTest::newRow("status ends the read")
            << int(BasicParameters) << code(QueryStatus) << false << QString(ParamKey::DeviceStatus)
            << QString(ParamKey::Group8To15);
    QTest::newRow("groups at the identity read")
            << int(QueryDeviceTypes) << code(QueryGroups0To7) << true
            << QString(ParamKey::Group0To7) << QString(ParamKey::Group8To15);
}

void TestDevice102DataLoader::unansweredQueries()
{
    QFETCH(int, level);
    QFETCH(quint16, silent);
    QFETCH(bool, result);
    QFETCH(QString, invalidKey);
    QFETCH(QString, storedKey);
    commission(*gear(LedUnit));
    const QSharedPointer<DeviceData> d = found(LedUnit);
    QVERIFY(d);
    d->setValue(storedKey, 77u);
    gear(LedUnit)->editSettings(
            [=](sim::ControlGear::Settings &s) { s.silentCodes.insert(silent); });

    QCOMPARE(runLoad(*m_fixture, d, level), result);
    QVERIFY(d->contains(invalidKey));
    QVERIFY(!d->value(invalidKey).isValid());
    QVERIFY(d->value(storedKey) != QVariant(77u));

    // The save that follows leaves what was never read as the unit has it.
    const sim::ControlGear::Variables before = gear(LedUnit)->variables();
    QVERIFY(runSave(*m_fixture, d, BasicParameters));
    const sim::ControlGear::Variables after = gear(LedUnit)->variables();
    QCOMPARE(after.groups, before.groups);
    QCOMPARE(after.extendedFadeTimeBase, before.extendedFadeTimeBase);
    QCOMPARE(after.extendedFadeTimeMultiplier, before.extendedFadeTimeMultiplier);
    QCOMPARE(after.maxLevel, before.maxLevel);
}

void TestDevice102DataLoader::saveWritesTheBasicSettings()
{
    const QSharedPointer<DeviceData> d = found(TcUnit);
    QVERIFY(d);
    QVERIFY(runLoad(*m_fixture, d, BasicParameters));
    d->setParams({
            {ParamKey::FadeTimeRate, 0x47},
            {ParamKey::ExtendFadeTime, 0x13},
            {ParamKey::Group0To7, 5},
            {ParamKey::Group8To15, 0x80},
            {ParamKey::MaxLevel, 240},
            {ParamKey::MinLevel, 20},
            {ParamKey::PoweronLevel, 229},
            {ParamKey::PoweronColourValue, QVariantList {32, 182}},
            {ParamKey::SystemFailureLevel, 254},
            {ParamKey::SystemFailureColourValue, QVariantList {255}},
            {ParamKey::sceneLevelKey(3), 100},
            {ParamKey::sceneColorValueKey(3), QVariantList {32.0, 250.0}}, // from a file
            {ParamKey::sceneLevelKey(4), 255},                             // MASK: out of the scene
    });
    QVERIFY(runSave(*m_fixture, d, BasicParameters));

    const sim::ControlGear::Variables v = gear(TcUnit)->variables();
    QCOMPARE(int(v.fadeTime), 4);
    QCOMPARE(int(v.fadeRate), 7);
    QCOMPARE(int(v.extendedFadeTimeMultiplier), 1);
    QCOMPARE(int(v.extendedFadeTimeBase), 3);
    QCOMPARE(int(v.groups), 0x8005);
    QCOMPARE(int(v.maxLevel), 240);
    QCOMPARE(int(v.minLevel), 20);
    QCOMPARE(int(v.powerOnLevel), 229);
    QVERIFY(v.powerOnColour == sim::GearColour::colourTemperature(182));
    QCOMPARE(int(v.systemFailureLevel), 254);
    QVERIFY(v.systemFailureColour.isMask());
    QCOMPARE(int(v.sceneLevels[3]), 100);
    QVERIFY(v.sceneColours[3] == sim::GearColour::colourTemperature(250));
    QCOMPARE(int(v.sceneLevels[4]), 255);

    // Reading back gives what was written.
    const QSharedPointer<DeviceData> again = found(TcUnit);
    QVERIFY(runLoad(*m_fixture, again, BasicParameters));
    COMPARE_KEYS(*again, basicKeysOf(*gear(TcUnit)));
    QCOMPARE(again->value(QLatin1String(ParamKey::PoweronColourValue)),
             QVariant(QVariantList {32, 182u}));
}

void TestDevice102DataLoader::saveSkipsValuesNeverRead()
{
    // After a search only the identity is known: a save must not turn the unknown levels,
    // limits and scenes into zeros.
    commission(*gear(TcUnit));
    const sim::ControlGear::Variables before = gear(TcUnit)->variables();
    const QSharedPointer<DeviceData> d = found(TcUnit);
    QVERIFY(d);
    m_fixture->bus().clearLog();
    QVERIFY(runSave(*m_fixture, d, AllParameters));

    const sim::ControlGear::Variables after = gear(TcUnit)->variables();
    QCOMPARE(after.maxLevel, before.maxLevel);
    QCOMPARE(after.minLevel, before.minLevel);
    QCOMPARE(after.powerOnLevel, before.powerOnLevel);
    QCOMPARE(after.sceneLevels, before.sceneLevels);
    QCOMPARE(after.groups, before.groups);
    QCOMPARE(after.tcCoolest, before.tcCoolest);
    const QList<quint16> sent = frames(m_fixture->bus());
    QVERIFY(!sent.contains(command(TcUnit, SetMaxLevel)));
    QVERIFY(!sent.contains(command(TcUnit, SetFadeTime)));
}

void TestDevice102DataLoader::saveNeverSendsAValueCutToAByte_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("beyond a byte") << QVariant(300);
    QTest::newRow("negative") << QVariant(-5);
    QTest::newRow("not whole") << QVariant(22.5);
    QTest::newRow("text") << QVariant(QStringLiteral("abc"));
}

// A value no byte holds stays off the bus: the unit keeps its own, and the values beside it
// still go.
void TestDevice102DataLoader::saveNeverSendsAValueCutToAByte()
{
    QFETCH(QVariant, value);
    commission(*gear(TcUnit));
    const sim::ControlGear::Variables before = gear(TcUnit)->variables();
    const QSharedPointer<DeviceData> d = found(TcUnit);
    QVERIFY(d);
    d->setParams({{QStringLiteral("maxLevel"), value},
                  {QStringLiteral("minLevel"), value},
                  {QStringLiteral("poweronLevel"), value},
                  {QStringLiteral("fadeTime&Rate"), value},
                  {QStringLiteral("scene.3.level"), value},
                  {QStringLiteral("systemFailureLevel"), 100}});
    QVERIFY(runSave(*m_fixture, d, BasicParameters));

    const sim::ControlGear::Variables after = gear(TcUnit)->variables();
    QCOMPARE(after.maxLevel, before.maxLevel);
    QCOMPARE(after.minLevel, before.minLevel);
    QCOMPARE(after.powerOnLevel, before.powerOnLevel);
    QCOMPARE(after.fadeTime, before.fadeTime);
    QCOMPARE(after.fadeRate, before.fadeRate);
    QCOMPARE(after.sceneLevels, before.sceneLevels);
    QCOMPARE(after.systemFailureLevel, quint8(100));
}

void TestDevice102DataLoader::limitsMovePastEachOther_data()
{
    QTest::addColumn<int>("fromMin");
    QTest::addColumn<int>("fromMax");
    QTest::addColumn<int>("toMin");
    QTest::addColumn<int>("toMax");
    QTest::newRow("both down, past the minimum") << 100 << 254 << 50 << 80;
    QTest::newRow("both up, past the maximum") << 50 << 80 << 100 << 254;
    QTest::newRow("narrower") << 10 << 254 << 20 << 200;
}

void TestDevice102DataLoader::limitsMovePastEachOther()
{
    QFETCH(int, fromMin);
    QFETCH(int, fromMax);
    QFETCH(int, toMin);
    QFETCH(int, toMax);
    gear(LedUnit)->editVariables([=](sim::ControlGear::Variables &v) {
        v.minLevel = quint8(fromMin);
        v.maxLevel = quint8(fromMax);
    });
    const QSharedPointer<DeviceData> d = device(LedUnit);
    d->setParams({{ParamKey::MinLevel, toMin}, {ParamKey::MaxLevel, toMax}});
    QVERIFY(runSave(*m_fixture, d, BasicParameters));
    QCOMPARE(int(gear(LedUnit)->variables().minLevel), toMin);
    QCOMPARE(int(gear(LedUnit)->variables().maxLevel), toMax);
}

void TestDevice102DataLoader::oemIdentityIsWrittenToBank1_data()
{
    QTest::addColumn<QVariantHash>("stored");
    QTest::addColumn<QByteArray>("locations3To16");
    QTest::addColumn<int>("writes");

    const QByteArray mask(14, char(0xFF));
    QTest::newRow("GTIN and identification number")
            << QVariantHash {{ParamKey::OemGtin, QStringLiteral("4098765000017")},
                             {ParamKey::OemIdentifyNum, QStringLiteral("18446744073709551614")}}
            << QByteArray::fromHex("03ba516e8d51"
                                   "fffffffffffffffe")
            << 14;
    QTest::newRow("identification number alone")
            << QVariantHash {{ParamKey::OemIdentifyNum, 258}}
            << mask.left(6) + QByteArray::fromHex("0000000000000102") << 8;
    QTest::newRow("GTIN of all ones")
            << QVariantHash {{ParamKey::OemGtin, QStringLiteral("281474976710655")}} << mask << 6;
}

void TestDevice102DataLoader::oemIdentityIsWrittenToBank1()
{
    QFETCH(QVariantHash, stored);
    QFETCH(QByteArray, locations3To16);
    QFETCH(int, writes);
    const QSharedPointer<DeviceData> d = device(LedUnit);
    storeTyped(*d, stored);
    // Only at the level of all parameters.
    QVERIFY(runSave(*m_fixture, d, BasicParameters));
    QVERIFY(!frames(m_fixture->bus()).contains(command(LedUnit, EnableWriteMemory)));
    m_fixture->bus().clearLog();

    QVERIFY(runSave(*m_fixture, d, AllParameters));

    const sim::MemoryBank bank = gear(LedUnit)->bank(OemBank);
    QCOMPARE(bank.data.mid(3, 14), locations3To16);
    QCOMPARE(int(bank.at(Bank::LockByte)), int(Bank::Locked));
    const QList<quint16> sent = frames(m_fixture->bus());
    int dataWrites = 0;
    for (quint16 frame : sent) {
        if (quint8(frame >> 8) == WriteMemoryLocation)
            ++dataWrites;
    }
    QCOMPARE(dataWrites, writes + 2); // with the unlock and the lock

    // Confirmed by the unit, the numbers are its own: the next save leaves them.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        QVERIFY2(!d->isTyped(it.key()), qPrintable(it.key()));
    m_fixture->bus().clearLog();
    QVERIFY(runSave(*m_fixture, d, AllParameters));
    QVERIFY(!frames(m_fixture->bus()).contains(command(LedUnit, EnableWriteMemory)));
}

void TestDevice102DataLoader::oemIdentityWithoutATypedNumberIsNotWritten_data()
{
    QTest::addColumn<QVariantHash>("stored");
    QTest::addColumn<bool>("typed"); // else stored as a read or a file stores it
    QTest::addColumn<QByteArray>("locations3To16");

    const QByteArray mask(14, char(0xFF));
    QTest::newRow("emptied GTIN") << QVariantHash {{ParamKey::OemGtin, QString()}} << true
                                  << mask;
    QTest::newRow("GTIN beyond six bytes")
            << QVariantHash {{ParamKey::OemGtin, QStringLiteral("281474976710656")}} << true
            << mask;
    QTest::newRow("identification number with a letter")
            << QVariantHash {{ParamKey::OemGtin, QStringLiteral("4711")},
                             {ParamKey::OemIdentifyNum, QStringLiteral("12a4")}}
            << true << QByteArray::fromHex("000000001267") + mask.left(8);
    QTest::newRow("numbers read or loaded")
            << QVariantHash {{ParamKey::OemGtin, QStringLiteral("4711")},
                             {ParamKey::OemIdentifyNum, QStringLiteral("000000000")}}
            << false << mask;
}

// Text that is no number must not turn into 0 in the unit, and a number nobody typed for
// the unit must not go to it at all.
void TestDevice102DataLoader::oemIdentityWithoutATypedNumberIsNotWritten()
{
    QFETCH(QVariantHash, stored);
    QFETCH(bool, typed);
    QFETCH(QByteArray, locations3To16);
    const QSharedPointer<DeviceData> d = device(LedUnit);
    if (typed)
        storeTyped(*d, stored);
    else
        d->setParams(stored);
    QVERIFY(runSave(*m_fixture, d, AllParameters));

    const sim::MemoryBank bank = gear(LedUnit)->bank(OemBank);
    QCOMPARE(bank.data.mid(3, 14), locations3To16);
    QCOMPARE(int(bank.at(Bank::LockByte)), int(Bank::Locked));
}

void TestDevice102DataLoader::oemFailureLeavesTheDeviceTypesWritten_data()
{
    QTest::addColumn<bool>("hasBank1");
    QTest::addColumn<bool>("saved");

    // The unlock goes unanswered: the unit took no number, which the save reports.
    QTest::newRow("unit without bank 1") << false << false;
    QTest::newRow("unit refusing a byte") << true << false;
}

void TestDevice102DataLoader::oemFailureLeavesTheDeviceTypesWritten()
{
    QFETCH(bool, hasBank1);
    QFETCH(bool, saved);
    if (hasBank1) {
        sim::MemoryBank bank = gear(LedUnit)->bank(OemBank);
        bank.writable.clearBit(5);
        gear(LedUnit)->setBank(OemBank, bank);
    } else {
        gear(LedUnit)->removeBank(OemBank);
    }
    const QSharedPointer<DeviceData> d = found(LedUnit);
    QVERIFY(d);
    // "000000000" typed into both OEM fields.
    d->setParams({{ParamKey::MaxLevel, 200}, {ParamKey::FastFadeTime, 10}});
    storeTyped(*d,
               {{ParamKey::OemGtin, QStringLiteral("000000000")},
                {ParamKey::OemIdentifyNum, QStringLiteral("000000000")}});

    QCOMPARE(runSave(*m_fixture, d, AllParameters), saved);
    QCOMPARE(int(gear(LedUnit)->variables().maxLevel), 200);
    QCOMPARE(int(gear(LedUnit)->variables().fastFadeTime), 10);
    // Not confirmed: the numbers stay to be written.
    QVERIFY(d->isTyped(QLatin1String(ParamKey::OemIdentifyNum)));
    if (hasBank1) {
        const sim::MemoryBank after = gear(LedUnit)->bank(OemBank);
        QCOMPARE(after.data.mid(3, 3), QByteArray::fromHex("0000ff"));
        QCOMPARE(int(after.at(Bank::LockByte)), int(Bank::Locked)); // not left open
    }
}

void TestDevice102DataLoader::oemIdentityGoesToOneUnitAndItsCleanAnswer_data()
{
    QTest::addColumn<bool>("toGroup");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("written");

    // One unit addressed gives one clean answer: a garbled one is no confirmation.
    QTest::newRow("to the unit's short address") << false << false << false;
    // An OEM identity names one unit: a save to a group leaves it out, whatever is typed.
    QTest::newRow("to its group") << true << true << false;
}

void TestDevice102DataLoader::oemIdentityGoesToOneUnitAndItsCleanAnswer()
{
    QFETCH(bool, toGroup);
    QFETCH(bool, saved);
    QFETCH(bool, written);
    constexpr int Group = 4;
    sim::ControlGear *led = gear(LedUnit);
    sim::ControlGear::Settings settings = led->settings();
    settings.collisionCodes.insert(quint16(WriteMemoryLocation << 8));
    led->setSettings(settings);
    led->editVariables([](sim::ControlGear::Variables &v) { v.groups = 1u << Group; });
    const QByteArray before = led->bank(OemBank).data;
    const QSharedPointer<DeviceData> d = device(LedUnit);
    d->setTypedValue(QLatin1String(ParamKey::OemGtin), QStringLiteral("4711"));

    MasterRecorder recorder(m_fixture->master.data());
    m_fixture->master->setOperationLevel(AllParameters);
    if (toGroup)
        m_fixture->master->save(d, DALI_Instruction::GroupAddress, Group);
    else
        m_fixture->master->save(d, DALI_Instruction::ShortAddress, -1);
    QVERIFY(recorder.waitForJobEnds());
    QVERIFY(m_fixture->waitIdle());

    QCOMPARE(recorder.errors().isEmpty(), saved);
    const sim::MemoryBank after = led->bank(OemBank);
    QCOMPARE(after.data.mid(3, 6).toHex(),
             (written ? QByteArray::fromHex("000000001267") : before.mid(3, 6)).toHex());
    QCOMPARE(int(after.at(Bank::LockByte)), int(Bank::Locked));
    QVERIFY(!led->writeEnabled());
}

// A sender in another thread asking the same unit for its actual level would put the
// actual colour into the report values: it must not land between a scene's level query
// and the reading of that scene's colour.
void TestDevice102DataLoader::levelAndItsColourStayTogether()
{
    gear(TcUnit)->editVariables([](sim::ControlGear::Variables &v) {
        v.colour = sim::GearColour::colourTemperature(333);
        for (int scene = 0; scene < 16; ++scene) {
            v.sceneLevels[std::size_t(scene)] = quint8(100 + scene);
            v.sceneColours[std::size_t(scene)]
                    = sim::GearColour::colourTemperature(quint16(160 + scene));
        }
    });
    const QSharedPointer<DeviceData> d = found(TcUnit);
    QVERIFY(d);
    const int queryActual = DALI_Instruction::encode102(QStringLiteral("QUERY ACTUAL LEVEL"),
                                                        DALI_Instruction::ShortAddress, TcUnit, 0);
    FrameHammer hammer(m_fixture->port(), queryActual);
    for (int round = 0; round < 5; ++round) {
        QVERIFY(runLoad(*m_fixture, d, BasicParameters));
        COMPARE_KEYS(*d, basicKeysOf(*gear(TcUnit)));
    }
    hammer.stop();
    QVERIFY(hammer.sent() > 0);
}

QTEST_GUILESS_MAIN(TestDevice102DataLoader)
#include "tst_device102dataloader.moc"
