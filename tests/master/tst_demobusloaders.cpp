// Every loader together on the mixed demo installation, through the real port and master:
// each unit loaded at the level of all parameters and compared with its own state, one
// value of every part changed and saved, and everything loaded again and compared.

#include "gearbanks.h"
#include "helper_loaderframes.h"

#include "data/paramkeys.h"
#include "sim/buspresets.h"
#include "sim/meteredbus.h"

#include <QtTest>

#include <atomic>

using namespace loadertest;

namespace {

// Short addresses of the demo installation's four units; Units gives the order in which they are
// loaded, saved and loaded again.
constexpr quint8 LedUnit = 0;
constexpr quint8 TcUnit = 1;
constexpr quint8 LuminaireUnit = 2; // LED with parts 250 to 253
constexpr quint8 PlainUnit = 3;
const QList<quint8> Units {LedUnit, TcUnit, LuminaireUnit, PlainUnit};

// A number in a unit's memory bank: the key, the bank, the first location and the width.
struct BankNumber
{
    // Parameter key under which the loaders store the number.
    const char *key;
    int bank;
    int location;
    // Number of bytes the value spans, counting up from location.
    int width;
};
// Every numeric bank value that a load of all parameters stores for a device type 49 unit, with
// where it sits; keysOf reads each one straight from the simulated unit to build the expected
// value.
QList<BankNumber> bankNumbers()
{
    QList<BankNumber> rows {
            {ParamKey::BusPowerMinCurrent, 201, 4, 1},
            {ParamKey::BusPowerMaxCurrent, 201, 5, 1},
            {ParamKey::LampManufactureYY, 1, 19, 1},
            {ParamKey::LampManufactureWW, 1, 20, 1},
            {ParamKey::NomialInputPower, 1, 21, 2},
            {ParamKey::MinLevelPower, 1, 23, 2},
            {ParamKey::MinNomialAC, 1, 25, 2},
            {ParamKey::MaxNomialAC, 1, 27, 2},
            {ParamKey::NomialLightOut, 1, 29, 3},
            {ParamKey::Cri, 1, 32, 1},
            {ParamKey::Cct, 1, 33, 2},
            {ParamKey::LightDistributionType, 1, 35, 1},
            {ParamKey::GearOperatingTime, 205, 4, 4},
            {ParamKey::GearStartCnt, 205, 8, 3},
            {ParamKey::ExtSupplyVoltage, 205, 11, 2},
            {ParamKey::ExtSupplyFreq, 205, 13, 1},
            {ParamKey::PowerFactor, 205, 14, 1},
            {ParamKey::GearTemperature, 205, 27, 1},
            {ParamKey::OutputCurrentPercent, 205, 28, 1},
            {ParamKey::LampStartCntResettable, 206, 4, 3},
            {ParamKey::LampStartCnt, 206, 7, 3},
            {ParamKey::LampOnTimeResettable, 206, 10, 4},
            {ParamKey::LampOnTime, 206, 14, 4},
            {ParamKey::LampVoltage, 206, 18, 2},
            {ParamKey::LampCurrent, 206, 20, 2},
            {ParamKey::LampTemperature, 206, 32, 1},
            {ParamKey::LampLife, 207, 4, 1},
            {ParamKey::LampInternalTemperature, 207, 5, 1},
            {ParamKey::LampRatedStartCnt, 207, 6, 2},
    };
    // The failure flags and their counters of banks 205 and 206, in pairs.
    const char *gearFlags[] = {ParamKey::OverallFailureCondition, ParamKey::ExtSupplyUnderVoltage,
                               ParamKey::ExtSupplyOverVoltage,    ParamKey::OutputPowerLimition,
                               ParamKey::ThermalDerating,         ParamKey::ThernalShutdown};
    const char *lampFlags[] = {ParamKey::LampOverFailureCondition, ParamKey::LampShortCircuit,
                               ParamKey::LampOpenCircuit, ParamKey::LampThermalDerating,
                               ParamKey::LampThermalShutdown};
    // The bank 205 flags sit at every other location from 15, so i = 5 gives 25, the last before
    // GearTemperature at 27. Only the flag of each pair gets a row; the counter byte beside it
    // gets none.
    for (int i = 0; i < 6; ++i)
        rows.append({gearFlags[i], 205, 15 + 2 * i, 1});
    // The bank 206 flags likewise run 22, 24, up to 30, between LampCurrent at 20 and
    // LampTemperature at 32.
    for (int i = 0; i < 5; ++i)
        rows.append({lampFlags[i], 206, 22 + 2 * i, 1});
    const char *energy[][4] = {
            {ParamKey::ActiveEnergyScale, ParamKey::ActiveEnergy, ParamKey::ActivePowerScale,
             ParamKey::ActivePower},
            {ParamKey::ApparentEnergyScale, ParamKey::ApparentEnergy, ParamKey::ApparentPowerScale,
             ParamKey::ApparentPower},
            {ParamKey::LoadEnergyScale, ParamKey::LoadEnergy, ParamKey::LoadPowerScale,
             ParamKey::LoadPower},
    };
    // Row i goes to bank 202 + i, so the active, apparent and load values come from banks 202, 203
    // and 204. All three share one layout: scale at 4, a 6-byte energy at 5 to 10, power scale at
    // 11 and a 4-byte power at 12 to 15.
    for (int i = 0; i < 3; ++i) {
        rows.append({energy[i][0], 202 + i, 4, 1});
        rows.append({energy[i][1], 202 + i, 5, 6});
        rows.append({energy[i][2], 202 + i, 11, 1});
        rows.append({energy[i][3], 202 + i, 12, 4});
    }
    return rows;
}

// Reads the text of bank 1, cut at the first NUL byte or kept at the full width when there is
// none; a location past the bank's end gives an empty string.
QString bankText(const sim::ControlGear &gear, int location, int width)
{
    const QByteArray bytes = gear.bank(1).data.mid(location, width);
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// What a load of all parameters must have stored, from the unit's own state.
QVariantHash keysOf(const sim::ControlGear &gear)
{
    const sim::ControlGear::Settings s = gear.settings();
    const sim::ControlGear::Variables v = gear.variables();
    // Starts from the basic read's keys and adds one block for each device type the unit reports,
    // so a unit with none of types 6, 8 and 49 expects only the basic keys and its device types.
    QVariantHash keys = basicKeysOf(gear);
    keys.remove(ParamKey::MinPhyLevel); // read by the basic read only
    QVariantList types;
    // Device types are expected as a list of unsigned numbers, in the unit's own order.
    for (quint8 type : s.deviceTypes)
        types << uint(type);
    keys.insert(ParamKey::DeviceTypes, types);

    if (s.deviceTypes.contains(6)) {
        keys.insert(ParamKey::FailureStatus, uint(s.dt6FailureStatus));
        keys.insert(ParamKey::Dt6DeviceFeatures, uint(s.dt6Features));
        keys.insert(ParamKey::FastFadeTime, uint(v.fastFadeTime));
        keys.insert(ParamKey::MinFastFadeTime, uint(s.dt6MinFastFadeTime));
        keys.insert(ParamKey::DimmingCurve, uint(v.dimmingCurve));
    }
    if (s.deviceTypes.contains(8)) {
        keys.insert(ParamKey::ColourTypeFeatures, uint(s.colourTypeFeatures));
        keys.insert(ParamKey::GearFeaturesStatus, uint(v.gearFeaturesStatus));
        keys.insert(ParamKey::ColourStatus, 0x20u); // colour temperature active
        keys.insert(ParamKey::ColourTcCoolest, uint(v.tcCoolest));
        keys.insert(ParamKey::ColourTcWarmest, uint(v.tcWarmest));
        keys.insert(ParamKey::ColourTcPhyCoolest, uint(v.tcPhysicalCoolest));
        keys.insert(ParamKey::ColourTcPhyWarmest, uint(v.tcPhysicalWarmest));
    }
    // Only type 49 units expect the memory-bank keys; each value is taken from the unit's banks,
    // so the comparison checks how the loader decodes them.
    if (s.deviceTypes.contains(49)) {
        for (const BankNumber &n : bankNumbers())
            keys.insert(n.key, bankNumber(gear, n.bank, n.location, n.width));
        // Bus power status is expected as a flag: any nonzero byte at bank 201, location 6,
        // expects true.
        keys.insert(ParamKey::BusPowerStatus, bankNumber(gear, 201, 6, 1) != 0);
        keys.insert(ParamKey::LuminaireColor, bankText(gear, 36, 24));
        keys.insert(ParamKey::LuminaireIdentificatiion, bankText(gear, 60, 60));
        // AutoFlush is expected to be false whatever the banks hold.
        keys.insert(ParamKey::AutoFlush, false);
        // Both OEM numbers are expected as decimal text of a bank number: six bytes from location
        // 3 for the GTIN, and eight from location 9 for the identification number.
        keys.insert(ParamKey::OemGtin, QString::number(bankNumber(gear, 1, 3, 6)));
        keys.insert(ParamKey::OemIdentifyNum, QString::number(bankNumber(gear, 1, 9, 8)));
    }
    return keys;
}

} // namespace

class TestDemoBusLoaders : public QObject
{
    Q_OBJECT

private slots:
    void loadChangeSaveLoad();
    void writeAllKeepsTheRunningCounters_data();
    void writeAllKeepsTheRunningCounters();
};

void TestDemoBusLoaders::loadChangeSaveLoad()
{
    SimMasterFixture fixture(sim::BusPresets::demoBus());
    // The luminaire's meters keep still, so its measurements can be compared.
    auto *metered = dynamic_cast<sim::MeteredBus *>(&fixture.bus());
    QVERIFY(metered);
    // With the clock held at zero, the metered values the load reads equal those keysOf reads
    // afterwards, however long the test takes between them.
    metered->setClock([] { return qint64(0); });
    QVERIFY(fixture.connect());

    QHash<quint8, QSharedPointer<DeviceData>> devices;
    for (quint8 unit : Units) {
        devices[unit] = fixture.master->createDevice(DeviceData::Class102, unit);
        // Device types are read first and all parameters second, each as its own job that is
        // waited for before the next one starts.
        QVERIFY(runLoad(fixture, devices[unit], QueryDeviceTypes));
        QVERIFY(runLoad(fixture, devices[unit], AllParameters));
        const sim::ControlGear &gear = *fixture.bus().gearAtShortAddress(unit);
        // COMPARE_KEYS lists every key that is missing or differs, so a failing unit shows all of
        // its wrong keys at once.
        COMPARE_KEYS(*devices[unit], keysOf(gear));
    }
    // The demo luminaire shows what its maker programmed and what it has measured.
    const QSharedPointer<DeviceData> luminaire = devices[LuminaireUnit];
    // The exact values the demo preset gives the luminaire are checked here, so that a bank read
    // as zeros on both sides cannot pass the comparison with keysOf.
    QCOMPARE(luminaire->value(QLatin1String(ParamKey::OemGtin)),
             QVariant(QStringLiteral("4098765000017")));
    QCOMPARE(luminaire->value(QLatin1String(ParamKey::ActivePower)), QVariant(360ull));
    QCOMPARE(luminaire->value(QLatin1String(ParamKey::ActiveEnergyScale)), QVariant(0xFD));

    // One value of every part that can be written.
    devices[PlainUnit]->setValue(QLatin1String(ParamKey::MaxLevel), 200);
    devices[LedUnit]->setValue(QLatin1String(ParamKey::FastFadeTime), 10);
    devices[TcUnit]->setValue(QLatin1String(ParamKey::ColourTcWarmest), 300);
    luminaire->setValue(QLatin1String(ParamKey::BusPowerStatus), false);
    luminaire->setValue(QLatin1String(ParamKey::LuminaireColor), QStringLiteral("silver"));
    luminaire->setValue(QLatin1String(ParamKey::LampLife), 60);
    // Each unit is saved at all parameters, with its address as the failure message. The plain
    // unit's change goes through the basic part, the LED's through device type 6, the TC unit's
    // through device type 8, and the luminaire's through banks 201, 1 and 207.
    for (quint8 unit : Units)
        QVERIFY2(runSave(fixture, devices[unit], AllParameters), qPrintable(QString::number(unit)));

    // The saves are checked on the simulated units themselves, so a loader that writes and reads
    // back wrongly in the same way cannot pass.
    QCOMPARE(int(fixture.bus().gearAtShortAddress(PlainUnit)->variables().maxLevel), 200);
    QCOMPARE(int(fixture.bus().gearAtShortAddress(LedUnit)->variables().fastFadeTime), 10);
    QCOMPARE(int(fixture.bus().gearAtShortAddress(TcUnit)->variables().tcWarmest), 300);
    const sim::ControlGear &luminaireGear = *fixture.bus().gearAtShortAddress(LuminaireUnit);
    // A bus power status of false is written as a zero byte at bank 201, location 6.
    QCOMPARE(bankNumber(luminaireGear, 201, 6, 1), 0ull);
    QCOMPARE(bankText(luminaireGear, 36, 24), QStringLiteral("silver"));
    QCOMPARE(bankNumber(luminaireGear, 207, 4, 1), 60ull);

    for (quint8 unit : Units) {
        // A fresh DeviceData keeps values from the first load from standing in for values the
        // second load missed.
        const QSharedPointer<DeviceData> again
                = QSharedPointer<DeviceData>::create(DeviceData::Class102, unit);
        QVERIFY(runLoad(fixture, again, QueryDeviceTypes));
        QVERIFY(runLoad(fixture, again, AllParameters));
        const sim::ControlGear &gear = *fixture.bus().gearAtShortAddress(unit);
        COMPARE_KEYS(*again, keysOf(gear));
    }
    // After every job has ended, no unit is left in quiescent mode.
    QVERIFY(!fixture.bus().quiescent());
}

void TestDemoBusLoaders::writeAllKeepsTheRunningCounters_data()
{
    // What the user puts on the diagnostics page (nothing for an invalid value), and the
    // resettable lamp starts and on-time seconds the unit holds after each save.
    QTest::addColumn<QVariant>("startsEdit");
    QTest::addColumn<QVariant>("onTimeEdit");
    QTest::addColumn<quint64>("starts");
    QTest::addColumn<quint64>("onTime");

    // The unit starts with 120 starts and 720000 s; its lamp stays on for an hour.
    QTest::newRow("untouched") << QVariant() << QVariant() << 120ull << 723600ull;
    // An edit is written in place of the running value: 0 s of on-time or 5 starts, while the
    // counter that was not edited counts on.
    QTest::newRow("on-time reset") << QVariant() << QVariant(0.0) << 120ull << 0ull;
    QTest::newRow("starts edited") << QVariant(5) << QVariant() << 5ull << 723600ull;
}

// Saving all parameters for another change (a scene) must not turn the unit's running
// counters back to what was read; a counter the user set is written once.
void TestDemoBusLoaders::writeAllKeepsTheRunningCounters()
{
    QFETCH(QVariant, startsEdit);
    QFETCH(QVariant, onTimeEdit);
    QFETCH(quint64, starts);
    QFETCH(quint64, onTime);
    // One hour in microseconds, the unit the test clock counts in.
    constexpr qint64 HourUs = 3600ll * 1000 * 1000;

    // The clock lambda reads this by reference, so adding to it moves the bus's time forward.
    std::atomic<qint64> nowUs {0};
    SimMasterFixture fixture(sim::BusPresets::demoBus());
    auto *metered = dynamic_cast<sim::MeteredBus *>(&fixture.bus());
    QVERIFY(metered);
    metered->setClock([&nowUs] { return nowUs.load(); });
    QVERIFY(fixture.connect());
    const sim::ControlGear &gear = *fixture.bus().gearAtShortAddress(LuminaireUnit);

    const QSharedPointer<DeviceData> luminaire
            = fixture.master->createDevice(DeviceData::Class102, LuminaireUnit);
    QVERIFY(runLoad(fixture, luminaire, QueryDeviceTypes));
    QVERIFY(runLoad(fixture, luminaire, AllParameters));
    // At time zero the load reads the preset 720000 s, the base from which the rows' expected
    // values grow.
    QCOMPARE(luminaire->value(QLatin1String(ParamKey::LampOnTimeResettable)), QVariant(720000u));
    // An invalid edit leaves the loaded value as it is, so the save has only the counter value
    // that was read.
    if (startsEdit.isValid())
        luminaire->setTypedValue(QLatin1String(ParamKey::LampStartCntResettable), startsEdit);
    if (onTimeEdit.isValid())
        luminaire->setTypedValue(QLatin1String(ParamKey::LampOnTimeResettable), onTimeEdit);

    // The hour passes before the save, so a save that wrote back the 720000 it had read would
    // leave 720000 instead of 723600.
    nowUs += HourUs;
    luminaire->setValue(ParamKey::sceneLevelKey(1), 100);
    QVERIFY(runSave(fixture, luminaire, AllParameters));
    // Location 4 holds the 3-byte resettable start count and location 10 the 4-byte resettable
    // on-time, as listed in bankNumbers.
    QCOMPARE(bankNumber(gear, 206, 4, 3), starts);
    QCOMPARE(bankNumber(gear, 206, 10, 4), onTime);
    QCOMPARE(int(gear.variables().sceneLevels[1]), 100);

    // An hour later the next save leaves the counters running, the written ones too.
    nowUs += HourUs;
    // A new scene value gives the second save its own change to make.
    luminaire->setValue(ParamKey::sceneLevelKey(1), 101);
    QVERIFY(runSave(fixture, luminaire, AllParameters));
    // Brings the meters up to the clock before the banks are read, so the second hour is counted.
    metered->updateMeters();
    QCOMPARE(bankNumber(gear, 206, 4, 3), starts);
    // Edited counters run on as well: an on-time reset to 0 now reads 3600 and an untouched one
    // 727200, so the second save wrote neither counter again.
    QCOMPARE(bankNumber(gear, 206, 10, 4), onTime + 3600);
}

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestDemoBusLoaders)
#include "tst_demobusloaders.moc"
