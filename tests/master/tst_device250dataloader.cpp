// The bus power supply loader on the simulated multi-part unit through the real port: bank
// 201 read into its three keys, the status written back in the bank's lock order, a status
// never read left alone (it would switch the supply off), and a write the unit refuses.

#include "helper_loaderframes.h"

#include "master/device250dataloader.h"

#include "data/paramkeys.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QtTest>

using namespace loadertest;
using namespace sim::GearCode;

namespace {

// Short address of the one unit the preset puts on the bus; the loader calls and the expected
// command frames all name it.
constexpr quint8 Unit = 0;
// The memory bank under test; it goes out as DTR1 before the bank's reads and writes.
constexpr int SupplyBank = 201;
// Location of the status byte, the last of the three locations read from location 4.
constexpr int StatusLocation = 6;

} // namespace

// Every test starts from the bank as the preset first held it, with a new device record and an
// empty frame log, so no test sees another's writes or frames.
class TestDevice250DataLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadReadsTheSupply_data();
    void loadReadsTheSupply();
    void silentLocationLeavesTheKeys();
    void saveSwitchesTheSupply();
    void statusNeverReadIsNotWritten_data();
    void statusNeverReadIsNotWritten();
    void refusedStatusWriteFailsTheSave();

private:
    Device250DataLoader *loader() const { return m_loader.get(); }

    std::unique_ptr<SimMasterFixture> m_fixture;
    std::unique_ptr<Device250DataLoader> m_loader;
    QSharedPointer<DeviceData> m_device;
    sim::ControlGear *m_gear = nullptr;
    // Copy of bank 201 taken once before any test runs; init puts it back on the unit.
    sim::MemoryBank m_bank;
};

