/*
 * Drives a DALI adapter reached through libusb interrupt endpoints, with 64-byte reports in both
 * directions. The port thread searches for the device by vendor and product id, opens and claims
 * it, runs a handshake that sets the mode and reads the firmware version, and then keeps reading
 * reports, queuing replies and signalling bus events. A caller's transfer turns a Frame into a
 * request report, writes it, and takes one queued reply for each step the request causes, plus one
 * for an answer. IoScope counts the users of the device handle, so takeHandle can wait for them
 * before a close or release. Every report carries a CRC over a stretch starting at byte 3.
 */
#include "port_usb.h"

#include "libusbbackend.h"

#include <QDebug>
#include <QMetaType>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Reports are written at this length, and only reads of exactly this length are handled.
constexpr int ReportLength = 64;
constexpr unsigned char EndpointOut = 0x02;
constexpr unsigned char EndpointIn = 0x81;
constexpr int InterfaceNumber = 0;

// Report kinds (byte 0).
constexpr quint8 KindReply = 0xA1;
// Only these two kinds are made into frames by handleReport.
constexpr quint8 KindBusEvent = 0xA2;
constexpr quint8 KindModeCommand = 0xA3;
constexpr quint8 KindAck = 0x55;
constexpr quint8 KindVersionRequest = 0xAA;
constexpr quint8 KindVersionText = 0xBB;

// Byte positions shared by every report.
constexpr int KindByte = 0;
constexpr int ChecksumLowByte = 1;
constexpr int ChecksumHighByte = 2;
// The checksum covers the bytes from here on; each report kind sets how many through its *Covered
// constant.
constexpr int PayloadStart = 3;

// Request and reply payload.
constexpr int SequenceByte = 3;
constexpr int BitsByte = 4;  // bit count in a request, status in a reply
constexpr int FlagsByte = 5; // request flags, or the answer flag of a reply
// For example, data 0x00FF05 goes out as the bytes 05 FF 00.
constexpr int DataByte = 6;  // three bytes, least significant first
constexpr int Dtr0Byte = 9;
constexpr int Dtr1Byte = 10;
constexpr int Dtr2Byte = 11;
// Covers bytes 3 through 11: the sequence byte up to DTR2.
constexpr int RequestCovered = 9;
constexpr int ReplyCovered = 9;

// Mode command: 00 01 05 <mode>.
constexpr quint8 ModeCommandPayload[] = {0x00, 0x01, 0x05};
constexpr int ModeByte = 6;
// Covers bytes 3 through 10: the zeros after the mode byte are included.
constexpr int ModeCommandCovered = 8;
constexpr int ModeSetup = 2;
constexpr int ModeRun = 1;

// Acknowledgement from the interface: its byte 3 is the first sequence number.
constexpr int AckValueByte = 3;
// Covers bytes 3 through 5, from the first sequence number on.
constexpr int AckCovered = 3;

// Firmware-version exchange.
constexpr quint8 VersionRequestPayload[] = {0x00, 0x01, 0x03, 0x01, 0x02};
// Covers more bytes than the payload holds; the zero padding from buildReport is counted.
constexpr int VersionRequestCovered = 8;
constexpr quint8 FirstAckPayload[] = {0x02, 0x01};
constexpr int FirstAckCovered = 5;
constexpr quint8 FinalAckPayload[] = {0x00, 0x01, 0x02};
constexpr int FinalAckCovered = 3;
constexpr int VersionLengthByte = 3;
constexpr int VersionTextByte = 6;
// A version text of 10 bytes is checked over 13 bytes, from byte 3 to the text's end.
constexpr int VersionHeaderCovered = 3; // length byte and two bytes before the text

