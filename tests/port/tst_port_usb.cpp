// The USB port's report protocol and transactions, through the real Port_USB over the
// simulated interface: one connected port serves every test of this file.

#include "helper_portfixture.h"

#include "sim/simreport.h"

#include <QtTest>

#include <atomic>
#include <limits>
#include <thread>

using sim::SimUsbInterface;
using ReplyFault = SimUsbInterface::ReplyFault;

namespace {

// Sentinel for the `answer` column: the responder gives no answer. It is negative so it cannot
// clash with an answer byte, which is 0 to 255.
constexpr int NoAnswer = -1;
// Sentinel for the `answer` column: the responder reports a framing error instead of a byte.
constexpr int Framing = -2;
// Sentinel for the `faultStep` column: no step gets a fault. Real step indexes start at 0.
constexpr int NoFault = -1;
// Both initTestCase and the sequence test give this to the interface. The sequence test expects
// request n to carry FirstSequence + n in byte 3, so 0x7E and then 0x7F.
constexpr quint8 FirstSequence = 0x7E;
// A late reply comes this long after its step, unless the test sends it earlier.
constexpr int LateReplyMs = 5000;
// How long a step waits for its reply, and the bound within which it must give up.
constexpr int ReplyWaitMs = 100;
// Upper bound for a giving-up transfer. Only the quickest of up to GiveUpAttempts tries must stay
// under it, so one late wake-up does not fail the test.
constexpr int GiveUpMs = 300;
constexpr int GiveUpAttempts = 5;
// How long a busy machine may leave the port's reading thread waiting, several steps' waits.
constexpr int HeldThreadMs = 400;
// Generous bound for events that come at once on an idle machine.
constexpr int SettleMs = 5000;

// Builds a 64-byte report: the listed bytes, padded with zeros. leftJustified does not truncate,
// so a list of more than 64 values would give a longer array.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result.leftJustified(64, '\0');
}

// Returns the report after SimReport::seal over `covered` bytes. The bad-report rows start from a
// valid report and then break only the field they name.
QByteArray sealed(QByteArray report, int covered)
{
    sim::SimReport r(report);
    r.seal(covered);
    return r.toByteArray();
}

} // namespace

// All tests but a few share one connected fixture. The handshake, sequence and link tests build a
// local SimPortFixture, because they need a fresh connect.
class TestPortUsb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void checksumCheckValues_data();
    void checksumCheckValues();
    void handshakeReportsAreExact();
    void requestReportCarriesFrameAndRunningSequence_data();
    void requestReportCarriesFrameAndRunningSequence();

    void transferConsumesOneReplyPerStep_data();
    void transferConsumesOneReplyPerStep();
    void transferWithoutDeviceThrowsNotFound();
    void failedReplyIsDiscardedByNextTransfer_data();
    void failedReplyIsDiscardedByNextTransfer();
    void replyTakenLateByThePortThreadStillCounts();
    void busEventDuringTransferIsSignalledNotQueued();
    void busInErrorFailsTransfer();
    void badReportsWhileConnectedAreDropped_data();
    void badReportsWhileConnectedAreDropped();

    void twoThreadsNeverInterleave();
    void transactionLockKeepsDependentTransfersTogether();

private:
    // Created and connected once in initTestCase and destroyed in cleanupTestCase. init resets its
    // responder, recorder and logs before each test.
    std::unique_ptr<SimPortFixture> m_fx;
};

void TestPortUsb::initTestCase()
{
    m_fx = std::make_unique<SimPortFixture>();
    m_fx->interface.setFirstSequence(FirstSequence);
    QVERIFY(m_fx->connect());
}

void TestPortUsb::cleanupTestCase()
{
    m_fx.reset();
}

