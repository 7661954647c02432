// Memory-bank writes of unit after unit on simulated units through the real port: every
// kind of bank write (the loaders' bank runs, the OEM identity of a save, the bank editor's
// write) leaves no unit it wrote ready to have its memory written, however the write ends,
// so that the next write to another unit reaches that unit alone.

#include "helper_loaderframes.h"
#include "helper_masterbus.h"
#include "simbusfixture.h"
#include "simmasterfixture.h"

#include "data/paramkeys.h"
#include "master/deviceoperinterface.h"
#include "master/loaderbus.h"
#include "master/master.h"
#include "master/operationlevel.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "sim/simusbinterface.h"

#include <QtTest>

namespace {

using namespace sim::GearCode;

// Two units in one group, and the next unit outside it.
constexpr quint8 FirstUnit = 2;
constexpr quint8 GroupMate = 5;
constexpr quint8 NextUnit = 9;
constexpr int Group = 3;
constexpr int OemBank = 1;
constexpr int OemGtinLocation = 3;
constexpr int LinkLossSettleMs = 300;

std::unique_ptr<sim::SimBus> groupAndNextUnit()
{
    auto bus = std::make_unique<sim::SimBus>();
    for (quint8 address : {FirstUnit, GroupMate}) {
        sim::BusPresets::addLedUnit(*bus, address)
                ->editVariables([](sim::ControlGear::Variables &v) { v.groups = 1u << Group; });
    }
    sim::BusPresets::addLedUnit(*bus, NextUnit);
    return bus;
}

// The port of a fixture with one transfer failing as a lost link fails: the transfer
// numbered failAt from now throws without reaching the bus.
class FailingPort : public Port
{
public:
    FailingPort(Port &inner, int failAt)
        : m_inner(inner)
        , m_failAt(failAt)
    { }

    bool open() override { return m_inner.open(); }
    void close() override { m_inner.close(); }
    bool setOption(int option, int value) override { return m_inner.setOption(option, value); }
    bool setOptions(int options) override { return m_inner.setOptions(options); }
    QVariant deviceInfo(const QString &key) override { return m_inner.deviceInfo(key); }
    QHash<QString, QVariant> deviceInfos() override { return m_inner.deviceInfos(); }
    bool isOpen() override { return m_inner.isOpen(); }
    DevState transfer(const Frame &request, Frame *reply, int unused) override
    {
        if (m_transfers++ == m_failAt)
            throw TransferError;
        return m_inner.transfer(request, reply, unused);
    }

private:
    Port &m_inner;
    const int m_failAt;
    int m_transfers = 0;
};

QSharedPointer<DeviceOperInterface> gearOperations(const SimMasterFixture &fixture)
{
    return fixture.master->operInterface(DeviceData::Class102).toStrongRef();
}

} // namespace

class tst_BankJobs : public QObject
{
    Q_OBJECT

private slots:
    void everyBankWriteEndsTheUnitsReadiness_data();
    void everyBankWriteEndsTheUnitsReadiness();
    void transportFailureStillEndsTheUnitsReadiness();
    void jobBrokenByTheLinkIsEndedOnceTheLinkIsBack_data();
    void jobBrokenByTheLinkIsEndedOnceTheLinkIsBack();
};

void tst_BankJobs::everyBankWriteEndsTheUnitsReadiness_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<bool>("group");   // else to the first unit's short address
    QTest::addColumn<bool>("refused"); // the first unit refuses the second byte
    QTest::addColumn<bool>("written");

    for (const char *job : {"bank runs", "OEM identity", "bank editor"}) {
        QTest::addRow("%s, written", job) << job << false << false << true;
        QTest::addRow("%s, byte refused", job) << job << false << true << false;
        // A save to a group carries no OEM identity: it names one unit.
        if (job != QLatin1String("OEM identity"))
            QTest::addRow("%s, to the group", job) << job << true << false << true;
    }
}