// Reply status (byte 4 of a reply).
constexpr quint8 StatusAnswerWindow = 0x08;
constexpr quint8 StatusFrame16 = 0x10;
constexpr quint8 StatusFrame24 = 0x18;
// Counts as a finished step, not an error: a query that draws no reply ends with it.
constexpr quint8 StatusNoAnswer = 0xE4;
constexpr quint8 StatusFramingError = 0xE1;
constexpr quint8 StatusBusError = 0xE2;
// Bus-event status (byte 4 of a bus event).
constexpr quint8 EventBusError = 0xE2;
constexpr quint8 EventBusRecovered = 0xE3;

constexpr quint8 AnswerReceived = 1;

// Timing.
constexpr unsigned int HandshakeTimeoutMs = 50;
constexpr unsigned int RequestWriteTimeoutMs = 100;
// Per step: a request with LoadDtr0 and SendTwice may wait up to three times this before its
// answer.
constexpr int ReplyWaitMs = 101;
// Beyond a step's wait, how long the port thread may take to come back from its read.
constexpr int PortThreadStuckMs = 10000;
// Also the span marked quiet after each empty read, which take weighs against its deadline.
constexpr unsigned int ConnectedReadTimeoutMs = 50;
constexpr int SearchPauseMs = 200;
constexpr int InsertDelayMs = 1000;
// The handshake polls the transaction lock at this pace, so that it still sees a stop while it
// waits.
constexpr int LockPollMs = 10;

// Handshakes tried again on one open device after a failed one; when the last of them
// fails too, the device is released and opened afresh.
constexpr int HandshakeRetriesPerOpen = 3;

// Port thread states.
enum LinkState {
    // linkState is set by the port thread and by open before the thread starts; transfer reads it
    // from the callers' threads.
    StateStart = 0,
    StateSearching = 1,
    StateHandshake = 2,
    StateConnected = 3,
    StateRelease = 11,
    StateHandshakeFailed = 13,
};

const char *const FirmwareVersionKey = "firmwareVersion";

quint16 storedChecksum(const quint8 *report)
{
    return quint16(report[ChecksumLowByte] | (report[ChecksumHighByte] << 8));
}

bool checksumMatches(const quint8 *report, int covered)
{
    // Computes the CRC over covered bytes from byte 3 and compares it with the little-endian value
    // in bytes 1 and 2.
    return Port_USB::crc16(report + PayloadStart, covered) == storedChecksum(report);
}

void seal(quint8 *report, int covered)
{
    const quint16 crc = Port_USB::crc16(report + PayloadStart, covered);
    report[ChecksumLowByte] = quint8(crc & 0xFF);
    report[ChecksumHighByte] = quint8(crc >> 8);
}

// The report is zero-filled first, so covered bytes beyond the payload are zeros in both the CRC
// and the written report.
template<size_t N>
void buildReport(quint8 *report, quint8 kind, const quint8 (&payload)[N], int covered)
{
    std::memset(report, 0, ReportLength);
    report[KindByte] = kind;
    std::memcpy(report + PayloadStart, payload, N);
    seal(report, covered);
}

// Number of status reports before the answer: flags LoadDtr0, LoadDtr1 and SendTwice give 1 + 2 +
// 1 = 4.
int stepsBeforeAnswer(quint8 flags)
{
    int steps = 1; // the forward frame
    for (quint8 dtrFlag : {Frame::LoadDtr0, Frame::LoadDtr1, Frame::LoadDtr2}) {
        if (flags & dtrFlag)
            ++steps;
    }
    if (flags & Frame::SendTwice)
        ++steps;
    return steps;
}

bool stepFinished(quint8 status)
{
    return status == StatusAnswerWindow || status == StatusFrame16 || status == StatusFrame24
            || status == StatusNoAnswer;
}

} // namespace

// ---------------------------------------------------------------------------------------

void Port_USB::ReplyQueue::clear()
{
    // Called before each request, so a late reply to an earlier transaction is not taken as this
    // one's.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.clear();
}

void Port_USB::ReplyQueue::push(const Frame &frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.push_back(frame);
    }
    m_arrived.notify_one();
}

void Port_USB::ReplyQueue::quietUntil(std::chrono::steady_clock::time_point until)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The mark only ever moves forward.
        m_quietUntil = std::max(m_quietUntil, until);
    }
    m_arrived.notify_one();
}