void TestPortUsb::init()
{
    // Replaces whatever responder the previous test installed. A test that sends a request must
    // set its own.
    m_fx->endpoint.setResponder({});
    // Replies of an aborted request may still be on their way; let them land, and their
    // signals too.
    QVERIFY(m_fx->interface.waitDrained(SettleMs));
    // Delivers the queued signals of the previous test's late replies before the recorder is
    // cleared. Otherwise they would land in this test's recorder.states.
    QCoreApplication::processEvents();
    m_fx->recorder.clear();
    m_fx->interface.clearBusLog();
    m_fx->interface.clearReceivedReports();
}

void TestPortUsb::checksumCheckValues_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("crc");
    QTest::newRow("digits") << QByteArray("123456789") << 0x9322;
    QTest::newRow("abc") << QByteArray("abc") << 0xA477;
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
    QTest::newRow("mode 1 command") << QByteArray::fromHex("0001050100000000") << 0xB43C;
    QTest::newRow("mode 2 command") << QByteArray::fromHex("0001050200000000") << 0x7DF9;
    QTest::newRow("version request") << QByteArray::fromHex("0001030102000000") << 0x6B28;
    QTest::newRow("first version ack") << QByteArray::fromHex("0201000000") << 0x04A8;
    QTest::newRow("final version ack") << QByteArray::fromHex("000102") << 0x0980;
}

void TestPortUsb::checksumCheckValues()
{
    QFETCH(QByteArray, input);
    QFETCH(int, crc);
    const auto *data = reinterpret_cast<const quint8 *>(input.constData());
    // The port's checksum and the simulated interface's checksum must give the same value.
    // Otherwise every report sent one way would fail the other side's check.
    QCOMPARE(int(Port_USB::crc16(data, input.size())), crc);
    // The simulated interface computes it on its own; both must agree.
    QCOMPARE(int(sim::SimReport::crc16(data, input.size())), crc);
}

void TestPortUsb::handshakeReportsAreExact()
{
    // The handshake of the fixture's connect, as the interface received it.
    SimPortFixture fx;
    QVERIFY(fx.connect());
    const QVector<QByteArray> sent = fx.interface.receivedReports();
    // Five reports, in order: mode 2, version request, two version acknowledgements, mode 1.
    QCOMPARE(sent.size(), 5);
    // Byte 0 is the kind and bytes 1–2 are the checksum, low byte first. The checksum covers the
    // bytes from byte 3 on. Here 0xF9, 0x7D is the "mode 2 command" check value 0x7DF9 over 00 01
    // 05 02 00 00 00 00.
    QCOMPARE(sent.at(0), bytes({0xA3, 0xF9, 0x7D, 0x00, 0x01, 0x05, 0x02}));
    QCOMPARE(sent.at(1), bytes({0xAA, 0x28, 0x6B, 0x00, 0x01, 0x03, 0x01, 0x02}));
    QCOMPARE(sent.at(2), bytes({0x55, 0xA8, 0x04, 0x02, 0x01}));
    QCOMPARE(sent.at(3), bytes({0x55, 0x80, 0x09, 0x00, 0x01, 0x02}));
    // Mode 1 goes last, after the version exchange. Its checksum 0xB43C matches the "mode 1
    // command" row.
    QCOMPARE(sent.at(4), bytes({0xA3, 0x3C, 0xB4, 0x00, 0x01, 0x05, 0x01}));
}

void TestPortUsb::requestReportCarriesFrameAndRunningSequence_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("flags");
    QTest::addColumn<quint32>("data");
    QTest::addColumn<QByteArray>("payload"); // bytes 4 to 11
    // Traced payload for the 16-bit row: 0x10 is the bit count 16 and 0x31 the flags. Then come
    // the data, low byte first (c5 01 00), then 0xAA, 0xBB, 0xCC. For 24-bit the data gives 12 fe
    // c1.
    QTest::newRow("16-bit, byte 8 is 0")
            << 16 << 0x31 << quint32(0x01C5) << QByteArray::fromHex("1031c50100aabbcc");
    QTest::newRow("24-bit") << 24 << 0x64 << quint32(0xC1FE12)
                            << QByteArray::fromHex("186412fec1aabbcc");
}

