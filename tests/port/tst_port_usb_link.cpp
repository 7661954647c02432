// The USB port's link: search, handshake and firmware version, unplug and plug, handshake
// retries, close, and destruction, through the real Port_USB over the simulated interface.

#include "helper_portfixture.h"

#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

using sim::SimUsbInterface;
using HandshakeFault = SimUsbInterface::HandshakeFault;

namespace {

const QString ExitBanner = QString(47, '-') + "prot thread exit" + QString(58, '-');
// The bound within which a port's destruction returns, and the tries that may reach it.
constexpr qint64 PromptMs = 300;
constexpr int PromptAttempts = 3;

} // namespace

class TestPortUsbLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_capture = std::make_unique<DebugCapture>(); }
    void cleanupTestCase() { m_capture.reset(); }
    void init() { m_capture->clear(); }

    void connectsAndReportsFirmware();
    void unplugDisconnectsAndPlugReconnects();
    void reconnectsUnderBackToBackTransfers();
    void handshakeVariants_data();
    void handshakeVariants();
    void handshakeWaitsForRunningTransactions();
    void transferBeforeHandshakeFailsAtOnce();
    void fourFailedHandshakesReleaseAndReopen();
    void openOrClaimFailureKeepsSearching();
    void closeWhileConnectedReportsOnceAndSearchesAgain();
    void closeWithoutDeviceEmitsNothing();
    void destructionReturnsPromptly_data();
    void destructionReturnsPromptly();
    void realLibusbWithoutInterfaceKeepsSearching();

private:
    // QtTest installs its own message handler when it starts: capture from then on.
    std::unique_ptr<DebugCapture> m_capture;
    DebugCapture &m_debug() { return *m_capture; }
};

void TestPortUsbLink::connectsAndReportsFirmware()
{
    SimPortFixture fx;
    fx.interface.setFirmwareVersion("LUM-DALI 2.31");
    QVERIFY(!fx.port->deviceInfo("firmwareVersion").isValid());
    QVERIFY(fx.connect());

    QVERIFY(fx.port->isOpen());
    QCOMPARE(fx.port->deviceInfo("firmwareVersion"), QVariant(QString("LUM-DALI 2.31")));
    QCOMPARE(fx.port->deviceInfos().keys(), QStringList {"firmwareVersion"});
    QVERIFY(!fx.port->deviceInfo("serial").isValid());
    QCOMPARE(fx.recorder.states, QList<int> {Port::Connected});
    const QStringList lines = m_debug().lines();
    QVERIFY(lines.indexOf("insert") >= 0);
    QVERIFY(lines.indexOf("LUM-DALI 2.31") > lines.indexOf("insert"));
    QVERIFY(fx.port->setOption(1, 2));
    QVERIFY(fx.port->setOptions(3));
}

void TestPortUsbLink::unplugDisconnectsAndPlugReconnects()
{
    SimPortFixture fx;
    fx.interface.setFirmwareVersion("1.0");
    QVERIFY(fx.connect());

    fx.interface.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(fx.recorder.states,
                              (QList<int> {Port::Connected, Port::Disconnected}), 2000);
    QVERIFY(!fx.port->isOpen());
    try {
        fx.port->transfer(makeRequest(16, 0, 0xFF00), nullptr, 3);
        QFAIL("no exception");
    } catch (Port::DevState state) {
        QCOMPARE(state, Port::NOT_FOUND_DEVICE);
    }

    fx.interface.setFirmwareVersion("1.1");
    fx.interface.plug();
    QTRY_COMPARE_WITH_TIMEOUT(fx.recorder.states,
                              (QList<int> {Port::Connected, Port::Disconnected, Port::Connected}),
                              4000);
    QCOMPARE(fx.port->deviceInfo("firmwareVersion"), QVariant(QString("1.1")));
    fx.endpoint.setResponder(echoLowByte);
    Frame reply;
    QCOMPARE(fx.port->transfer(makeRequest(16, 0x01, 0xFF44), &reply, 3), Port::Ack);
    QCOMPARE(reply.data, 0x44u);
    QCOMPARE(fx.interface.openCount(), 2);
}