void Port_USB::ReplyQueue::setReading(bool reading)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A take that is waiting past its deadline stops as soon as reading is off.
        m_reading = reading;
    }
    m_arrived.notify_one();
}

bool Port_USB::ReplyQueue::take(Frame *frame, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // The first wait ends at due, once a frame is queued. If none came, a second wait lasts until
    // the port thread is judged stuck, but ends early when a frame arrives, when reading is off,
    // or when an empty read has covered the time up to due. For example, with a 101 ms wait, an
    // empty read that began after due marks quiet past it and ends the wait. False comes back only
    // when the queue is still empty.
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A port thread that never comes back from its read is stuck: give up then.
    const Clock::time_point stuck = due + std::chrono::milliseconds(PortThreadStuckMs);
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto arrived = [this] { return !m_frames.empty(); };
    if (!m_arrived.wait_until(lock, due, arrived)) {
        m_arrived.wait_until(lock, stuck, [this, due] {
            return !m_frames.empty() || !m_reading || m_quietUntil >= due;
        });
    }
    if (m_frames.empty())
        return false;
    *frame = m_frames.front();
    m_frames.pop_front();
    return true;
}

Port_USB::IoScope::IoScope(Port_USB *port)
    : m_port(port)
{
    // The handle is lent out only while no close waits; each lending is counted until the scope
    // ends.
    std::lock_guard<std::mutex> lock(port->m_ioMutex);
    if (port->handle && port->m_closeWaiters == 0) {
        m_handle = port->handle;
        ++port->m_ioUsers;
    }
}

Port_USB::IoScope::~IoScope()
{
    if (!m_handle)
        return;
    std::lock_guard<std::mutex> lock(m_port->m_ioMutex);
    // The last user leaving wakes a takeHandle waiting for the handle to go idle.
    if (--m_port->m_ioUsers == 0)
        m_port->m_ioIdle.notify_all();
}

// ---------------------------------------------------------------------------------------

Port_USB::Port_USB(QObject *parent, std::shared_ptr<UsbBackend> backend)
    : Port(parent)
    , m_backend(backend ? std::move(backend) : std::make_shared<LibUsbBackend>())
{
    // The signals are emitted on the port thread, so queued connections to other threads need
    // these types registered.
    qRegisterMetaType<Port::DevState>("DevState");
    qRegisterMetaType<Frame>("Frame");
    // When init fails, openDevice always fails, the thread keeps searching, and the destructor
    // skips exit.
    m_usbReady = m_backend->init(&context) == LIBUSB_SUCCESS;
    if (!m_usbReady)
        context = nullptr;
}

Port_USB::~Port_USB()
{
    // Interruption and m_stopping together wake any pause, quit ends the event loop that run
    // enters once interrupted, and the handle is closed only after the thread has ended.
    requestInterruption();
    {
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        m_stopping = true;
    }
    m_pauseWake.notify_all();
    quit();
    wait();
    close();
    if (m_usbReady)
        m_backend->exit(context);
    qDebug() << "~Port_USB()";
}

bool Port_USB::open()
{
    // A second open while the thread runs would restart a working link for nothing.
    if (!isRunning()) {
        // The thread starts from the beginning: search, open, handshake.
        linkState = StateStart;
        start();
    }
    return true;
}

void Port_USB::close()
{
    // Waits for every borrower of the handle to finish. Disconnected is signalled only if there
    // was a handle, and the interface is not released here, unlike in releaseDevice.
    libusb_device_handle *h = takeHandle();
    if (!h)
        return;
    m_backend->close(h);
    emit stateNotify(Disconnected);
}

// Options are accepted and ignored.
bool Port_USB::setOption(int, int)
{
    return true;
}

bool Port_USB::setOptions(int)
{
    return true;
}

QVariant Port_USB::deviceInfo(const QString &key)
{
    // Guarded because the port thread writes the firmware version.
    QMutexLocker locker(&m_infoMutex);
    return info.value(key);
}