void TestPortUsb::requestReportCarriesFrameAndRunningSequence()
{
    QFETCH(int, bits);
    QFETCH(int, flags);
    QFETCH(quint32, data);
    QFETCH(QByteArray, payload);

    // A fresh link: the sequence starts at the interface's acknowledgement.
    SimPortFixture fx;
    fx.interface.setFirstSequence(FirstSequence);
    QVERIFY(fx.connect());
    fx.interface.clearReceivedReports();
    const Frame request = makeRequest(bits, flags, data, 0xAA, 0xBB, 0xCC);
    // Two requests show the sequence advancing. The fresh fixture has no responder, so a transfer
    // may throw. Only the reports the interface received are checked, so the exception is ignored.
    for (int i = 0; i < 2; ++i) {
        try {
            fx.port->transfer(request, nullptr, 3);
        } catch (Port::DevState) { }
    }
    const QVector<QByteArray> sent = fx.interface.receivedReports();
    QCOMPARE(sent.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const sim::SimReport report(sent.at(i));
        QCOMPARE(report.kind(), quint8(0xA0));
        // The sequence runs on from the value the interface acknowledged: FirstSequence for the
        // first request, one more for the second.
        QCOMPARE(report[3], quint8(FirstSequence + i));
        QCOMPARE(sent.at(i).mid(4, 8), payload);
        // The checksum covers 9 bytes, the sequence byte plus the 8 payload bytes.
        QVERIFY(report.checksumOk(9));
        // Everything past the payload stays zero up to the 64-byte report size.
        QCOMPARE(sent.at(i).mid(12), QByteArray(52, '\0'));
    }
}

void TestPortUsb::transferConsumesOneReplyPerStep_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("answer"); // byte, NoAnswer or Framing
    QTest::addColumn<int>("faultStep");
    QTest::addColumn<int>("faultStatus");
    QTest::addColumn<bool>("nullReply");
    QTest::addColumn<int>("result"); // returned, or thrown when `thrown`
    QTest::addColumn<bool>("thrown");
    QTest::addColumn<int>("replies");
    QTest::addColumn<QList<int>>("busFrames");

    const QList<int> cmd {0xFF90};
    const QList<int> twice {0xFF90, 0xFF90};
    // clang-format off
    QTest::newRow("0x00 sent once")           << 16 << 0x00 << 0x42 << NoFault << 0 << false << int(Port::Oper_OK) << false << 1 << cmd;
    QTest::newRow("0x04 sent twice")          << 16 << 0x04 << 0x42 << NoFault << 0 << false << int(Port::Oper_OK) << false << 2 << twice;
    QTest::newRow("0x01 answer")              << 16 << 0x01 << 0x42 << NoFault << 0 << false << int(Port::Ack) << false << 2 << cmd;
    QTest::newRow("0x01 no answer")           << 16 << 0x01 << NoAnswer << NoFault << 0 << false << int(Port::AckTimeout) << false << 2 << cmd;
    QTest::newRow("0x01 framing error")       << 16 << 0x01 << Framing << NoFault << 0 << false << int(Port::FrameError) << false << 2 << cmd;
    QTest::newRow("0x01 null reply pointer")  << 16 << 0x01 << 0x42 << NoFault << 0 << true << int(Port::Ack) << false << 2 << cmd;
    QTest::newRow("0x05 twice with answer")   << 16 << 0x05 << 0x42 << NoFault << 0 << false << int(Port::Ack) << false << 3 << twice;
    // The DTR frames carry the 0xAA, 0xBB and 0xCC bytes given to makeRequest. Each adds one step
    // and one reply before the command.
    QTest::newRow("0x11 DTR0 then query")     << 16 << 0x11 << 0x42 << NoFault << 0 << false << int(Port::Ack) << false << 3 << QList<int>{ 0xA3AA, 0xFF90 };
    QTest::newRow("0x71 three DTRs")          << 16 << 0x71 << 0x42 << NoFault << 0 << false << int(Port::Ack) << false << 5 << QList<int>{ 0xA3AA, 0xC3BB, 0xC5CC, 0xFF90 };
    QTest::newRow("0x75 three DTRs, twice")   << 16 << 0x75 << NoAnswer << NoFault << 0 << false << int(Port::AckTimeout) << false << 6 << QList<int>{ 0xA3AA, 0xC3BB, 0xC5CC, 0xFF90, 0xFF90 };
    QTest::newRow("0x71 24-bit DTRs")         << 24 << 0x71 << 0x42 << NoFault << 0 << false << int(Port::Ack) << false << 5 << QList<int>{ 0xC130AA, 0xC131BB, 0xC132CC, 0xFF90 };
    QTest::newRow("answer step 0x10, flag 1") << 16 << 0x01 << 0x42 << 1 << 0x10 << false << int(Port::Ack) << false << 2 << cmd;
    // The port throws on step 0, yet the interface still runs the query and sends all 3 replies.
    // `replies` counts what the interface sent, not what the port read.
    QTest::newRow("0xE1 after DTR0")          << 16 << 0x11 << 0x42 << 0 << 0xE1 << false << int(Port::UnknownError) << true << 3 << QList<int>{ 0xA3AA, 0xFF90 };
    QTest::newRow("0xE2 on the command")      << 16 << 0x01 << 0x42 << 0 << 0xE2 << false << int(Port::BusError) << true << 2 << cmd;
    QTest::newRow("0xE2 in the answer step")  << 16 << 0x01 << 0x42 << 1 << 0xE2 << false << int(Port::BusError) << true << 2 << cmd;
    QTest::newRow("unknown status")           << 16 << 0x00 << 0x42 << 0 << 0x33 << false << int(Port::UnknownError) << true << 1 << cmd;
    QTest::newRow("unknown answer status")    << 16 << 0x01 << 0x42 << 1 << 0x07 << false << int(Port::UnknownError) << true << 2 << cmd;
    // clang-format on
}