void TestPortUsbLink::reconnectsUnderBackToBackTransfers()
{
    // A search or a looping sequence keeps sending while the interface is unplugged and
    // plugged in again: the handshake must still get its turn.
    SimPortFixture fx;
    fx.endpoint.setResponder(echoLowByte);
    QVERIFY(fx.connect());

    std::atomic<bool> stop {false};
    std::atomic<int> answered {0};
    std::atomic<int> noAdapter {0};
    std::thread sender([&] {
        while (!stop) {
            try {
                Frame reply;
                if (fx.port->transfer(makeRequest(16, 0x01, 0xFF42), &reply, 3) == Port::Ack
                    && reply.data == 0x42)
                    ++answered;
            } catch (Port::DevState state) {
                if (state == Port::NOT_FOUND_DEVICE)
                    ++noAdapter;
            }
        }
    });
    const auto joinSender = qScopeGuard([&] {
        stop = true;
        sender.join();
    });

    QTRY_VERIFY(answered > 0);
    fx.interface.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(fx.recorder.states,
                              (QList<int> {Port::Connected, Port::Disconnected}), 2000);
    fx.interface.plug();
    QTRY_COMPARE_WITH_TIMEOUT(fx.recorder.states,
                              (QList<int> {Port::Connected, Port::Disconnected, Port::Connected}),
                              5000);
    const int answeredBefore = answered;
    QTRY_VERIFY(answered > answeredBefore);
    // Until the link was up again the sender was told at once that there is no adapter.
    QVERIFY(noAdapter > 0);
}

void TestPortUsbLink::handshakeVariants_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("times");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("lengthByte");
    QTest::addColumn<QVariant>("firmware"); // invalid: never stored

    const QVariant none;
    // clang-format off
    QTest::newRow("three characters")      << int(HandshakeFault::None) << 0 << QByteArray("1.2") << -1 << QVariant(QString("1.2"));
    QTest::newRow("cut at embedded zero")  << int(HandshakeFault::None) << 0 << QByteArray("1\0002\0\0", 5) << -1 << QVariant(QString("1"));
    QTest::newRow("empty text")            << int(HandshakeFault::None) << 0 << QByteArray() << -1 << QVariant(QString());
    QTest::newRow("length past the end")   << int(HandshakeFault::None) << 0 << QByteArray("1.2") << 59 << none;
    QTest::newRow("no version reply")      << int(HandshakeFault::NoVersionReply) << 1 << QByteArray("1.2") << -1 << none;
    QTest::newRow("mode 2 ignored")        << int(HandshakeFault::IgnoreModeCommand) << 1 << QByteArray("1.2") << -1 << none;
    QTest::newRow("mode 2: wrong kind")    << int(HandshakeFault::WrongAckKind) << 1 << QByteArray("1.2") << -1 << none;
    QTest::newRow("mode 2: bad checksum")  << int(HandshakeFault::BadAckChecksum) << 1 << QByteArray("1.2") << -1 << none;
    // clang-format on
}

void TestPortUsbLink::handshakeVariants()
{
    QFETCH(int, fault);
    QFETCH(int, times);
    QFETCH(QByteArray, text);
    QFETCH(int, lengthByte);
    QFETCH(QVariant, firmware);

    // Only mode 1 decides the handshake; the version is stored only when its exchange works.
    SimPortFixture fx;
    fx.interface.setFirmwareVersion(text, lengthByte);
    fx.interface.setHandshakeFault(HandshakeFault(fault), times);
    QVERIFY(fx.connect());
    QCOMPARE(fx.interface.openCount(), 1);
    QCOMPARE(fx.port->deviceInfo("firmwareVersion"), firmware);
    if (firmware.isValid())
        QVERIFY(m_debug().lines().contains(firmware.toString()));
}

void TestPortUsbLink::handshakeWaitsForRunningTransactions()
{
    // The handshake reads the IN endpoint itself: it must never run inside a transaction.
    SimPortFixture fx;
    fx.port->open();
    QTRY_COMPARE(fx.interface.openCount(), 1);
    Port::TransactionLock lock = fx.port->lockTransactions();
    QTRY_COMPARE_WITH_TIMEOUT(m_debug().count("insert"), 1, 3000);
    QTest::qWait(200);
    QCOMPARE(fx.interface.modeCommandCount(), 0);
    QVERIFY(fx.recorder.states.isEmpty());

    lock.unlock();
    QTRY_COMPARE(fx.recorder.states, QList<int> {Port::Connected});
}

void TestPortUsbLink::transferBeforeHandshakeFailsAtOnce()
{
    SimPortFixture fx;
    // The first handshake fails, so the link stays down for more than two seconds after
    // the device was opened.
    fx.interface.setHandshakeFault(HandshakeFault::IgnoreModeCommand, 2);
    fx.port->open();
    QTRY_COMPARE(fx.interface.openCount(), 1);
    QVERIFY(fx.port->isOpen());
    QElapsedTimer timer;
    timer.start();
    try {
        fx.port->transfer(makeRequest(16, 0x01, 0xFF90), nullptr, 3);
        QFAIL("no exception");
    } catch (Port::DevState state) {
        QCOMPARE(state, Port::NOT_FOUND_DEVICE);
    }
    // Neither behind the handshake nor waiting for replies that never come.
    QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(fx.interface.busLog().isEmpty());
    for (const QByteArray &report : fx.interface.receivedReports())
        QVERIFY(quint8(report.at(0)) != 0xA0);
    QVERIFY(fx.connect());
}

