// The diagnostics and maintenance loader on the simulated multi-part unit through the real
// port: banks 205 to 207 read into their 39 keys, nothing stored unless all were read, the
// resettable counters and maintenance values written back bank by bank in the lock order,
// values never read left alone, and a location the unit will not write, after which the
// bank is locked again.

#include "helper_loaderframes.h"

#include "master/device253dataloader.h"

#include "data/paramkeys.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QtTest>

using namespace loadertest;
using namespace sim::GearCode;

namespace {

// Drives Device253DataLoader against a simulated multi-part unit at short address 0, then checks
// both the frames it sends and the bank bytes it leaves. initTestCase copies banks 205 to 207
// once. init writes those copies back and makes a fresh DeviceData before each test, so every test
// starts from the same unit contents and an empty bus log. load() and save() call the loader at a
// chosen operation level. number() reads a field back out of a simulated bank so that written
// values can be compared as integers.
constexpr quint8 Unit = 0;
constexpr int GearBank = 205;
constexpr int LampBank = 206;
constexpr int MaintenanceBank = 207;

// Builds the key that holds how often a failure flag has occurred. loadReadsTheThreeBanks expects
// this key beside the flag's own key for every condition.
QString counter(const char *flag)
{
    return ParamKey::counterKey(QLatin1String(flag));
}

} // namespace

class TestDevice253DataLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadReadsTheThreeBanks();
    void missingBankChangesNoKey();
    void saveWritesCountersAndMaintenance();
    void onlyKnownValuesAreWritten();
    void numberWiderThanItsFieldIsLeftAsTheUnitHasIt_data();
    void numberWiderThanItsFieldIsLeftAsTheUnitHasIt();
    void refusedWriteStopsTheSaveAndLocksTheBank();
    void otherLevelsSendNothing();

private:
    // Defaults to Part253Parameters, the level at which this loader acts; otherLevelsSendNothing
    // covers the other levels.
    bool load(OperationLevel level = Part253Parameters)
    {
        return m_loader->loadFromDevice(DALI_Instruction::ShortAddress, Unit, m_device, level);
    }
    bool save(OperationLevel level = Part253Parameters)
    {
        return m_loader->saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device, level);
    }
    // Joins width bytes from location, most significant first. For example, bytes 3C 82 12 34 at
    // location 4 of bank 207 give 0x3C821234. A width above 8 would overflow the quint64.
    quint64 number(int bank, int location, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | m_gear->bank(bank).at(location + i);
        return value;
    }

    std::unique_ptr<SimMasterFixture> m_fixture;
    std::unique_ptr<Device253DataLoader> m_loader;
    QSharedPointer<DeviceData> m_device;
    sim::ControlGear *m_gear = nullptr;
    // The banks as the preset unit starts. init restores them, and tests compare against them to
    // prove that bytes were left unchanged.
    QMap<int, sim::MemoryBank> m_banks;
};