void TestPortUsb::transferConsumesOneReplyPerStep()
{
    QFETCH(int, bits);
    QFETCH(int, flags);
    QFETCH(int, answer);
    QFETCH(int, faultStep);
    QFETCH(int, faultStatus);
    QFETCH(bool, nullReply);
    QFETCH(int, result);
    QFETCH(bool, thrown);
    QFETCH(int, replies);
    QFETCH(QList<int>, busFrames);

    // Only the answer to a query depends on `answer`. The responder ignores the frame and bit
    // count.
    m_fx->endpoint.setResponder([answer](quint32, int) {
        if (answer == NoAnswer)
            return sim::BusAnswer::none();
        if (answer == Framing)
            return sim::BusAnswer::framingError();
        return sim::BusAnswer::answer(quint8(answer));
    });
    if (faultStep != NoFault)
        m_fx->interface.setStepFault(faultStep, {ReplyFault::None, 0, faultStatus});

    // The shared fixture's reply counter runs across tests, so only the difference is compared.
    const int repliesBefore = m_fx->interface.repliesSent();
    Frame reply;
    reply.data = 0xDEADBEEF; // untouched unless the answer step copies into it
    int outcome = 0;
    bool threw = false;
    try {
        outcome = m_fx->port->transfer(makeRequest(bits, flags, 0xFF90, 0xAA, 0xBB, 0xCC),
                                       nullReply ? nullptr : &reply, 3);
    } catch (Port::DevState state) {
        outcome = state;
        threw = true;
    }
    QCOMPARE(outcome, result);
    QCOMPARE(threw, thrown);
    QVERIFY(m_fx->interface.waitIdle(1000));
    // waitIdle comes first, so that replies of an aborted request, still on their way when
    // transfer returned or threw, are counted too.
    QCOMPARE(m_fx->interface.repliesSent() - repliesBefore, replies);

    QList<int> seen;
    for (const auto &f : m_fx->interface.busLog()) {
        QCOMPARE(f.bits, bits);
        seen.append(int(f.frame));
    }
    QCOMPARE(seen, busFrames);

    // Ack and AckTimeout both fill the reply. Flags 1 with the answer byte for Ack, flags 0 with
    // data 0 for a timeout. The port only skips the fill when the pointer is null.
    if (outcome == Port::Ack || outcome == Port::AckTimeout) {
        if (!nullReply) {
            QCOMPARE(reply.type, quint8(0xA1));
            QCOMPARE(reply.flags, quint8(outcome == Port::Ack ? 1 : 0));
            QCOMPARE(reply.data & 0xFF, quint32(outcome == Port::Ack ? answer : 0));
            QVERIFY(reply.time.isValid());
            QVERIFY(reply.crc != 0);
        }
    } else {
        // Without an answer step, or when the transfer failed, the sentinel must survive.
        QCOMPARE(reply.data, 0xDEADBEEFu);
    }
    // The rest of an aborted request is discarded by the next transaction.
    QVERIFY(m_fx->interface.waitDrained(SettleMs));
    m_fx->endpoint.setResponder(echoLowByte);
    // With echoLowByte the test expects the low byte of the frame back, 0x91 for 0xFF91. Any
    // leftover reply from the row above would give a different value.
    QCOMPARE(m_fx->port->transfer(makeRequest(16, 0x01, 0xFF91), &reply, 3), Port::Ack);
    QCOMPARE(reply.data, 0x91u);
}