void tst_BankJobs::everyBankWriteEndsTheUnitsReadiness()
{
    QFETCH(QString, job);
    QFETCH(bool, group);
    QFETCH(bool, refused);
    QFETCH(bool, written);

    SimMasterFixture fixture(groupAndNextUnit());
    QVERIFY(fixture.connect());
    // Units answering together in step: a unit left ready would take the next unit's bytes
    // without a trace on the bus.
    fixture.bus().setEqualAnswers(sim::SimBus::EqualAnswers::CleanAnswer);
    sim::ControlGear *first = fixture.bus().gearAtShortAddress(FirstUnit);
    if (refused) {
        sim::MemoryBank bank = first->bank(OemBank);
        bank.writable.clearBit(OemGtinLocation + 1);
        first->setBank(OemBank, bank);
    }
    const auto way = group ? DALI_Instruction::GroupAddress : DALI_Instruction::ShortAddress;
    const int address = group ? Group : FirstUnit;
    const QByteArray gtin = QByteArray::fromHex("000000001267"); // 4711

    bool done = false;
    if (job == QLatin1String("bank runs")) {
        const QSharedPointer<Port> port = fixture.port();
        done = LoaderBus::writeBanks(*port, way, address, {{OemBank, {{OemGtinLocation, gtin}}}});
    } else if (job == QLatin1String("OEM identity")) {
        const auto device = QSharedPointer<DeviceData>::create(DeviceData::Class102, FirstUnit);
        device->setTypedValue(QLatin1String(ParamKey::OemGtin), QStringLiteral("4711"));
        MasterRecorder recorder(fixture.master.data());
        fixture.master->setOperationLevel(AllParameters);
        fixture.master->save(device, way, group ? address : -1);
        QVERIFY(recorder.waitForJobEnds());
        QVERIFY(fixture.waitIdle());
        done = recorder.errors().isEmpty();
    } else {
        QList<uint16_t> values;
        for (char byte : gtin)
            values << quint8(byte);
        done = gearOperations(fixture)->writeMemoryBank(way, address, OemBank, OemGtinLocation,
                                                        values)
                == DeviceOperInterface::BankOk;
    }
    QCOMPARE(done, written);

    QList<sim::ControlGear *> units {first};
    if (group)
        units << fixture.bus().gearAtShortAddress(GroupMate);
    QList<QByteArray> banks;
    for (sim::ControlGear *unit : units) {
        QVERIFY(!unit->writeEnabled());
        QCOMPARE(unit->bank(OemBank).at(Bank::LockByte), quint8(Bank::Locked));
        banks << unit->bank(OemBank).data;
    }
    QCOMPARE(banks.first().mid(OemGtinLocation, gtin.size()).toHex(),
             (refused ? QByteArray::fromHex("00ffffffffff") : gtin).toHex());

    // The next unit's write reaches it alone.
    QList<uint16_t> next {0x12, 0x34};
    QCOMPARE(gearOperations(fixture)->writeMemoryBank(DALI_Instruction::ShortAddress, NextUnit,
                                                      OemBank, OemGtinLocation, next),
             int(DeviceOperInterface::BankOk));
    QCOMPARE(fixture.bus().gearAtShortAddress(NextUnit)->bank(OemBank).data.mid(OemGtinLocation, 2),
             QByteArray::fromHex("1234"));
    for (int i = 0; i < units.size(); ++i)
        QCOMPARE(units.at(i)->bank(OemBank).data.toHex(), banks.at(i).toHex());
}

void tst_BankJobs::transportFailureStillEndsTheUnitsReadiness()
{
    SimBusFixture fixture(groupAndNextUnit());
    QVERIFY(fixture.connect());
    // The end of any unit's readiness left from before, the enable, the unlock, DTR0 and the
    // first byte go through; the second byte fails.
    FailingPort port(*fixture.port, 5);
    const QByteArray bytes = QByteArray::fromHex("1234");
    bool thrown = false;
    try {
        LoaderBus::writeBanks(port, DALI_Instruction::ShortAddress, FirstUnit,
                              {{OemBank, {{OemGtinLocation, bytes}}}});
    } catch (Port::DevState failure) {
        thrown = failure == Port::TransferError;
    }
    QVERIFY(thrown);

    const sim::ControlGear *first = fixture.bus().gearAtShortAddress(FirstUnit);
    QVERIFY(!first->writeEnabled());
    QCOMPARE(first->bank(OemBank).at(Bank::LockByte), quint8(Bank::Locked));
    QCOMPARE(first->bank(OemBank).at(OemGtinLocation), quint8(0x12));
}