QHash<QString, QVariant> Port_USB::deviceInfos()
{
    QMutexLocker locker(&m_infoMutex);
    return info;
}

bool Port_USB::isOpen()
{
    std::lock_guard<std::mutex> lock(m_ioMutex);
    return handle != nullptr;
}

// A CRC fed most significant bit first from an all-ones start, with no reflection and no final
// XOR; zero bytes give 0xFFFF.
quint16 Port_USB::crc16(const quint8 *data, int length)
{
    constexpr quint16 Polynomial = 0x2841;
    constexpr quint16 Initial = 0xFFFF;
    constexpr quint16 TopBit = 0x8000;
    quint16 crc = Initial;
    for (int i = 0; i < length; ++i) {
        crc ^= quint16(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & TopBit) ? quint16((crc << 1) ^ Polynomial) : quint16(crc << 1);
    }
    return crc;
}

// ---------------------------------------------------------------------------------------
// Device access

libusb_device_handle *Port_USB::takeHandle()
{
    std::unique_lock<std::mutex> lock(m_ioMutex);
    if (!handle)
        return nullptr;
    // New users are turned away while a close waits, so it cannot be starved.
    ++m_closeWaiters;
    m_ioIdle.wait(lock, [this] { return m_ioUsers == 0; });
    --m_closeWaiters;
    libusb_device_handle *h = handle;
    handle = nullptr;
    // From here the caller owns the handle and must close it; isOpen reads false.
    return h;
}

int Port_USB::writeReport(quint8 *report, unsigned int timeoutMs)
{
    IoScope io(this);
    // The handle is gone or a close is pending; transfer turns this code into Disconnected.
    if (!io.handle())
        return LIBUSB_ERROR_NO_DEVICE;
    int transferred = 0;
    const int rc = m_backend->interruptTransfer(io.handle(), EndpointOut, report, ReportLength,
                                                &transferred, timeoutMs);
    // A short write is reported as an I/O error.
    if (rc == LIBUSB_SUCCESS && transferred != ReportLength)
        return LIBUSB_ERROR_IO;
    return rc;
}

// transferred is reset first, so a caller sees 0 when the read fails or there is no handle.
int Port_USB::readReport(quint8 *report, unsigned int timeoutMs, int *transferred)
{
    *transferred = 0;
    IoScope io(this);
    if (!io.handle())
        return LIBUSB_ERROR_NO_DEVICE;
    return m_backend->interruptTransfer(io.handle(), EndpointIn, report, ReportLength, transferred,
                                        timeoutMs);
}

bool Port_USB::openDevice()
{
    if (!m_usbReady)
        return false;

    libusb_device **list = nullptr;
    const ssize_t count = m_backend->getDeviceList(context, &list);
    bool result = false;
    // Only the first device with the right ids is tried; the loop breaks after it, whatever the
    // outcome.
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor {};
        if (m_backend->getDeviceDescriptor(list[i], &descriptor) != LIBUSB_SUCCESS)
            continue;
        if (descriptor.idVendor != vendorId || descriptor.idProduct != productId)
            continue;
        // Searching again with the device still open counts as found, so the thread goes on to a
        // new handshake.
        if (isOpen()) {
            result = true;
            break;
        }
        libusb_device_handle *opened = nullptr;
        if (m_backend->open(list[i], &opened) == LIBUSB_SUCCESS && opened) {
            {
                std::lock_guard<std::mutex> lock(m_ioMutex);
                // The handle is published before the claim so that IoScope can lend it; a failed
                // claim is closed further down.
                handle = opened;
            }
            IoScope io(this);
            if (io.handle()) {
                // Linux binds its HID driver to the interface; claiming needs it detached.
                m_backend->setAutoDetachKernelDriver(io.handle(), 1);
                result = m_backend->claimInterface(io.handle(), InterfaceNumber) == LIBUSB_SUCCESS;
            }
        }
        break;
    }
    // This also covers a held handle whose device is no longer listed, for example after
    // unplugging; close then signals Disconnected.
    if (!result && isOpen())
        close();
    // A negative count is an error code, and the list is then not to be freed.
    if (count >= 0 && list)
        m_backend->freeDeviceList(list, 1);
    return result;
}