void TestPortUsb::transferWithoutDeviceThrowsNotFound()
{
    SimPortFixture fx; // never opened
    try {
        // The fixture's port was never opened or connected, so transfer must throw
        // NOT_FOUND_DEVICE rather than return a result.
        fx.port->transfer(makeRequest(16, 0, 0xFF00), nullptr, 3);
        QFAIL("no exception");
    } catch (Port::DevState state) {
        QCOMPARE(state, Port::NOT_FOUND_DEVICE);
    }
}

void TestPortUsb::failedReplyIsDiscardedByNextTransfer_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("writeError");
    QTest::addColumn<int>("expected");
    // The step's reply is held for LateReplyMs, long past the step's wait, so the port has to give
    // up with TransferError.
    QTest::newRow("late reply") << int(ReplyFault::Delay) << 1 << 0 << int(Port::TransferError);
    QTest::newRow("dropped reply") << int(ReplyFault::Drop) << 0 << 0 << int(Port::TransferError);
    QTest::newRow("corrupt reply")
            << int(ReplyFault::Corrupt) << 1 << 0 << int(Port::TransferError);
    QTest::newRow("wrong kind") << int(ReplyFault::WrongKind) << 1 << 0 << int(Port::TransferError);
    QTest::newRow("short report") << int(ReplyFault::Short) << 0 << 0 << int(Port::TransferError);
    // failWrites makes the port's next write fail with this libusb code instead of injecting a
    // reply fault.
    QTest::newRow("write fails") << int(ReplyFault::None) << 0 << int(LIBUSB_ERROR_IO)
                                 << int(Port::TransferError);
    QTest::newRow("write: no device")
            << int(ReplyFault::None) << 0 << int(LIBUSB_ERROR_NO_DEVICE) << int(Port::Disconnected);
}