void TestDevice253DataLoader::initTestCase()
{
    // The fixture and its connection last for the whole test case; only bank contents and device
    // data are reset before each test.
    m_fixture = std::make_unique<SimMasterFixture>(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(m_fixture->connect());
    m_gear = m_fixture->bus().gearAtShortAddress(Unit);
    // Copied once, before any test writes, so later restores always go back to the preset
    // contents.
    for (int bank : {GearBank, LampBank, MaintenanceBank})
        m_banks.insert(bank, m_gear->bank(bank));
    // The loader refers to the fixture's master, so cleanupTestCase destroys the loader first.
    m_loader = std::make_unique<Device253DataLoader>(m_fixture->master.data());
}

void TestDevice253DataLoader::init()
{
    // Writing every bank back undoes the writes of the previous test and puts back a bank that
    // missingBankChangesNoKey removed, so test order does not matter.
    for (auto it = m_banks.constBegin(); it != m_banks.constEnd(); ++it)
        m_gear->setBank(it.key(), it.value());
    // A fresh DeviceData keeps keys that one test loaded or set from reaching the next test.
    m_device = QSharedPointer<DeviceData>::create(DeviceData::Class102, Unit);
    // With the log cleared, each test counts only its own frames.
    m_fixture->bus().clearLog();
}

void TestDevice253DataLoader::cleanupTestCase()
{
    m_loader.reset();
    m_device.reset();
    m_fixture.reset();
}

void TestDevice253DataLoader::loadReadsTheThreeBanks()
{
    sim::MemoryBank gear = m_banks.value(GearBank);
    // Locations 4 to 7 of bank 205 hold the operating time, most significant first: 0x00000E10 is
    // 3600, which the table below expects as 3600u.
    gear.data.replace(4, 4, QByteArray::fromHex("00000e10")); // one hour
    gear.data[17] = 1; // an undervoltage now, seen three times
    gear.data[18] = 3;
    m_gear->setBank(GearBank, gear);

    QVERIFY(load());
    const QVariantHash expected {
            {ParamKey::GearOperatingTime, 3600u},
            {ParamKey::GearStartCnt, 812u},
            {ParamKey::ExtSupplyVoltage, 2301},
            {ParamKey::ExtSupplyFreq, 50},
            {ParamKey::PowerFactor, 95},
            {ParamKey::OverallFailureCondition, 0},
            {counter(ParamKey::OverallFailureCondition), 0},
            {ParamKey::ExtSupplyUnderVoltage, 1},
            {counter(ParamKey::ExtSupplyUnderVoltage), 3},
            {ParamKey::ExtSupplyOverVoltage, 0},
            {counter(ParamKey::ExtSupplyOverVoltage), 0},
            {ParamKey::OutputPowerLimition, 0},
            {counter(ParamKey::OutputPowerLimition), 0},
            {ParamKey::ThermalDerating, 0},
            {counter(ParamKey::ThermalDerating), 0},
            {ParamKey::ThernalShutdown, 0},
            {counter(ParamKey::ThernalShutdown), 0},
            {ParamKey::GearTemperature, 105},
            {ParamKey::OutputCurrentPercent, 100},
            {ParamKey::LampStartCntResettable, 120u},
            {ParamKey::LampStartCnt, 812u},
            {ParamKey::LampOnTimeResettable, 720000u},
            {ParamKey::LampOnTime, 5220000u},
            {ParamKey::LampVoltage, 0xFFFF}, // not measured: MASK passes through
            {ParamKey::LampCurrent, 0xFFFF},
            {ParamKey::LampOverFailureCondition, 0},
            {counter(ParamKey::LampOverFailureCondition), 0},
            {ParamKey::LampShortCircuit, 0},
            {counter(ParamKey::LampShortCircuit), 0},
            {ParamKey::LampOpenCircuit, 0},
            {counter(ParamKey::LampOpenCircuit), 0},
            {ParamKey::LampThermalDerating, 0},
            {counter(ParamKey::LampThermalDerating), 0},
            {ParamKey::LampThermalShutdown, 0},
            {counter(ParamKey::LampThermalShutdown), 0},
            {ParamKey::LampTemperature, 0xFF},
            {ParamKey::LampLife, 50},
            {ParamKey::LampInternalTemperature, 125},
            {ParamKey::LampRatedStartCnt, 500},
    };
    // Checks the table itself, so that a key left out of it cannot pass unnoticed.
    QCOMPARE(expected.size(), 39);
    COMPARE_KEYS(*m_device, expected);
    // Together with COMPARE_KEYS, this proves that exactly these 39 keys were stored and no
    // others.
    QCOMPARE(m_device->params().size(), 39);
    // The time must be stored as an unsigned int, not merely compare equal after a conversion.
    QCOMPARE(m_device->value(QLatin1String(ParamKey::GearOperatingTime)).userType(),
             int(QMetaType::UInt));

    const QList<quint16> sent = frames(m_fixture->bus());
    // Each bank: its location and bank set, and the unit asked where the reads left its DTR0
    // and DTR1.
    QCOMPARE(sent.count(command(Unit, ReadMemoryLocation)), 58);
    // There are 58 reads, plus two DTR sets and two DTR queries per bank: 58 + 3 × 4 = 70 frames.
    // Any other frame therefore fails the test.
    QCOMPARE(sent.size(), 58 + 3 * (2 + 2));
    QCOMPARE(sent.count(command(Unit, QueryContentDtr0)), 3);
    QCOMPARE(sent.count(command(Unit, QueryContentDtr1)), 3);
    for (int bank : {GearBank, LampBank, MaintenanceBank})
        QCOMPARE(sent.count(dtr(1, quint8(bank))), 1);
    // Each bank read starts at location 4, so DTR0 = 4 goes out once per bank.
    QCOMPARE(sent.count(dtr(0, 4)), 3);
}

void TestDevice253DataLoader::missingBankChangesNoKey()
{
    // Without bank 207, one of the three reads fails.
    m_gear->removeBank(MaintenanceBank);
    m_device->setValue(QLatin1String(ParamKey::GearOperatingTime), 1u);
    // AllParameters also reaches this loader, and the load reports failure.
    QVERIFY(!load(AllParameters));
    // The earlier value survives and nothing from banks 205 or 206 is stored, even though those
    // reads could succeed: the load stores everything or nothing.
    QCOMPARE(m_device->params(), (QVariantHash {{ParamKey::GearOperatingTime, 1u}}));
}

void TestDevice253DataLoader::saveWritesCountersAndMaintenance()
{
    // The user resets both counters.
    m_device->setTypedValue(QLatin1String(ParamKey::LampStartCntResettable), 0u);
    // The on time is given as a double, yet the save still writes its four bytes at location 10 as
    // zeros.
    m_device->setTypedValue(QLatin1String(ParamKey::LampOnTimeResettable), 0.0);
    // LampLife, LampInternalTemperature and LampRatedStartCnt fill locations 4, 5 and 6 to 7 of
    // bank 207. The last two keys are read-only and must not reach the unit.
    m_device->setParams({
            {ParamKey::LampLife, 60},
            {ParamKey::LampInternalTemperature, 70 + 60},
            {ParamKey::LampRatedStartCnt, 0x1234},
            {ParamKey::LampStartCnt, 1u}, // read-only values are never written
            {ParamKey::GearTemperature, 1},
    });
    QVERIFY(save());

    QCOMPARE(number(LampBank, 4, 3), 0ull);
    QCOMPARE(number(LampBank, 10, 4), 0ull);
    // Location 7 keeps the unit's 812, not the 1u set above.
    QCOMPARE(number(LampBank, 7, 3), 812ull);
    // 0x3C is 60 and 0x82 is 130, followed by the two bytes of 0x1234.
    QCOMPARE(number(MaintenanceBank, 4, 4), 0x3C821234ull);
    // Bank 205 is never unlocked, so the gear temperature stays at 105.
    QCOMPARE(number(GearBank, 27, 1), 105ull);
    // Both banks that were written end up locked again.
    for (int bank : {LampBank, MaintenanceBank})
        QCOMPARE(int(m_gear->bank(bank).at(Bank::LockByte)), int(Bank::Locked));

    const quint16 enable = command(Unit, EnableWriteMemory);
    // Setting a lock byte takes three frames: DTR0 at the lock location, DTR1 with the bank
    // number, then the value.
    const auto lockByte = [](int bank, quint8 value) {
        return QList<quint16> {dtr(0, Bank::LockByte), dtr(1, quint8(bank)),
                               special(WriteMemoryLocation, value)};
    };
    const auto write = [](quint8 value) {
        return special(WriteMemoryLocation, value);
    };
    // The ping and EnableWriteMemory sent twice come first. After them, each bank is unlocked,
    // written field by field and locked again before the next bank starts. The presence query
    // comes last.
    QList<quint16> expected {special(Ping, 0), enable, enable};
    // In the lamp bank, three zero bytes go to location 4 and four to location 10. DTR0 jumps to
    // 10, so the read-only count at location 7 is skipped rather than written through.
    expected << lockByte(LampBank, Bank::Unlocked) << dtr(0, 4) << write(0) << write(0) << write(0)
             << dtr(0, 10) << write(0) << write(0) << write(0) << write(0)
             << lockByte(LampBank, Bank::Locked) << lockByte(MaintenanceBank, Bank::Unlocked)
             << dtr(0, 4) << write(60) << write(130) << write(0x12) << write(0x34)
             << lockByte(MaintenanceBank, Bank::Locked) << command(Unit, QueryControlGearPresent);
    // An exact comparison, so a frame such as a write to bank 205 fails the test.
    QCOMPARE(frames(m_fixture->bus()), expected);
}

void TestDevice253DataLoader::onlyKnownValuesAreWritten()
{
    QVERIFY(save()); // nothing read: nothing written, no bank unlocked
    // Not even the ping or the enable command goes out when there is nothing to write.
    QVERIFY(frames(m_fixture->bus()).isEmpty());

    // A null on time counts as unknown, so only LampLife should be written.
    m_device->setParams({{ParamKey::LampLife, 40}, {ParamKey::LampOnTimeResettable, QVariant()}});
    QVERIFY(save(AllParameters));
    QCOMPARE(number(MaintenanceBank, 4, 1), 40ull);
    // Bank 207 is unchanged from location 5 onwards, so only the byte at location 4 was written.
    QCOMPARE(m_gear->bank(MaintenanceBank).data.mid(5), m_banks.value(MaintenanceBank).data.mid(5));
    QCOMPARE(m_gear->bank(LampBank).data, m_banks.value(LampBank).data);
    // Bank 206 was never addressed, not even to unlock it, because none of its values was known.
    QVERIFY(!frames(m_fixture->bus()).contains(dtr(1, LampBank)));
}

void TestDevice253DataLoader::numberWiderThanItsFieldIsLeftAsTheUnitHasIt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint64>("kept"); // the field after the save

    // The unit holds lamp life 50, reference temperature 125, rated starts 500, 120
    // resettable starts and 720000 s resettable on time.
    QTest::newRow("lamp life 256") << QString(ParamKey::LampLife) << QVariant(256)
                                   << MaintenanceBank << 4 << 1 << 50ull;
    // A double that is out of range is left alone in the same way as an integer.
    QTest::newRow("reference temperature 300 from a file")
            << QString(ParamKey::LampInternalTemperature) << QVariant(300.0) << MaintenanceBank
            << 5 << 1 << 125ull;
    QTest::newRow("rated starts 0x10000") << QString(ParamKey::LampRatedStartCnt)
                                          << QVariant(0x10000) << MaintenanceBank << 6 << 2
                                          << 500ull;
    // 0x1000000 needs four bytes, but the field has three.
    QTest::newRow("resettable starts 0x1000000")
            << QString(ParamKey::LampStartCntResettable) << QVariant(0x1000000u) << LampBank << 4
            << 3 << 120ull;
    // 4294967296 is 2^32, one more than four bytes can hold.
    QTest::newRow("resettable on time beyond 32 bits")
            << QString(ParamKey::LampOnTimeResettable) << QVariant(4294967296.0) << LampBank
            << 10 << 4 << 720000ull;

    // The largest value each field can hold is written as given, so the rejection starts exactly
    // past the field's width.
    QTest::newRow("rated starts 65535") << QString(ParamKey::LampRatedStartCnt)
                                        << QVariant(0xFFFF) << MaintenanceBank << 6 << 2
                                        << 0xFFFFull;
    QTest::newRow("resettable on time 0xFFFFFFFF")
            << QString(ParamKey::LampOnTimeResettable) << QVariant(4294967295.0) << LampBank
            << 10 << 4 << 0xFFFFFFFFull;
}

