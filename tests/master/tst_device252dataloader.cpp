// The energy reporting loader on the simulated multi-part unit through the real port:
// banks 202 to 204 read into their twelve keys as raw bytes and big-endian numbers, each
// bank's bytes taken only from the bank and locations asked, a missing bank ending the load
// with the banks before it kept, the refresh switch kept present, and nothing ever written.

#include "helper_loaderframes.h"

#include "master/device252dataloader.h"

#include "data/paramkeys.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QtTest>

using namespace loadertest;
using namespace sim::GearCode;

namespace {

constexpr quint8 Unit = 0;

} // namespace

class TestDevice252DataLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadReadsTheThreeBanks();
    void loadTakesRawBytes_data();
    void loadTakesRawBytes();
    void readingsComeFromTheBankAsked_data();
    void readingsComeFromTheBankAsked();
    void missingBankEndsTheLoad();
    void otherLevelsOnlyAddTheSwitch();
    void nothingIsEverWritten_data();
    void nothingIsEverWritten();

private:
    bool load(OperationLevel level = Part252Parameters)
    {
        return m_loader->loadFromDevice(DALI_Instruction::ShortAddress, Unit, m_device, level);
    }

    std::unique_ptr<SimMasterFixture> m_fixture;
    std::unique_ptr<Device252DataLoader> m_loader;
    QSharedPointer<DeviceData> m_device;
    sim::ControlGear *m_gear = nullptr;
    QList<sim::MemoryBank> m_banks;
};

void TestDevice252DataLoader::initTestCase()
{
    m_fixture = std::make_unique<SimMasterFixture>(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(m_fixture->connect());
    m_gear = m_fixture->bus().gearAtShortAddress(Unit);
    for (int bank = 202; bank <= 204; ++bank)
        m_banks << m_gear->bank(bank);
    m_loader = std::make_unique<Device252DataLoader>(m_fixture->master.data());
}

void TestDevice252DataLoader::init()
{
    for (int i = 0; i < m_banks.size(); ++i)
        m_gear->setBank(202 + i, m_banks.at(i));
    m_device = QSharedPointer<DeviceData>::create(DeviceData::Class102, Unit);
    m_fixture->bus().spoilForward(0, 16, -1, 0);
    m_fixture->bus().clearLog();
}

void TestDevice252DataLoader::cleanupTestCase()
{
    m_loader.reset();
    m_device.reset();
    m_fixture.reset();
}

void TestDevice252DataLoader::loadReadsTheThreeBanks()
{
    QVERIFY(load());
    // The unit measures active and apparent energy; the load side is MASK throughout.
    const QVariantHash expected {
            {ParamKey::ActiveEnergyScale, 0},     {ParamKey::ActiveEnergy, 12345ull},
            {ParamKey::ActivePowerScale, 0xFF},   {ParamKey::ActivePower, 325ull},
            {ParamKey::ApparentEnergyScale, 0},   {ParamKey::ApparentEnergy, 13345ull},
            {ParamKey::ApparentPowerScale, 0xFF}, {ParamKey::ApparentPower, 335ull},
            {ParamKey::LoadEnergyScale, 0},       {ParamKey::LoadEnergy, 0xFFFFFFFFFFFFull},
            {ParamKey::LoadPowerScale, 0},        {ParamKey::LoadPower, 0xFFFFFFFFull},
            {ParamKey::AutoFlush, false},
    };
    COMPARE_KEYS(*m_device, expected);

    // Each bank: its location and bank set, twelve reads, and the unit asked where they left
    // its DTR0 and DTR1.
    const QList<quint16> sent = frames(m_fixture->bus());
    constexpr int PerBank = 2 + 12 + 2;
    QCOMPARE(sent.size(), 3 * PerBank);
    for (int bank = 0; bank < 3; ++bank) {
        QCOMPARE(sent.at(bank * PerBank), dtr(0, 4));
        QCOMPARE(sent.at(bank * PerBank + 1), dtr(1, quint8(202 + bank)));
        QCOMPARE(sent.at(bank * PerBank + 14), command(Unit, QueryContentDtr0));
        QCOMPARE(sent.at(bank * PerBank + 15), command(Unit, QueryContentDtr1));
    }
}

// Noise at the unit: one forward frame of a bank's read never reaches it, while an earlier
// read left its DTR0 and DTR1 elsewhere (the identity read leaves them at 17 and bank 1).
void TestDevice252DataLoader::readingsComeFromTheBankAsked_data()
{
    QTest::addColumn<int>("dtr0Before");
    QTest::addColumn<quint16>("missed");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("none") << 17 << quint16(0) << true;
    QTest::newRow("bank 202 missed") << 17 << dtr(1, 202) << true;
    QTest::newRow("bank 203 missed") << 17 << dtr(1, 203) << true;
    QTest::newRow("first location missed, DTR0 left within the bank")
            << 0 << dtr(0, 4) << true;
    // A location that gives no answer fails the read, as before: nothing of it is taken.
    QTest::newRow("first location missed, DTR0 left beyond the bank")
            << 17 << dtr(0, 4) << false;
    QTest::newRow("first read missed") << 17 << command(Unit, ReadMemoryLocation) << false;
}

void TestDevice252DataLoader::readingsComeFromTheBankAsked()
{
    QFETCH(int, dtr0Before);
    QFETCH(quint16, missed);
    QFETCH(bool, loaded);
    sim::SimBus &bus = m_fixture->bus();
    bus.forward(dtr(0, quint8(dtr0Before)), 16);
    bus.forward(dtr(1, 1), 16);
    if (missed)
        bus.spoilForward(missed, 16, 0);

    QCOMPARE(load(), loaded);
    if (!loaded) {
        QVERIFY(!m_device->contains(QLatin1String(ParamKey::ActiveEnergy)));
        return;
    }
    COMPARE_KEYS(*m_device, {{ParamKey::ActiveEnergy, 12345ull},
                             {ParamKey::ActivePower, 325ull},
                             {ParamKey::ApparentEnergy, 13345ull},
                             {ParamKey::ApparentPower, 335ull},
                             {ParamKey::LoadEnergy, 0xFFFFFFFFFFFFull},
                             {ParamKey::LoadPower, 0xFFFFFFFFull}});
}

void TestDevice252DataLoader::loadTakesRawBytes_data()
{
    QTest::addColumn<QByteArray>("bytes"); // locations 4 to 15 of bank 202
    QTest::addColumn<QVariantHash>("expected");

    QTest::newRow("negative scale, small values")
            << QByteArray::fromHex("fd"
                                   "000000000100"
                                   "00"
                                   "00000100")
            << QVariantHash {{ParamKey::ActiveEnergyScale, 253},
                             {ParamKey::ActiveEnergy, 256ull},
                             {ParamKey::ActivePowerScale, 0},
                             {ParamKey::ActivePower, 256ull}};
    QTest::newRow("MASK and too large pass through")
            << QByteArray::fromHex("00"
                                   "ffffffffffff"
                                   "00"
                                   "fffffffe")
            << QVariantHash {{ParamKey::ActiveEnergy, 281474976710655ull},
                             {ParamKey::ActivePower, 0xFFFFFFFEull}};
}

void TestDevice252DataLoader::loadTakesRawBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVariantHash, expected);
    sim::MemoryBank bank = m_banks.at(0);
    bank.data.replace(4, bytes.size(), bytes);
    m_gear->setBank(202, bank);
    QVERIFY(load(AllParameters));
    COMPARE_KEYS(*m_device, expected);
}

