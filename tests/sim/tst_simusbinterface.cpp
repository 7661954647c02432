// The simulated USB-to-DALI interface from the USB side, without the program's port: it
// serves DALI requests only once the host has finished its handshake.

#include "sim/scriptedendpoint.h"
#include "sim/simusbinterface.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>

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

// A bus that models its timing: each frame takes until the test lets it through.
class GatedEndpoint : public BusEndpoint
{
public:
    BusAnswer forward(quint32, int) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::milliseconds(IdleTimeoutMs),
                           [this] { return m_open; });
        return BusAnswer::answer(0x42);
    }
    bool busError() const override { return false; }
    bool modelsTiming() const override { return true; }

    bool waitEntered(int frames)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(IdleTimeoutMs),
                                  [&] { return m_entered >= frames; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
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
    void timedBusLeavesTheWriteFree();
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

void TestSimUsbInterface::timedBusLeavesTheWriteFree()
{
    GatedEndpoint endpoint;
    SimUsbInterface interface(&endpoint);
    Host host(interface);
    host.handshake();

    const int before = interface.repliesSent();
    host.write(request());
    // The write came back while the frame is still on the bus.
    QVERIFY(endpoint.waitEntered(1));
    QCOMPARE(interface.repliesSent(), before);
    endpoint.open();
    QCOMPARE(host.readKinds(), (QList<int> {Reply, Reply}));
}

QTEST_GUILESS_MAIN(TestSimUsbInterface)
#include "tst_simusbinterface.moc"