void TestPortUsb::failedReplyIsDiscardedByNextTransfer()
{
    QFETCH(int, fault);
    QFETCH(int, step);
    QFETCH(int, writeError);
    QFETCH(int, expected);

    m_fx->endpoint.setResponder(echoLowByte);

    // A step waits about 101 ms and gives up long before the late reply comes (a
    // transaction that waited for it would end with Ack). A busy machine can wake any
    // thread late, so the quickest of a few tries is the one that counts.
    qint64 quickest = std::numeric_limits<qint64>::max();
    // Stops as soon as one try finished under GiveUpMs, after at most GiveUpAttempts tries. Each
    // try arms its fault again, because the previous try used it up.
    for (int attempt = 0; attempt < GiveUpAttempts && quickest >= GiveUpMs; ++attempt) {
        if (writeError != 0)
            m_fx->interface.failWrites(1, writeError);
        else
            m_fx->interface.setStepFault(step, {ReplyFault(fault), LateReplyMs, -1});
        QElapsedTimer timer;
        timer.start();
        try {
            m_fx->port->transfer(makeRequest(16, 0x01, 0xFF10), nullptr, 3);
            QFAIL("no exception");
        } catch (Port::DevState state) {
            QCOMPARE(int(state), expected);
        }
        const qint64 elapsed = timer.elapsed();
        quickest = std::min(quickest, elapsed);
        // A reply fault must have cost the full step wait before giving up. A failed write has
        // nothing to wait for, so that check is skipped.
        if (writeError == 0)
            QVERIFY2(elapsed >= ReplyWaitMs, qPrintable(QString::number(elapsed)));

        // Let the late reply arrive now.
        m_fx->interface.sendDelayedRepliesNow();
        QVERIFY(m_fx->interface.waitDrained(SettleMs));
    }
    // At least one try must have given up within the bound. This shows the port does not wait for
    // the late reply.
    QVERIFY2(quickest < GiveUpMs, qPrintable(QString::number(quickest)));

    // The next transaction must see only its own replies.
    Frame reply;
    // The late or broken replies of every try were released and drained above. An answer of 0x22
    // shows the port discarded them and did not take one as this request's reply.
    QCOMPARE(m_fx->port->transfer(makeRequest(16, 0x01, 0xFF22), &reply, 3), Port::Ack);
    QCOMPARE(reply.data, 0x22u);
    QVERIFY(m_fx->port->isOpen());
}

// The interface answers at once, but a busy machine runs the port's reading thread long after
// a step's wait would have ended: the reply was there in time, and the transaction has it.
void TestPortUsb::replyTakenLateByThePortThreadStillCounts()
{
    m_fx->endpoint.setResponder(echoLowByte);
    // The backend holds the next report for 400 ms, four times ReplyWaitMs. The reply reached the
    // port in time but its reading thread delivers it late.
    m_fx->backend->holdNextReport(HeldThreadMs);
    Frame reply;
    QCOMPARE(m_fx->port->transfer(makeRequest(16, 0x01, 0xFF33), &reply, 3), Port::Ack);
    QCOMPARE(reply.data, 0x33u);
    QCOMPARE(m_fx->port->transfer(makeRequest(16, 0x01, 0xFF44), &reply, 3), Port::Ack);
    QCOMPARE(reply.data, 0x44u);
}

void TestPortUsb::busEventDuringTransferIsSignalledNotQueued()
{
    // The bus fails and recovers while the command is on it.
    m_fx->endpoint.setResponder([this](quint32 frame, int bits) {
        // Only the command frame toggles the bus, so the error and recovery events fall between
        // the DTR step's reply and the command's reply.
        if (frame == 0xFF90) {
            m_fx->endpoint.setBusError(true);
            m_fx->endpoint.setBusError(false);
        }
        return echoLowByte(frame, bits);
    });
    Frame reply;
    QCOMPARE(m_fx->port->transfer(makeRequest(16, 0x11, 0xFF90, 0x05), &reply, 3), Port::Ack);
    QCOMPARE(reply.data, 0x90u);
    // The bus events reach the state signal in order, but the transfer above still returned Ack.
    QTRY_COMPARE(m_fx->recorder.states, (QList<int> {Port::BusError, Port::Oper_OK}));

    // frameNotify carries replies and bus events alike, in order of arrival.
    QTRY_COMPARE(m_fx->recorder.frames.size(), 5);
    QList<int> kinds;
    for (const Frame &f : m_fx->recorder.frames)
        kinds.append(f.type);
    // Five frames in arrival order: the DTR step's reply, the two 0xA2 bus events, then the
    // command's and the answer's replies.
    QCOMPARE(kinds, (QList<int> {0xA1, 0xA2, 0xA2, 0xA1, 0xA1}));
    // For the bus events, the bits field carries the event code. 0xE2 comes first, the status that
    // maps to BusError in the transfer test above.
    QCOMPARE(m_fx->recorder.frames.at(1).bits, quint8(0xE2));
    QCOMPARE(m_fx->recorder.frames.at(2).bits, quint8(0xE3));
}

