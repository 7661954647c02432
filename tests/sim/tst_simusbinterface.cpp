// The simulated USB-to-DALI interface from the USB side, without the program's port: it
// serves DALI requests only once the host has finished its handshake.

#include "sim/scriptedendpoint.h"
#include "sim/simusbinterface.h"

#include <QtTest>

using namespace sim;
using namespace sim::usbproto;

namespace {

constexpr int IdleTimeoutMs = 5000;
constexpr int EmptyReadTimeoutMs = 1; // everything is there already

enum HandshakeStep { StepModeSetup, StepVersionRequest, StepFirstAck, StepFinalAck, StepModeRun };
using Steps = QList<int>;

SimReport hostReport(int step)
{
    SimReport r;
    auto fill = [&r](quint8 kind, const quint8 *payload, int length, int covered) {
        r[0] = kind;
        for (int i = 0; i < length; ++i)
            r[PayloadStart + i] = payload[i];
        r.seal(covered);
    };
    switch (step) {
    case StepModeSetup:
    case StepModeRun:
        fill(ModeCommand, ModeCommandHeader, sizeof(ModeCommandHeader), ModeCommandCovered);
        r[ModeByte] = step == StepModeSetup ? 2 : 1;
        r.seal(ModeCommandCovered);
        break;
    case StepVersionRequest:
        fill(VersionRequest, VersionRequestPayload, sizeof(VersionRequestPayload),
             VersionRequestCovered);
        break;
    case StepFirstAck:
        fill(HostAck, FirstHostAckPayload, sizeof(FirstHostAckPayload), FirstHostAckCovered);
        break;
    default:
        fill(HostAck, FinalHostAckPayload, sizeof(FinalHostAckPayload), FinalHostAckCovered);
        break;
    }
    return r;
}

SimReport request()
{
    SimReport r;
    r[0] = Request;
    r[BitsByte] = 16;
    r[FlagsByte] = FlagAnswer;
    r[DataByte] = 0x90;
    r[DataByte + 1] = 0xFF;
    r.seal(RequestCovered);
    return r;
}

// The USB side of one open of the interface.
struct Host
{
    explicit Host(SimUsbInterface &i)
        : interface(i)
    {
        QCOMPARE(interface.open(&generation), int(LIBUSB_SUCCESS));
        QCOMPARE(interface.claim(generation), int(LIBUSB_SUCCESS));
    }
    void write(const SimReport &report)
    {
        const QByteArray bytes = report.toByteArray();
        int transferred = 0;
        QCOMPARE(interface.write(generation, reinterpret_cast<const unsigned char *>(bytes.data()),
                                 bytes.size(), &transferred),
                 int(LIBUSB_SUCCESS));
    }
    // The kinds of every report on the IN endpoint once the interface has dealt with
    // everything written so far.
    QList<int> readKinds()
    {
        QList<int> kinds;
        if (!interface.waitIdle(IdleTimeoutMs))
            return {-1};
        unsigned char data[ReportLength];
        int transferred = 0;
        while (interface.read(generation, data, ReportLength, &transferred, EmptyReadTimeoutMs)
               == LIBUSB_SUCCESS)
            kinds << data[0];
        return kinds;
    }

    SimUsbInterface &interface;
    quint64 generation = 0;
};

} // namespace

class TestSimUsbInterface : public QObject
{
    Q_OBJECT

private slots:
    void requestsWaitForTheHandshake_data();
    void requestsWaitForTheHandshake();
    void aNewOpenNeedsANewHandshake();
};

void TestSimUsbInterface::requestsWaitForTheHandshake_data()
{
    QTest::addColumn<Steps>("handshake");
    QTest::addColumn<bool>("served");

    QTest::newRow("no handshake") << Steps {} << false;
    QTest::newRow("mode acknowledged only") << Steps {StepModeSetup} << false;
    QTest::newRow("version exchange without its final acknowledgement")
            << Steps {StepModeSetup, StepVersionRequest, StepFirstAck} << false;
    QTest::newRow("version exchange without a mode command")
            << Steps {StepVersionRequest, StepFirstAck, StepFinalAck} << false;
    QTest::newRow("whole handshake")
            << Steps {StepModeSetup, StepVersionRequest, StepFirstAck, StepFinalAck, StepModeRun}
            << true;
}

void TestSimUsbInterface::requestsWaitForTheHandshake()
{
    QFETCH(Steps, handshake);
    QFETCH(bool, served);

    ScriptedEndpoint endpoint;
    endpoint.setResponder([](quint32, int) { return BusAnswer::answer(0x42); });
    SimUsbInterface interface(&endpoint);
    Host host(interface);
    for (int step : qAsConst(handshake)) {
        host.write(hostReport(step));
        host.readKinds();
    }

    host.write(request());
    QCOMPARE(host.readKinds(), served ? (QList<int> {Reply, Reply}) : QList<int> {});
    QCOMPARE(interface.busLog().size(), served ? 1 : 0);
}

void TestSimUsbInterface::aNewOpenNeedsANewHandshake()
{
    ScriptedEndpoint endpoint;
    SimUsbInterface interface(&endpoint);
    {
        Host first(interface);
        for (int step :
             {StepModeSetup, StepVersionRequest, StepFirstAck, StepFinalAck, StepModeRun})
            first.write(hostReport(step));
        first.readKinds();
        first.write(request());
        QCOMPARE(first.readKinds().size(), 2);
        interface.close(first.generation);
    }
    Host second(interface);
    second.write(request());
    QVERIFY(second.readKinds().isEmpty());
    QCOMPARE(interface.busLog().size(), 1);
}

QTEST_GUILESS_MAIN(TestSimUsbInterface)
#include "tst_simusbinterface.moc"