void TestDevice250DataLoader::initTestCase()
{
    m_fixture = std::make_unique<SimMasterFixture>(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(m_fixture->connect());
    m_gear = m_fixture->bus().gearAtShortAddress(Unit);
    // Taken after connecting and before any test writes, so it holds the preset's own bytes,
    // including status 1 at location 6.
    m_bank = m_gear->bank(SupplyBank);
    m_loader = std::make_unique<Device250DataLoader>(m_fixture->master.data());
}

void TestDevice250DataLoader::init()
{
    // Undoes any bank change the previous test made; the cleared log leaves frames() with only
    // this test's traffic.
    m_gear->setBank(SupplyBank, m_bank);
    m_device = QSharedPointer<DeviceData>::create(DeviceData::Class102, Unit);
    m_fixture->bus().clearLog();
}

void TestDevice250DataLoader::cleanupTestCase()
{
    // The loader was built on the fixture's master, so it is released before the fixture.
    m_loader.reset();
    m_device.reset();
    m_fixture.reset();
}

void TestDevice250DataLoader::loadReadsTheSupply_data()
{
    // Only zero reads as off: 0x80, with the low bit clear, still gives true.
    QTest::addColumn<int>("statusByte");
    QTest::addColumn<bool>("status");
    QTest::newRow("off") << 0x00 << false;
    QTest::newRow("on") << 0x01 << true;
    QTest::newRow("any other value is on") << 0x80 << true;
}

void TestDevice250DataLoader::loadReadsTheSupply()
{
    QFETCH(int, statusByte);
    QFETCH(bool, status);
    sim::MemoryBank bank = m_bank;
    bank.data[StatusLocation] = char(statusByte);
    m_gear->setBank(SupplyBank, bank);

    QVERIFY(loader()->loadFromDevice(DALI_Instruction::ShortAddress, Unit, m_device,
                                     Part250Parameters));
    const QVariantHash expected {
            {ParamKey::BusPowerMinCurrent, 125},
            {ParamKey::BusPowerMaxCurrent, 250},
            {ParamKey::BusPowerStatus, status},
    };
    COMPARE_KEYS(*m_device, expected);
    // The block, then the unit asked where the reads left its DTR0 and DTR1.
    const quint16 read = command(Unit, ReadMemoryLocation);
    // DTR0 is 4 and DTR1 is 201, then three reads for locations 4, 5 and 6, the last being the
    // status byte.
    QCOMPARE(frames(m_fixture->bus()),
             (QList<quint16> {dtr(0, 4), dtr(1, SupplyBank), read, read, read,
                              command(Unit, QueryContentDtr0), command(Unit, QueryContentDtr1)}));
}

void TestDevice250DataLoader::silentLocationLeavesTheKeys()
{
    // Locations 0 to 5 remain and the last accessible location says 5, so the read of location 6
    // gets no answer and the load fails.
    sim::MemoryBank bank = m_bank; // ends before the status byte
    bank.data.truncate(StatusLocation);
    bank.data[Bank::LastAccessibleLocation] = char(StatusLocation - 1);
    m_gear->setBank(SupplyBank, bank);
    // A value set before the load: the failed load must leave it as it is and add no status key.
    m_device->setValue(QLatin1String(ParamKey::BusPowerMinCurrent), 7);

    QVERIFY(!loader()->loadFromDevice(DALI_Instruction::ShortAddress, Unit, m_device,
                                      AllParameters));
    QCOMPARE(m_device->value(QLatin1String(ParamKey::BusPowerMinCurrent)), QVariant(7));
    QVERIFY(!m_device->contains(QLatin1String(ParamKey::BusPowerStatus)));
}

void TestDevice250DataLoader::saveSwitchesTheSupply()
{
    m_device->setValue(QLatin1String(ParamKey::BusPowerStatus), false);
    QVERIFY(loader()->saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device,
                                   Part250Parameters));

    // The status is now 0, and the lock byte is back at Locked after the write.
    QCOMPARE(int(m_gear->bank(SupplyBank).at(StatusLocation)), 0);
    QCOMPARE(int(m_gear->bank(SupplyBank).at(Bank::LockByte)), int(Bank::Locked));
    const quint16 enable = command(Unit, EnableWriteMemory);
    // Two enables, the lock byte unlocked in bank 201, one write at location 6, and the lock byte
    // set back to Locked; the status write sets only DTR0, as DTR1 still names bank 201.
    const QList<quint16> expected {
            special(Ping, 0), // ends any unit's readiness left from before
            enable,
            enable,
            dtr(0, Bank::LockByte),
            dtr(1, SupplyBank),
            special(WriteMemoryLocation, Bank::Unlocked),
            dtr(0, StatusLocation),
            special(WriteMemoryLocation, 0),
            dtr(0, Bank::LockByte),
            dtr(1, SupplyBank),
            special(WriteMemoryLocation, Bank::Locked),
            command(Unit, QueryControlGearPresent), // ends the unit's readiness to be written
    };
    QCOMPARE(frames(m_fixture->bus()), expected);

    // A second save at AllParameters writes 1 for true, so the status is saved by more than this
    // page's own level.
    m_device->setValue(QLatin1String(ParamKey::BusPowerStatus), true);
    QVERIFY(loader()->saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device, AllParameters));
    QCOMPARE(int(m_gear->bank(SupplyBank).at(StatusLocation)), 1);
}

void TestDevice250DataLoader::statusNeverReadIsNotWritten_data()
{
    QTest::addColumn<QVariantHash>("stored");
    QTest::newRow("missing") << QVariantHash();
    // A key that is present but holds an invalid QVariant counts as never read, the same as no key
    // at all.
    QTest::newRow("invalid") << QVariantHash {{ParamKey::BusPowerStatus, QVariant()}};
}

void TestDevice250DataLoader::statusNeverReadIsNotWritten()
{
    QFETCH(QVariantHash, stored);
    m_device->setParams(stored);
    QVERIFY(loader()->saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device, AllParameters));
    // No frame at all goes out, not even the opening ping, and location 6 keeps the preset's 1.
    QVERIFY(frames(m_fixture->bus()).isEmpty());
    QCOMPARE(int(m_gear->bank(SupplyBank).at(StatusLocation)), 1);
}

void TestDevice250DataLoader::refusedStatusWriteFailsTheSave()
{
    sim::MemoryBank bank = m_bank;
    // Location 6 is made read-only, so the unit refuses the status write; the save reports failure
    // and the byte stays 1.
    bank.writable.clearBit(StatusLocation);
    m_gear->setBank(SupplyBank, bank);
    m_device->setValue(QLatin1String(ParamKey::BusPowerStatus), false);

    QVERIFY(!loader()->saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device,
                                    Part250Parameters));
    QCOMPARE(int(m_gear->bank(SupplyBank).at(StatusLocation)), 1);
}

QTEST_GUILESS_MAIN(TestDevice250DataLoader)
#include "tst_device250dataloader.moc"