void tst_BankJobs::jobBrokenByTheLinkIsEndedOnceTheLinkIsBack_data()
{
    QTest::addColumn<bool>("unplugged"); // else the bus loses power
    QTest::addColumn<bool>("merged");

    for (const bool unplugged : {false, true}) {
        for (const bool merged : {true, false}) {
            QTest::addRow("%s, equal answers %s", unplugged ? "interface unplugged" : "bus power lost",
                          merged ? "merged" : "colliding")
                    << unplugged << merged;
        }
    }
}

// The link goes down right after the unlocking of the first unit's bank: none of the job's
// closing frames get through. Once the link is back, the first unit is closed and locked
// before anything else reaches the bus, and the next unit's write reaches it alone.
void tst_BankJobs::jobBrokenByTheLinkIsEndedOnceTheLinkIsBack()
{
    QFETCH(bool, unplugged);
    QFETCH(bool, merged);

    SimMasterFixture fixture(groupAndNextUnit());
    QVERIFY(fixture.connect());
    fixture.bus().setEqualAnswers(merged ? sim::SimBus::EqualAnswers::CleanAnswer
                                         : sim::SimBus::EqualAnswers::FramingError);
    sim::SimUsbInterface &usb = fixture.installation.interface();
    if (unplugged)
        fixture.bus().faultAfter(WriteMemoryLocation, 1, [&usb]() { usb.unplug(); });
    else
        fixture.bus().losePowerAfter(WriteMemoryLocation, 1);
    sim::ControlGear *first = fixture.bus().gearAtShortAddress(FirstUnit);
    sim::ControlGear *next = fixture.bus().gearAtShortAddress(NextUnit);
    const QByteArray firstBank = first->bank(OemBank).data;

    MasterRecorder recorder(fixture.master.data());
    fixture.master->writeBank(DeviceData::Class102, DALI_Instruction::ShortAddress, FirstUnit,
                              OemBank, OemGtinLocation, {0x11, 0x11});
    QVERIFY(recorder.waitForJobEnds());
    QVERIFY(fixture.waitIdle());
    QCOMPARE(recorder.errors(), QList<int> {Master::BankWriteError});
    const int told = recorder.names().indexOf(QStringLiteral("bankPartlyWritten"));
    QVERIFY(told >= 0);
    QCOMPARE(recorder.events.at(told).args,
             (QVariantList {int(DALI_Instruction::ShortAddress), int(FirstUnit), OemBank}));
    QVERIFY(first->writeEnabled());

    if (unplugged) {
        // The port notices the lost link on its own before it looks for the interface again.
        QTest::qWait(LinkLossSettleMs);
        usb.plug();
        QVERIFY(fixture.connect());
    } else {
        fixture.bus().setBusError(false);
    }
    recorder.clear();
    fixture.master->writeBank(DeviceData::Class102, DALI_Instruction::ShortAddress, NextUnit,
                              OemBank, OemGtinLocation, {0x22, 0x22});
    QVERIFY(recorder.waitForJobEnds());
    QVERIFY(fixture.waitIdle());

    QCOMPARE(recorder.errors(), QList<int>());
    QCOMPARE(next->bank(OemBank).data.mid(OemGtinLocation, 2), QByteArray::fromHex("2222"));
    QVERIFY(!first->writeEnabled());
    QVERIFY(!next->writeEnabled());
    QCOMPARE(first->bank(OemBank).at(Bank::LockByte), quint8(Bank::Locked));
    // Nothing but its lock byte changed in the first unit: the unlocking and the locking.
    QCOMPARE(first->bank(OemBank).data.toHex(), firstBank.toHex());
}

QTEST_GUILESS_MAIN(tst_BankJobs)
#include "tst_bankjobs.moc"