void TestPortUsb::busInErrorFailsTransfer()
{
    // The bus is already in error before the request, not during it.
    m_fx->endpoint.setBusError(true);
    try {
        m_fx->port->transfer(makeRequest(16, 0x01, 0xFF90), nullptr, 3);
        QFAIL("no exception");
    } catch (Port::DevState state) {
        QCOMPARE(state, Port::BusError);
    }
    // The port refuses the request before anything is sent, so the bus log stays empty.
    QVERIFY(m_fx->interface.busLog().isEmpty());
    QTRY_COMPARE(m_fx->recorder.states, QList<int> {Port::BusError});

    m_fx->endpoint.setBusError(false);
    QTRY_COMPARE(m_fx->recorder.states, (QList<int> {Port::BusError, Port::Oper_OK}));
}

void TestPortUsb::badReportsWhileConnectedAreDropped_data()
{
    QTest::addColumn<QByteArray>("report");
    QByteArray reply = sealed(bytes({0xA1, 0, 0, 0x01, 0x10}), 9);
    QByteArray badCrc = reply;
    // Flips the lowest bit of byte 1, the checksum's low byte, so the report fails its check.
    badCrc[1] = char(badCrc.at(1) ^ 0x01);
    QTest::newRow("wrong checksum") << badCrc;
    QTest::newRow("wrong kind") << sealed(bytes({0x55, 0, 0, 0x01}), 3);
    // A length byte of 0xFF at byte 3, sealed over 61 bytes, for a report that holds only 64.
    QTest::newRow("version text past the end") << sealed(bytes({0xBB, 0, 0, 0xFF}), 61);
    // The first 20 bytes of an otherwise valid reply.
    QTest::newRow("short transfer") << reply.left(20);
    QTest::newRow("empty transfer") << QByteArray();
    // A valid reply nobody waits for is discarded by the next transaction.
    QTest::newRow("stray reply") << reply;
    QTest::newRow("unknown bus event") << sealed(bytes({0xA2, 0, 0, 0x00, 0x77}), 9);
}

void TestPortUsb::badReportsWhileConnectedAreDropped()
{
    QFETCH(QByteArray, report);
    m_fx->interface.injectReport(report);
    QVERIFY(m_fx->interface.waitDrained(SettleMs));
    QCoreApplication::processEvents();
    m_fx->endpoint.setResponder(echoLowByte);
    Frame reply;
    // Whatever was injected must not be taken as this request's reply. With echoLowByte the answer
    // must be 0x33.
    QCOMPARE(m_fx->port->transfer(makeRequest(16, 0x01, 0xFF33), &reply, 3), Port::Ack);
    QCOMPARE(reply.data, 0x33u);
    QCoreApplication::processEvents();
    // No dropped report, not even the unknown bus event, may change the port's state or close it.
    QVERIFY(m_fx->recorder.states.isEmpty());
    QVERIFY(m_fx->port->isOpen());
}