void TestPortUsbLink::fourFailedHandshakesReleaseAndReopen()
{
    SimPortFixture fx;
    // Each failed handshake sends mode 2 and mode 1, both ignored.
    fx.interface.setHandshakeFault(HandshakeFault::IgnoreModeCommand, 8);
    QVERIFY(fx.connect(10000));
    QCOMPARE(fx.interface.modeCommandCount(), 8 + 2);
    QCOMPARE(m_debug().count("insert"), 5);
    QCOMPARE(fx.interface.releaseCount(), 1);
    QCOMPARE(fx.interface.closeCount(), 1);
    QCOMPARE(fx.interface.openCount(), 2);
    QCOMPARE(fx.interface.claimCount(), 2);
    QCOMPARE(fx.recorder.states, QList<int> {Port::Connected}); // the release is silent
    QCOMPARE(fx.backend->violations(), 0);
}

void TestPortUsbLink::openOrClaimFailureKeepsSearching()
{
    SimPortFixture fx;
    fx.interface.failOpen(2);
    fx.interface.failClaim(1);
    QVERIFY(fx.connect());
    QCOMPARE(fx.interface.openCount(), 2); // the failed claim's open, then a fresh one
    QCOMPARE(fx.interface.claimCount(), 1);
    QCOMPARE(fx.interface.closeCount(), 1);
    // The failed claim closes the device it had opened and says so.
    QCOMPARE(fx.recorder.states, (QList<int> {Port::Disconnected, Port::Connected}));
}

void TestPortUsbLink::closeWhileConnectedReportsOnceAndSearchesAgain()
{
    SimPortFixture fx;
    QVERIFY(fx.connect());
    // The port thread goes back to searching right after a close; hold the device back for
    // two searches so the checks below see it closed.
    fx.interface.failOpen(2);
    // The port thread is blocked in its read when close comes from this thread.
    fx.port->close();
    QVERIFY(!fx.port->isOpen());
    fx.port->close();
    QTRY_COMPARE_WITH_TIMEOUT(fx.recorder.states,
                              (QList<int> {Port::Connected, Port::Disconnected, Port::Connected}),
                              4000);
    QCOMPARE(fx.backend->violations(), 0);
}

void TestPortUsbLink::closeWithoutDeviceEmitsNothing()
{
    SimPortFixture fx;
    fx.port->close();
    QTest::qWait(10);
    QVERIFY(fx.recorder.states.isEmpty());
}

void TestPortUsbLink::destructionReturnsPromptly_data()
{
    QTest::addColumn<QString>("phase");
    QTest::newRow("connected") << "connected";
    QTest::newRow("searching") << "searching";
    QTest::newRow("waiting before the handshake") << "inserted";
    QTest::newRow("never opened") << "idle";
}

void TestPortUsbLink::destructionReturnsPromptly()
{
    QFETCH(QString, phase);
    // The port waits out none of its pauses (a second before the handshake); a busy machine
    // can still wake any thread late, so the quickest of a few tries is the one that counts.
    qint64 quickest = std::numeric_limits<qint64>::max();
    for (int attempt = 0; attempt < PromptAttempts && quickest >= PromptMs; ++attempt) {
        SimPortFixture fx;
        if (phase == "connected") {
            QVERIFY(fx.connect());
        } else if (phase == "searching") {
            fx.interface.unplug();
            fx.port->open();
            QTest::qWait(50);
        } else if (phase == "inserted") {
            fx.port->open();
            QTRY_VERIFY(m_debug().lines().isEmpty() && fx.interface.openCount() == 1);
        }
        m_debug().clear();

        QElapsedTimer timer;
        timer.start();
        fx.port.reset();
        quickest = std::min(quickest, timer.elapsed());

        QStringList expected;
        if (phase != "idle")
            expected << ExitBanner;
        expected << "~Port_USB()";
        QCOMPARE(m_debug().lines(), expected);
        QCOMPARE(ExitBanner.size(), 121);
        QCoreApplication::processEvents();
        // A device that was open is closed with Disconnected, connected or not.
        const bool deviceOpen = phase == "connected" || phase == "inserted";
        QCOMPARE(fx.recorder.count(Port::Disconnected), deviceOpen ? 1 : 0);
        QCOMPARE(fx.backend->violations(), 0);
        QCOMPARE(fx.backend->liveContexts(), 0);
    }
    QVERIFY2(quickest < PromptMs, qPrintable(QString::number(quickest)));
}

void TestPortUsbLink::realLibusbWithoutInterfaceKeepsSearching()
{
    // The real backend on this machine: no interface is plugged in.
    auto port = std::make_unique<Port_USB>();
    port->open();
    QTest::qWait(300);
    QVERIFY(!port->isOpen());
    QElapsedTimer timer;
    timer.start();
    port.reset();
    QVERIFY(timer.elapsed() < 300);
}

QTEST_GUILESS_MAIN(TestPortUsbLink)
#include "tst_port_usb_link.moc"