void Port_USB::releaseDevice()
{
    libusb_device_handle *h = takeHandle();
    if (!h)
        return;
    // The interface is released before the handle is closed; no state is signalled.
    m_backend->releaseInterface(h, InterfaceNumber);
    m_backend->close(h);
}

// ---------------------------------------------------------------------------------------
// Handshake

void Port_USB::drainIn()
{
    // Discards queued IN reports until a read fails or times out, so stale reports are not taken
    // as the coming answer.
    quint8 report[ReportLength];
    int transferred = 0;
    while (!isInterruptionRequested()
           && readReport(report, HandshakeTimeoutMs, &transferred) == LIBUSB_SUCCESS) { }
}

bool Port_USB::sendModeCommand(int mode)
{
    drainIn();
    quint8 report[ReportLength];
    const quint8 payload[]
            = {ModeCommandPayload[0], ModeCommandPayload[1], ModeCommandPayload[2], quint8(mode)};
    buildReport(report, KindModeCommand, payload, ModeCommandCovered);
    static_assert(PayloadStart + sizeof(ModeCommandPayload) == ModeByte, "mode byte position");
    if (writeReport(report, HandshakeTimeoutMs) != LIBUSB_SUCCESS)
        return false;

    quint8 answer[ReportLength];
    int transferred = 0;
    if (readReport(answer, HandshakeTimeoutMs, &transferred) != LIBUSB_SUCCESS
        || transferred != ReportLength || answer[KindByte] != KindAck
        || !checksumMatches(answer, AckCovered))
        return false;
    // The acknowledgement sets the starting sequence number for later requests.
    sequence = answer[AckValueByte];
    return true;
}

bool Port_USB::acceptVersionReport(QString &version)
{
    quint8 report[ReportLength];
    int transferred = 0;
    // Empty reads are skipped; any read error ends the exchange.
    do {
        if (isInterruptionRequested())
            return false;
        if (readReport(report, HandshakeTimeoutMs, &transferred) != LIBUSB_SUCCESS)
            return false;
    } while (transferred == 0);
    if (transferred != ReportLength)
        return false;

    // An acknowledgement is accepted as well, without touching version.
    if (report[KindByte] == KindAck)
        return checksumMatches(report, AckCovered);
    if (report[KindByte] != KindVersionText)
        return false;
    const int length = report[VersionLengthByte];
    // The text must fit in the report: a length of up to 58 bytes is accepted.
    if (VersionTextByte + length > ReportLength)
        return false;
    if (!checksumMatches(report, VersionHeaderCovered + length))
        return false;
    const char *text = reinterpret_cast<const char *>(report + VersionTextByte);
    // strnlen stops at the first NUL within the stated length.
    version = QString::fromLatin1(text, int(strnlen(text, size_t(length))));
    qDebug().noquote() << version;
    return true;
}

// Request, report, first acknowledgement, report, final acknowledgement; version keeps the text of
// the last version report received.
bool Port_USB::readFirmwareVersion(QString &version)
{
    drainIn();
    quint8 report[ReportLength];
    buildReport(report, KindVersionRequest, VersionRequestPayload, VersionRequestCovered);
    if (writeReport(report, HandshakeTimeoutMs) != LIBUSB_SUCCESS)
        return false;
    if (!acceptVersionReport(version))
        return false;
    buildReport(report, KindAck, FirstAckPayload, FirstAckCovered);
    if (writeReport(report, HandshakeTimeoutMs) != LIBUSB_SUCCESS)
        return false;
    if (!acceptVersionReport(version))
        return false;
    buildReport(report, KindAck, FinalAckPayload, FinalAckCovered);
    return writeReport(report, HandshakeTimeoutMs) == LIBUSB_SUCCESS;
}

