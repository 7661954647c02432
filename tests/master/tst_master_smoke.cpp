// The bus master over a simulated bus: it connects, and a device-type load reaches the unit.

#include "simmasterfixture.h"

#include "data/paramkeys.h"
#include "sim/buspresets.h"

#include <QtTest>

class tst_MasterSmoke : public QObject
{
    Q_OBJECT

private slots:
    void deviceTypeLoadReachesTheUnit();
};

void tst_MasterSmoke::deviceTypeLoadReachesTheUnit()
{
    SimMasterFixture fixture(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(fixture.connect());
    // The recorder is attached before the load starts, so it sees the signals the load job emits.
    MasterRecorder recorder(fixture.master.data());

    const QSharedPointer<DeviceData> device = fixture.master->createDevice(DeviceData::Class102, 0);
    QVERIFY(device);
    // The operation level is set before load() so the load queries device types; the only recorded
    // name is loaderFinish, and the device then holds the preset unit's type list.
    fixture.master->setOperationLevel(QueryDeviceTypes);
    fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    QVERIFY(recorder.waitForJobEnds());
    QVERIFY(fixture.waitIdle());
    QCOMPARE(recorder.names(), QStringList {QStringLiteral("loaderFinish")});
    QCOMPARE(device->intList(QLatin1String(ParamKey::DeviceTypes)),
             (QList<int> {6, 49, 50, 51, 52}));
    // The bus is not quiescent once the load has finished.
    QVERIFY(!fixture.bus().quiescent());
}

QTEST_GUILESS_MAIN(tst_MasterSmoke)
#include "tst_master_smoke.moc"