void TestDevice252DataLoader::missingBankEndsTheLoad()
{
    m_gear->removeBank(203);
    m_device->setParams({{ParamKey::ApparentEnergy, 1ull}, {ParamKey::LoadPower, 2ull}});

    QVERIFY(!load());
    QCOMPARE(m_device->value(QLatin1String(ParamKey::ActiveEnergy)), QVariant(12345ull));
    QCOMPARE(m_device->value(QLatin1String(ParamKey::ApparentEnergy)), QVariant(1ull));
    QCOMPARE(m_device->value(QLatin1String(ParamKey::LoadPower)), QVariant(2ull));
    QVERIFY(!m_device->contains(QLatin1String(ParamKey::ApparentPowerScale)));
    QVERIFY(!m_device->contains(QLatin1String(ParamKey::AutoFlush)));
}

void TestDevice252DataLoader::otherLevelsOnlyAddTheSwitch()
{
    QVERIFY(load(QueryDeviceTypes));
    QCOMPARE(m_device->params(), (QVariantHash {{ParamKey::AutoFlush, false}}));
    m_device->setValue(QLatin1String(ParamKey::AutoFlush), true);
    QVERIFY(load(BasicParameters));
    QCOMPARE(m_device->params(), (QVariantHash {{ParamKey::AutoFlush, true}}));
    QVERIFY(frames(m_fixture->bus()).isEmpty());
}

void TestDevice252DataLoader::nothingIsEverWritten_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("result");
    // A save of this page alone cannot be done; a save of everything has nothing to do here.
    QTest::newRow("energy page") << int(Part252Parameters) << false;
    QTest::newRow("all parameters") << int(AllParameters) << true;
    QTest::newRow("another page") << int(Part253Parameters) << true;
}

void TestDevice252DataLoader::nothingIsEverWritten()
{
    QFETCH(int, level);
    QFETCH(bool, result);
    QVERIFY(load());
    m_fixture->bus().clearLog();
    QCOMPARE(m_loader->saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device,
                                    OperationLevel(level)),
             result);
    QVERIFY(frames(m_fixture->bus()).isEmpty());
}

QTEST_GUILESS_MAIN(TestDevice252DataLoader)
#include "tst_device252dataloader.moc"