bool Port_USB::handshake()
{
    // The handshake reads the IN endpoint itself: a transaction waits until it is over.
    TransactionLock lock = tryLockTransactions();
    // pause fails only when the port is stopping, which ends the handshake.
    while (!lock.ownsLock()) {
        if (!pause(LockPollMs))
            return false;
        lock = tryLockTransactions();
    }

    QString version;
    // A failed setup or version read only leaves the firmware version unset; the handshake's
    // result depends on the switch to run mode alone.
    if (sendModeCommand(ModeSetup) && readFirmwareVersion(version)) {
        QMutexLocker locker(&m_infoMutex);
        info.insert(QString::fromLatin1(FirmwareVersionKey), version);
    }
    return sendModeCommand(ModeRun);
}

// ---------------------------------------------------------------------------------------
// Port thread

bool Port_USB::pause(int ms)
{
    // True when the whole time passed, false when the port is stopping or interrupted.
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    return !m_pauseWake.wait_for(lock, std::chrono::milliseconds(ms),
                                 [this] { return m_stopping || isInterruptionRequested(); });
}

void Port_USB::handleReport(const quint8 *report)
{
    const quint8 kind = report[KindByte];
    // Other kinds and reports failing their checksum are dropped without a signal.
    if (kind != KindReply && kind != KindBusEvent)
        return;
    if (!checksumMatches(report, ReplyCovered))
        return;

    Frame frame;
    frame.type = kind;
    frame.crc = storedChecksum(report);
    frame.seq = report[SequenceByte];
    frame.bits = report[BitsByte];
    frame.flags = report[FlagsByte];
    frame.data = quint32(report[DataByte]) | (quint32(report[DataByte + 1]) << 8)
            | (quint32(report[DataByte + 2]) << 16);
    frame.time = QTime::currentTime();

    // Replies go to the queue for transfer, bus events only become state signals, and every
    // accepted report is also shown through frameNotify.
    if (kind == KindReply) {
        rxQueue.push(frame);
    } else if (frame.bits == EventBusError) {
        emit stateNotify(BusError);
    } else if (frame.bits == EventBusRecovered) {
        emit stateNotify(Oper_OK);
    }
    emit frameNotify(frame);
}