// A number no field of its width holds (a hand-edited file) never goes out cut to its low
// bytes, which would reset a counter or change a maintenance value the user never gave: the
// unit keeps what it has there.
void TestDevice253DataLoader::numberWiderThanItsFieldIsLeftAsTheUnitHasIt()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, bank);
    QFETCH(int, location);
    QFETCH(int, width);
    QFETCH(quint64, kept);

    m_device->setTypedValue(key, value);
    // The save still succeeds: a value that does not fit is skipped, and this is not treated as an
    // error.
    QVERIFY(save());

    QCOMPARE(number(bank, location, width), kept);
    // Nothing else in the bank changed.
    QByteArray others = m_gear->bank(bank).data;
    QByteArray before = m_banks.value(bank).data;
    // Zeroing the field in both copies lets one compare check every other byte of the bank.
    others.replace(location, width, QByteArray(width, '\0'));
    before.replace(location, width, QByteArray(width, '\0'));
    // Comparing hex strings makes a failing difference readable.
    QCOMPARE(others.toHex(), before.toHex());
}

void TestDevice253DataLoader::refusedWriteStopsTheSaveAndLocksTheBank()
{
    sim::MemoryBank maintenance = m_banks.value(MaintenanceBank);
    maintenance.writable.clearBit(6); // the rated start count is fixed in this unit
    m_gear->setBank(MaintenanceBank, maintenance);
    // The lamp bank is saved before bank 207, so this write goes out before the refusal.
    m_device->setTypedValue(QLatin1String(ParamKey::LampStartCntResettable), 5u);
    m_device->setParams({{ParamKey::LampLife, 61}, {ParamKey::LampRatedStartCnt, 1}});

    // The refused location makes the whole save report failure.
    QVERIFY(!save());
    QCOMPARE(number(LampBank, 4, 3), 5ull);
    QCOMPARE(number(MaintenanceBank, 4, 1), 61ull);
    // With location 6 refused, both bytes of the rated start count keep 500.
    QCOMPARE(number(MaintenanceBank, 6, 2), 500ull);
    // Stopped at the refused byte, but the bank is not left open for writing.
    QCOMPARE(int(m_gear->bank(MaintenanceBank).at(Bank::LockByte)), int(Bank::Locked));
    const QList<quint16> sent = frames(m_fixture->bus());
    // The last four frames are the re-lock of bank 207 followed by the presence query, so the lock
    // is still sent after the failure.
    QCOMPARE(sent.mid(sent.size() - 4),
             (QList<quint16> {dtr(0, Bank::LockByte), dtr(1, MaintenanceBank),
                              special(WriteMemoryLocation, Bank::Locked),
                              command(Unit, QueryControlGearPresent)}));
    QCOMPARE(sent.count(special(WriteMemoryLocation, 0x01)), 0); // the byte after the refused one
}

void TestDevice253DataLoader::otherLevelsSendNothing()
{
    // A known value is set, so any silence below comes from the level, not from having nothing to
    // write.
    m_device->setValue(QLatin1String(ParamKey::LampLife), 1);
    // These levels belong to other parts; both load and save still return true.
    for (OperationLevel level : {QueryDeviceTypes, BasicParameters, Part252Parameters}) {
        QVERIFY(load(level));
        QVERIFY(save(level));
    }
    QVERIFY(frames(m_fixture->bus()).isEmpty());
    // Nothing was loaded: the one key set above is the only key there is.
    QCOMPARE(m_device->params().size(), 1);
}

QTEST_GUILESS_MAIN(TestDevice253DataLoader)
#include "tst_device253dataloader.moc"