void TestPortUsb::twoThreadsNeverInterleave()
{
    m_fx->endpoint.setResponder(echoLowByte);
    constexpr int Rounds = 150;
    std::atomic<int> failures {0};
    // Each thread tags its request and its three DTR bytes with its own value. With echoLowByte a
    // correct answer equals the tag, so a mixed-up reply counts as a failure.
    auto worker = [&](quint8 tag) {
        for (int i = 0; i < Rounds; ++i) {
            Frame reply;
            try {
                const auto result = m_fx->port->transfer(
                        makeRequest(16, 0x75, 0x0100u | tag, tag, tag, tag), &reply, 3);
                if (result != Port::Ack || reply.data != tag)
                    ++failures;
            } catch (Port::DevState) {
                ++failures;
            }
        }
    };
    std::thread a(worker, quint8(0x11));
    std::thread b(worker, quint8(0x22));
    a.join();
    b.join();
    QCOMPARE(failures.load(), 0);
    // The interface counts a request that arrived while another was still running. Zero means the
    // port sent whole requests one at a time.
    QCOMPARE(m_fx->interface.overlappedRequests(), 0);

    // The bus saw whole requests, one after the other.
    const auto log = m_fx->interface.busLog();
    // Flags 0x75 give five bus frames per request: three DTRs and the command twice. Two threads
    // make 150 rounds each, so 1500 frames.
    QCOMPARE(log.size(), 2 * Rounds * 5);
    // Steps through the log in blocks of five. Every frame of a block must carry the tag of the
    // block's first frame, so no request of the other thread fell inside it.
    for (int i = 0; i < log.size(); i += 5) {
        const quint32 tag = log.at(i).frame & 0xFF;
        QCOMPARE(log.at(i).frame, 0xA300u | tag);
        QCOMPARE(log.at(i + 1).frame, 0xC300u | tag);
        QCOMPARE(log.at(i + 2).frame, 0xC500u | tag);
        QCOMPARE(log.at(i + 3).frame, 0x0100u | tag);
        QCOMPARE(log.at(i + 4).frame, 0x0100u | tag);
    }
}

void TestPortUsb::transactionLockKeepsDependentTransfersTogether()
{
    m_fx->endpoint.setResponder(echoLowByte);
    std::atomic<bool> stop {false};
    // Sends single-step requests without a pause until stopped. Errors are ignored because only
    // the bus log is checked.
    std::thread other([&] {
        while (!stop) {
            try {
                m_fx->port->transfer(makeRequest(16, 0x00, 0xFE00), nullptr, 3);
            } catch (Port::DevState) { }
        }
    });
    // The other thread is sending before the dependent transfers begin.
    QTRY_VERIFY_WITH_TIMEOUT(m_fx->interface.busLog().contains({0xFE00, 16}), SettleMs);
    for (int run = 0; run < 5; ++run) {
        // The lock lasts to the end of the loop body, so it covers all three transfers. It is
        // released between runs, which gives the other thread its turns.
        Port::TransactionLock lock = m_fx->port->lockTransactions();
        QVERIFY(lock.ownsLock());
        m_fx->port->transfer(makeRequest(16, 0x00, 0xA300 | quint32(run)), nullptr, 3);
        // The pauses between transfers give the other thread openings. Only the lock keeps it from
        // taking them.
        QTest::qSleep(5);
        m_fx->port->transfer(makeRequest(16, 0x00, 0xC108), nullptr, 3);
        QTest::qSleep(5);
        m_fx->port->transfer(makeRequest(16, 0x01, 0x01E0), nullptr, 3);
    }
    stop = true;
    other.join();

    const auto log = m_fx->interface.busLog();
    int runs = 0;
    // Each run starts with a 0xA3xx frame. The other thread never sends one, so every match marks
    // the start of a run.
    for (int i = 0; i < log.size(); ++i) {
        if ((log.at(i).frame & 0xFF00) != 0xA300)
            continue;
        QVERIFY(i + 2 < log.size());
        QCOMPARE(log.at(i + 1).frame, 0xC108u);
        QCOMPARE(log.at(i + 2).frame, 0x01E0u);
        ++runs;
    }
    QCOMPARE(runs, 5);
    // The other thread did get the bus between runs, so the runs stayed together because of the
    // lock and not because the other thread was starved.
    QVERIFY(log.count({0xFE00, 16}) > 0);
}

QTEST_GUILESS_MAIN(TestPortUsb)
#include "tst_port_usb.moc"
