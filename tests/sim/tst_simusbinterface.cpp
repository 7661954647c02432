// The simulated USB-to-DALI interface from the USB side, without the program's port: it
// serves DALI requests only once the host has finished its handshake, and hands each reply
// over when the bus has it.

#include "sim/buspresets.h"
#include "sim/scriptedendpoint.h"
#include "sim/simbus.h"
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

    void handshake()
    {
        for (int step :
             {StepModeSetup, StepVersionRequest, StepFirstAck, StepFinalAck, StepModeRun})
            write(hostReport(step));
        readKinds();
    }

    SimUsbInterface &interface;
    quint64 generation = 0;
};

// A bus whose answers lie far ahead of the real clock: no reply is due while a test runs.
class FarAheadEndpoint : public BusEndpoint
{
public:
    BusAnswer forward(quint32, int) override { return BusAnswer::answer(Answer); }
    BusAnswer schedule(quint32 frame, int bits, BusClock::time_point *answerAt) override
    {
        *answerAt = BusClock::now() + std::chrono::hours(1);
        return forward(frame, bits);
    }
    bool busError() const override { return false; }
    void raiseBusError() { notifyBusError(true); }

    static constexpr quint8 Answer = 0x42;
};

} // namespace

class TestSimUsbInterface : public QObject
{
    Q_OBJECT

private slots:
    void requestsWaitForTheHandshake_data();
    void requestsWaitForTheHandshake();
    void aNewOpenNeedsANewHandshake();
    void instantRepliesAreThereWhenTheWriteReturns();
    void daliTimedRepliesComeWhenTheBusHasThem();
    void repliesAreHeldUntilDue();
    void unplugEndsAHeldBackReply_data();
    void unplugEndsAHeldBackReply();
    void releaseSendsRepliesHeldBackAfterItToo();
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

void TestSimUsbInterface::instantRepliesAreThereWhenTheWriteReturns()
{
    // Like a real interface, the simulated one answers within its own time whatever the
    // host's threads are doing: no wait for the interface, only the reads.
    ScriptedEndpoint endpoint;
    endpoint.setResponder([](quint32, int) { return BusAnswer::answer(0x42); });
    SimUsbInterface interface(&endpoint);
    Host host(interface);
    host.handshake();

    const int before = interface.repliesSent();
    host.write(request());
    QCOMPARE(interface.repliesSent() - before, 2);
    unsigned char data[ReportLength];
    int transferred = 0;
    for (int reply = 0; reply < 2; ++reply) {
        QCOMPARE(interface.read(host.generation, data, ReportLength, &transferred,
                                EmptyReadTimeoutMs),
                 int(LIBUSB_SUCCESS));
        QCOMPARE(int(data[0]), int(Reply));
    }
}

void TestSimUsbInterface::daliTimedRepliesComeWhenTheBusHasThem()
{
    // At DALI speed too the answer is made within the write, so no thread of the interface
    // has to wake on time; the reading host gets it once the backward frame has ended.
    auto bus = BusPresets::oneAddressedUnit();
    bus->setTiming(SimBus::Timing::Dali);
    SimUsbInterface interface(bus.get());
    Host host(interface);
    host.handshake();

    QElapsedTimer sinceWrite;
    sinceWrite.start();
    const int before = interface.repliesSent();
    host.write(request());
    QCOMPARE(interface.repliesSent() - before, 2);
    unsigned char data[ReportLength];
    int transferred = 0;
    for (int reply = 0; reply < 2; ++reply) {
        QCOMPARE(interface.read(host.generation, data, ReportLength, &transferred,
                                IdleTimeoutMs),
                 int(LIBUSB_SUCCESS));
        QCOMPARE(int(data[0]), int(Reply));
    }
    QCOMPARE(int(data[BitsByte]), int(StatusBackwardFrame));
    QCOMPARE(int(data[FlagsByte]), 1);
    const qint64 answerUs = SimBus::transactionUs(16, true) - SimBus::SettlingUs;
    QVERIFY2(sinceWrite.nsecsElapsed() / 1000 >= answerUs,
             qPrintable(QString::number(sinceWrite.nsecsElapsed() / 1000)));
}

void TestSimUsbInterface::repliesAreHeldUntilDue()
{
    FarAheadEndpoint endpoint;
    SimUsbInterface interface(&endpoint);
    Host host(interface);
    host.handshake();

    const int before = interface.repliesSent();
    host.write(request());
    QCOMPARE(interface.repliesSent() - before, 2);
    QCOMPARE(interface.busLog().size(), 1);
    unsigned char data[ReportLength];
    int transferred = 0;
    QCOMPARE(interface.read(host.generation, data, ReportLength, &transferred,
                            EmptyReadTimeoutMs),
             int(LIBUSB_ERROR_TIMEOUT));

    // A bus event goes out at once, ahead of the replies still on the bus.
    endpoint.raiseBusError();
    QCOMPARE(interface.read(host.generation, data, ReportLength, &transferred,
                            EmptyReadTimeoutMs),
             int(LIBUSB_SUCCESS));
    QCOMPARE(int(data[0]), int(BusEvent));
    QCOMPARE(int(data[BitsByte]), int(EventBusError));
    QCOMPARE(interface.read(host.generation, data, ReportLength, &transferred,
                            EmptyReadTimeoutMs),
             int(LIBUSB_ERROR_TIMEOUT));
}

void TestSimUsbInterface::unplugEndsAHeldBackReply_data()
{
    QTest::addColumn<int>("heldStep");

    QTest::newRow("frame reply held") << 0;
    QTest::newRow("answer held") << 1;
}

void TestSimUsbInterface::unplugEndsAHeldBackReply()
{
    QFETCH(int, heldStep);

    // Far longer than any wait below: a wait that ends only with the delay fails them all.
    constexpr int HeldBackMs = 20000;
    constexpr int PromptMs = 2000;
    ScriptedEndpoint endpoint;
    endpoint.setResponder([](quint32, int) { return BusAnswer::answer(0x42); });
    SimUsbInterface interface(&endpoint);
    {
        Host first(interface);
        first.handshake();
        SimUsbInterface::StepFault late;
        late.fault = SimUsbInterface::ReplyFault::Delay;
        late.delayMs = HeldBackMs;
        interface.setStepFault(heldStep, late);
        first.write(request());
        // Unplugged while the frame is on the bus and a reply held back.
        QTRY_COMPARE(interface.busLog().size(), 1);
        interface.unplug();
    }
    // The unplugged interface is done with the request at once.
    QVERIFY(interface.waitIdle(PromptMs));
    interface.plug();

    // The new link's handshake is answered promptly, and nothing of the old link comes
    // with it.
    Host second(interface);
    second.write(hostReport(StepModeSetup));
    unsigned char data[ReportLength];
    int transferred = 0;
    QCOMPARE(interface.read(second.generation, data, ReportLength, &transferred, PromptMs),
             int(LIBUSB_SUCCESS));
    QCOMPARE(int(data[0]), int(Ack));
    for (int step : {StepVersionRequest, StepFirstAck, StepFinalAck, StepModeRun})
        second.write(hostReport(step));
    QCOMPARE(second.readKinds(), (QList<int> {VersionText, Ack, Ack}));
    second.write(request());
    QCOMPARE(second.readKinds(), (QList<int> {Reply, Reply}));
}

// A test lets held-back replies go once the host has given up on them; the interface's
// worker may come to a held-back reply only after that, as a busy machine runs it late, and
// must not hold it back then.
void TestSimUsbInterface::releaseSendsRepliesHeldBackAfterItToo()
{
    constexpr int HeldBackMs = 20000;
    ScriptedEndpoint endpoint;
    endpoint.setResponder([](quint32, int) { return BusAnswer::answer(0x42); });
    SimUsbInterface interface(&endpoint);
    Host host(interface);
    host.handshake();
    SimUsbInterface::StepFault late;
    late.fault = SimUsbInterface::ReplyFault::Delay;
    late.delayMs = HeldBackMs;
    // The worker is held by the first request while the second, late too, waits behind it.
    interface.setStepFault(1, late);
    host.write(request());
    QTRY_COMPARE(interface.busLog().size(), 1);
    interface.setStepFault(1, late);
    host.write(request());
    interface.sendDelayedRepliesNow();
    QCOMPARE(host.readKinds(), (QList<int> {Reply, Reply, Reply, Reply}));
}

QTEST_GUILESS_MAIN(TestSimUsbInterface)
#include "tst_simusbinterface.moc"