void Port_USB::run()
{
    int handshakeRetries = 0;
    for (;;) {
        if (isInterruptionRequested()) {
            // Turning reading off makes any waiting take give up at once.
            rxQueue.setReading(false);
            // The event loop runs until quit is called in the destructor.
            exec();
            qDebug().noquote() << QString(47, QLatin1Char('-')) + QLatin1String("prot thread exit")
                            + QString(58, QLatin1Char('-'));
            return;
        }
        switch (linkState.load()) {
        case StateStart:
            linkState = StateSearching;
            break;
        case StateSearching:
            if (openDevice()) {
                // A stop during the delay skips the handshake; the loop then sees the
                // interruption.
                if (!pause(InsertDelayMs))
                    break;
                qDebug() << "insert";
                linkState = StateHandshake;
            } else {
                pause(SearchPauseMs);
            }
            break;
        case StateHandshake:
            if (handshake()) {
                // Reading is switched on before Connected is signalled, so a take that starts then
                // waits on real reads.
                rxQueue.setReading(true);
                linkState = StateConnected;
                emit stateNotify(Connected);
            } else {
                linkState = StateHandshakeFailed;
            }
            break;
        case StateConnected: {
            quint8 report[ReportLength];
            int transferred = 0;
            // Taken before the read: however late this thread comes back, an empty read
            // tells only of its own time.
            const auto began = std::chrono::steady_clock::now();
            const int rc = readReport(report, ConnectedReadTimeoutMs, &transferred);
            if (rc == LIBUSB_SUCCESS) {
                if (transferred == ReportLength)
                    handleReport(report);
            } else if (rc == LIBUSB_ERROR_TIMEOUT) {
                // A read that began at t and timed out marks the queue quiet until t + 50 ms; a
                // take whose deadline is no later than that gives up.
                rxQueue.quietUntil(began + std::chrono::milliseconds(ConnectedReadTimeoutMs));
            } else {
                // The handle is kept: searching then either finds the device open and handshakes
                // again, or finds it gone and closes it.
                rxQueue.setReading(false);
                linkState = StateSearching;
            }
            break;
        }
        case StateRelease:
            releaseDevice();
            linkState = StateSearching;
            break;
        case StateHandshakeFailed:
            if (handshakeRetries >= HandshakeRetriesPerOpen) {
                handshakeRetries = 0;
                linkState = StateRelease;
            } else {
                ++handshakeRetries;
                linkState = StateSearching;
            }
            break;
        default:
            // An unexpected state starts the search again.
            linkState = StateSearching;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Transaction

Frame Port_USB::waitReply()
{
    Frame frame;
    // The failure is thrown as a DevState value, like the other transport failures of transfer.
    if (!rxQueue.take(&frame, ReplyWaitMs))
        throw TransferError;
    return frame;
}

// Transport and bus failures are thrown as DevState values; the results returned are Oper_OK, Ack,
// AckTimeout and FrameError.
Port::DevState Port_USB::transfer(const Frame &request, Frame *reply, int)
{
    // Only a link whose handshake is done carries transactions. Before and during the
    // handshake a caller learns at once that there is no adapter: it neither waits behind
    // the handshake nor holds the transaction lock that the handshake needs.
    if (linkState != StateConnected || !isOpen())
        throw NOT_FOUND_DEVICE;
    // Blocks until the caller's turn; the check after it is needed because the link can go down
    // during the wait.
    TransactionLock lock = lockTransactions();
    if (linkState != StateConnected)
        throw NOT_FOUND_DEVICE; // the link went down while this caller waited its turn
    // What a broken job left on the bus goes before anything new.
    runRepairs();

    rxQueue.clear();

    quint8 report[ReportLength] = {};
    report[KindByte] = request.type;
    // The report byte takes the low 8 bits, so the number wraps after 255.
    report[SequenceByte] = sequence++;
    report[BitsByte] = request.bits;
    report[FlagsByte] = request.flags;
    report[DataByte] = quint8(request.data & 0xFF);
    report[DataByte + 1] = quint8((request.data >> 8) & 0xFF);
    report[DataByte + 2] = quint8((request.data >> 16) & 0xFF);
    report[Dtr0Byte] = request.dtr0;
    report[Dtr1Byte] = request.dtr1;
    report[Dtr2Byte] = request.dtr2;
    // The checksum is sealed last, over the bytes set above.
    seal(report, RequestCovered);

    const int rc = writeReport(report, RequestWriteTimeoutMs);
    if (rc == LIBUSB_ERROR_NO_DEVICE)
        throw Disconnected;
    if (rc != LIBUSB_SUCCESS)
        throw TransferError;

    const int steps = stepsBeforeAnswer(request.flags);
    // Each step must end with a finished status; a bus error or any other status aborts before the
    // answer is read.
    for (int step = 0; step < steps; ++step) {
        const Frame frame = waitReply();
        if (stepFinished(frame.bits))
            continue;
        if (frame.bits == StatusBusError)
            throw BusError;
        throw UnknownError;
    }
    if (!(request.flags & Frame::ExpectAnswer))
        return Oper_OK;

    const Frame answer = waitReply();
    if (stepFinished(answer.bits)) {
        if (reply)
            *reply = answer;
        // An answer flag of 1 means a reply came and yields Ack; any other flag, for example with
        // StatusNoAnswer, yields AckTimeout, and reply is filled in either case.
        return answer.flags == AnswerReceived ? Ack : AckTimeout;
    }
    // A framing error is returned rather than thrown, and reply is left untouched.
    if (answer.bits == StatusFramingError)
        return FrameError;
    if (answer.bits == StatusBusError)
        throw BusError;
    throw UnknownError;
}
