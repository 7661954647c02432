// The simulated USB-to-DALI interface; what it answers and how is described in the header.

#include "simusbinterface.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace sim {

using namespace usbproto;

namespace {

// Length a reply is cut to under a Short step fault, so the host receives fewer bytes than a full
// report.
constexpr int ShortReportLength = 32;
// First byte given to a reply under a WrongKind step fault; the reply is resealed afterwards, so
// only its kind is off.
constexpr quint8 WrongKind = 0xB1;
// Bits flipped in the low checksum byte to spoil a report.
constexpr quint8 AckChecksumSpoiler = 0x01;
// XORed into the reply's low checksum byte under a Corrupt step fault, after sealing, so the
// checksum no longer matches.
constexpr quint8 ReplyChecksumSpoiler = 0x5A;
// Room for version text from its first byte to the report's end; setFirmwareVersion cuts the text
// to this, so the copy loop in process never writes past the report.
constexpr int MaxVersionText = ReportLength - VersionTextByte;

} // namespace

// Routes the endpoint's bus-error changes to onBusError, then starts the worker; m_worker is the
// last member, so everything the worker touches is initialised by then.
SimUsbInterface::SimUsbInterface(BusEndpoint *endpoint, quint16 vendorId, quint16 productId)
    : m_endpoint(endpoint)
    , m_vendorId(vendorId)
    , m_productId(productId)
{
    if (m_endpoint)
        m_endpoint->setBusErrorListener([this](bool error) { onBusError(error); });
    m_worker = std::thread([this] { workerLoop(); });
}

// Tear-down order: the listener is cleared, m_stop is set under the mutex so every wait predicate
// sees it, and the notifications wake the worker (idle or inside a Delay wait) and any blocked
// read before the join.
SimUsbInterface::~SimUsbInterface()
{
    if (m_endpoint)
        m_endpoint->setBusErrorListener({});
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_outReady.notify_all();
    m_inReady.notify_all();
    m_worker.join();
}

// --- Plugging -------------------------------------------------------------------------

void SimUsbInterface::plug()
{
    // Only the flag changes: a handle opened before an unplug stays dead, since unplug changed the
    // generation, so the host must open again.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugged = true;
}

void SimUsbInterface::unplug()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_plugged = false;
        // Bumping the generation makes live() false for every earlier handle, and tells a request
        // being served unlocked in processRequest to stop.
        ++m_generation;
        m_opened = false;
        m_claimed = false;
        m_modeAcknowledged = false;
        m_versionAcknowledged = false;
        m_in.clear();
        m_out.clear();
    }
    // A reply held back by a Delay fault dies with the link: the worker stops waiting for
    // it, so that a new open's handshake is not queued behind it.
    m_outReady.notify_all();
    m_inReady.notify_all();
    // Wakes waitIdle and waitDrained to recheck, now that both queues are empty.
    m_idle.notify_all();
}

bool SimUsbInterface::isPlugged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plugged;
}

// --- Knobs ----------------------------------------------------------------------------

void SimUsbInterface::failOpen(int times, int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each call replaces any count left from before rather than adding to it; open spends one per
    // failure it returns.
    m_failOpen = times;
    m_openError = error;
}

void SimUsbInterface::failClaim(int times, int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failClaim = times;
    m_claimError = error;
}

void SimUsbInterface::failWrites(int times, int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failWrites = times;
    m_writeError = error;
}

void SimUsbInterface::setStepFault(int step, StepFault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // QMap::insert replaces a fault already set for the same step.
    m_stepFaults.insert(step, fault);
    // Snapshots the release count, so a sendDelayedRepliesNow made before this call does not cut
    // short the new Delay; any made afterwards does, even before the request arrives.
    m_releasesBeforeFaults = m_delayedReleases;
}

void SimUsbInterface::loseRequestsOf(quint32 frame, int bits, int times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Matched against the request's forward command and bit count alone; the request's DTR presets
    // are not compared.
    m_lostFrame = frame;
    m_lostFrameBits = bits;
    m_lostFrameTimes = times;
}

void SimUsbInterface::sendDelayedRepliesNow()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The Delay wait compares this counter against its snapshot, so a held reply sees the
        // release whatever else woke it.
        ++m_delayedReleases;
    }
    m_outReady.notify_all();
}

void SimUsbInterface::setHandshakeFault(HandshakeFault fault, int times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handshakeFault = fault;
    m_handshakeFaultTimes = times;
}

void SimUsbInterface::setFirmwareVersion(const QByteArray &text, int lengthByte)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cut to what fits in one report; the length byte is set independently and may disagree with
    // the text.
    m_firmware = text.left(MaxVersionText);
    m_firmwareLengthByte = lengthByte;
}

void SimUsbInterface::setFirstSequence(quint8 sequence)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firstSequence = sequence;
}

void SimUsbInterface::injectReport(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Goes in due now, behind every report already due, and is dropped by pushIn while unplugged.
    pushIn(bytes.left(ReportLength));
}

// --- Observation ----------------------------------------------------------------------

QVector<SimUsbInterface::BusFrame> SimUsbInterface::busLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busLog;
}

void SimUsbInterface::clearBusLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busLog.clear();
    // The overlap counter is reset with the log, so a test can count overlaps from a fresh start.
    m_overlapped = 0;
}

QVector<QByteArray> SimUsbInterface::receivedReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void SimUsbInterface::clearReceivedReports()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
}

// Each counter gets a getter that reads it under the mutex.
#define SIM_COUNTER(name, member) \
    int SimUsbInterface::name() const \
    { \
        std::lock_guard<std::mutex> lock(m_mutex); \
        return member; \
    }
SIM_COUNTER(openCount, m_opens)
SIM_COUNTER(closeCount, m_closes)
SIM_COUNTER(claimCount, m_claims)
SIM_COUNTER(releaseCount, m_releases)
SIM_COUNTER(modeCommandCount, m_modeCommands)
SIM_COUNTER(repliesSent, m_repliesSent)
SIM_COUNTER(overlappedRequests, m_overlapped)
#undef SIM_COUNTER

bool SimUsbInterface::waitIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True once no report is queued or being served; write and the worker notify m_idle when the
    // queue empties. False if the timeout passes first.
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_out.empty() && !m_busy; });
}

bool SimUsbInterface::waitDrained(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_readers > 0 means a read is blocked waiting, i.e. the host came back for more after taking
    // everything; read notifies m_idle as it starts to wait.
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return m_out.empty() && !m_busy && m_in.empty() && m_readers > 0;
    });
}

// --- USB side -------------------------------------------------------------------------

bool SimUsbInterface::live(quint64 generation) const
{
    // A handle is live only for the latest open while the device is plugged and opened; stale
    // generations fail here.
    return m_plugged && m_opened && generation == m_generation;
}

int SimUsbInterface::open(quint64 *generation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked before the fail count, so failOpen counts are not spent while the device is
    // unplugged.
    if (!m_plugged)
        return LIBUSB_ERROR_NO_DEVICE;
    if (m_failOpen > 0) {
        --m_failOpen;
        return m_openError;
    }
    // Every successful open gets a new generation, clears both endpoints and restarts the
    // handshake, so nothing from an earlier open reaches the new one.
    ++m_generation;
    ++m_opens;
    m_opened = true;
    m_claimed = false;
    m_modeAcknowledged = false;
    m_versionAcknowledged = false;
    m_in.clear();
    m_out.clear();
    *generation = m_generation;
    return LIBUSB_SUCCESS;
}

void SimUsbInterface::close(quint64 generation)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted even for a stale or repeated close, which otherwise changes nothing, so it
        // cannot end a newer open.
        ++m_closes;
        if (generation != m_generation || !m_opened)
            return;
        m_opened = false;
        m_claimed = false;
        m_modeAcknowledged = false;
        m_versionAcknowledged = false;
        m_in.clear();
    }
    // Wakes blocked reads, which then find live() false and return LIBUSB_ERROR_NO_DEVICE.
    m_inReady.notify_all();
}

int SimUsbInterface::claim(quint64 generation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!live(generation))
        return LIBUSB_ERROR_NO_DEVICE;
    // As in open, the failure count is spent only on a live handle.
    if (m_failClaim > 0) {
        --m_failClaim;
        return m_claimError;
    }
    ++m_claims;
    m_claimed = true;
    return LIBUSB_SUCCESS;
}

int SimUsbInterface::release(quint64 generation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!live(generation))
        return LIBUSB_ERROR_NO_DEVICE;
    ++m_releases;
    // No prior claim is needed; clearing the flag makes later writes and live reads return
    // LIBUSB_ERROR_NOT_FOUND.
    m_claimed = false;
    return LIBUSB_SUCCESS;
}

int SimUsbInterface::pendingRepliesInLocked() const
{
    // Counts unread Reply-kind reports; empty ones are skipped before at(0), and bus events or
    // handshake reports do not count.
    return int(std::count_if(m_in.begin(), m_in.end(), [](const InReport &r) {
        return !r.bytes.isEmpty() && quint8(r.bytes.at(0)) == Reply;
    }));
}

bool SimUsbInterface::repliesComeLateLocked() const
{
    // Looks at the faults set for the next request; any Delay among them sends that request to the
    // worker.
    return std::any_of(m_stepFaults.cbegin(), m_stepFaults.cend(),
                       [](const StepFault &f) { return f.fault == ReplyFault::Delay; });
}

int SimUsbInterface::write(quint64 generation, const unsigned char *data, int length,
                           int *transferred)
{
    *transferred = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Checks run in this order, so a dead handle reports NO_DEVICE even while write failures are
    // pending, and a failWrites count is spent only on a claimed live handle.
    if (!live(generation))
        return LIBUSB_ERROR_NO_DEVICE;
    if (!m_claimed)
        return LIBUSB_ERROR_NOT_FOUND;
    if (m_failWrites > 0) {
        --m_failWrites;
        return m_writeError;
    }
    // Longer writes are cut to one report; the copy is logged before any kind or checksum check,
    // so receivedReports also shows reports the device ignores.
    const QByteArray bytes(reinterpret_cast<const char *>(data), std::min(length, ReportLength));
    m_received.append(bytes);
    const SimReport report(bytes);
    if (report.kind() == Request) {
        // An earlier request is still open if a report is being served, one is queued, or a reply
        // lies unread on the IN endpoint.
        const bool earlierRequestOpen = m_busy || !m_out.empty() || pendingRepliesInLocked() > 0;
        if (earlierRequestOpen)
            ++m_overlapped;
    }
    *transferred = length;

    // Served here and now, behind nothing queued: the replies wait on the IN endpoint,
    // each for its due time, when the write returns, however late the host gets round to
    // any other thread. Only a reply held back in real time needs the worker.
    if (!m_busy && m_out.empty() && !repliesComeLateLocked()) {
        m_busy = true;
        // process may drop the lock while the bus schedules a frame; m_busy keeps the worker from
        // starting a queued report meanwhile.
        process(report, lock);
        m_busy = false;
        // Writes made while the lock was dropped were queued, since m_busy was set; the worker is
        // woken to serve them in order.
        if (m_out.empty())
            m_idle.notify_all();
        else
            m_outReady.notify_one(); // written meanwhile: the worker's turn
        return LIBUSB_SUCCESS;
    }
    // Something is ahead or a Delay is pending, so the report waits its turn for the worker.
    m_out.push_back(report);
    lock.unlock();
    m_outReady.notify_one();
    return LIBUSB_SUCCESS;
}

int SimUsbInterface::read(quint64 generation, unsigned char *data, int length, int *transferred,
                          unsigned int timeoutMs)
{
    *transferred = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    // A live but unclaimed handle fails at once; a dead handle falls through to NO_DEVICE below.
    if (live(generation) && !m_claimed)
        return LIBUSB_ERROR_NOT_FOUND;
    // A timeout of 0 waits for ever, as in libusb.
    const auto deadline = timeoutMs == 0
            ? BusClock::time_point::max()
            : BusClock::now() + std::chrono::milliseconds(timeoutMs);
    // m_in is sorted by due time, so the front report is the earliest; it is due once its time has
    // passed.
    const auto due = [this] { return !m_in.empty() && m_in.front().dueAt <= BusClock::now(); };
    if (!m_stop && live(generation) && !due()) {
        // Counted only while actually waiting, which is what waitDrained looks for.
        ++m_readers;
        m_idle.notify_all();
        // Wakes for a report pushed meanwhile, for the front report's due time, or for the
        // deadline, whichever comes first.
        while (!m_stop && live(generation) && !due()) {
            const auto wakeAt
                    = m_in.empty() ? deadline : std::min(deadline, m_in.front().dueAt);
            // The deadline has passed or the front report has become due; either way the loop ends
            // and the checks below decide.
            if (wakeAt <= BusClock::now())
                break;
            // With no deadline and nothing queued there is no time to wait until, so it waits for
            // a notification alone.
            if (wakeAt == BusClock::time_point::max())
                m_inReady.wait(lock);
            else
                m_inReady.wait_until(lock, wakeAt);
        }
        --m_readers;
    }
    // A handle that went dead while waiting fails with NO_DEVICE rather than TIMEOUT.
    if (!live(generation))
        return LIBUSB_ERROR_NO_DEVICE;
    if (!due())
        return LIBUSB_ERROR_TIMEOUT;
    const QByteArray report = m_in.front().bytes;
    m_in.pop_front();
    // A buffer shorter than the report gets its first length bytes; the rest is lost, since the
    // report is popped whole.
    const int n = std::min(length, int(report.size()));
    std::memcpy(data, report.constData(), size_t(n));
    *transferred = n;
    return LIBUSB_SUCCESS;
}

// --- Worker ---------------------------------------------------------------------------

void SimUsbInterface::pushIn(const QByteArray &bytes, BusClock::time_point dueAt)
{
    // An unplugged device sends nothing, so the report is dropped.
    if (!m_plugged)
        return;
    // A bus event is not held up behind replies whose steps are still on the bus.
    const auto at = std::upper_bound(m_in.begin(), m_in.end(), dueAt,
                                     [](BusClock::time_point t, const InReport &r) {
                                         return t < r.dueAt;
                                     });
    m_in.insert(at, {bytes, dueAt});
    // Counts only Reply-kind reports: a Corrupt or Short reply counts, a WrongKind or dropped one
    // does not, and an injected report starting with the Reply byte does.
    if (!bytes.isEmpty() && quint8(bytes.at(0)) == Reply)
        ++m_repliesSent;
    m_inReady.notify_all();
}

void SimUsbInterface::onBusError(bool error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Events go only to a claimed open handle; a change while closed or unclaimed is not reported
    // later.
    if (!m_plugged || !m_opened || !m_claimed)
        return;
    SimReport event;
    event[0] = BusEvent;
    event[BitsByte] = error ? EventBusError : EventBusRecovered;
    event.seal(ReplyCovered);
    pushIn(event.toByteArray());
}

void SimUsbInterface::workerLoop()
{
    // The worker holds the mutex except while waiting or while process releases it.
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A report being served in a writing thread finishes before the next one starts.
        m_outReady.wait(lock, [this] { return m_stop || (!m_out.empty() && !m_busy); });
        if (m_stop)
            return;
        // Copied before the pop, since process drops the lock at times and the queue may change
        // meanwhile.
        const SimReport report = m_out.front();
        m_out.pop_front();
        m_busy = true;
        process(report, lock);
        m_busy = false;
        if (m_out.empty())
            m_idle.notify_all();
    }
}

void SimUsbInterface::process(const SimReport &report, std::unique_lock<std::mutex> &lock)
{
    // A handshake fault acts only while its count lasts; each time it acts it spends one.
    const bool handshakeFault
            = m_handshakeFault != HandshakeFault::None && m_handshakeFaultTimes > 0;

    switch (report.kind()) {
    case ModeCommand: {
        if (!report.checksumOk(ModeCommandCovered)
            || !report.payloadIs(ModeCommandHeader, sizeof(ModeCommandHeader)))
            return;
        ++m_modeCommands;
        SimReport ack;
        ack[0] = Ack;
        ack[AckValueByte] = m_firstSequence;
        ack.seal(AckCovered);
        // NoVersionReply leaves the mode command alone; the other three each spend one count here.
        if (handshakeFault && m_handshakeFault != HandshakeFault::NoVersionReply) {
            --m_handshakeFaultTimes;
            // No acknowledgement at all, and the mode stays unacknowledged.
            if (m_handshakeFault == HandshakeFault::IgnoreModeCommand)
                return;
            if (m_handshakeFault == HandshakeFault::WrongAckKind) {
                // Resealed as a Reply, so its checksum is right but its kind is not an
                // acknowledgement.
                ack[0] = Reply;
                ack.seal(ReplyCovered);
            } else {
                // Flipped after sealing, so the checksum no longer matches.
                ack[1] = quint8(ack[1] ^ AckChecksumSpoiler);
            }
        }
        pushIn(ack.toByteArray());
        // Set even when the ack went out spoiled; only IgnoreModeCommand leaves it false.
        m_modeAcknowledged = true;
        return;
    }
    case VersionRequest: {
        if (!report.checksumOk(VersionRequestCovered)
            || !report.payloadIs(VersionRequestPayload, sizeof(VersionRequestPayload)))
            return;
        // The request is taken but unanswered; nothing else changes.
        if (handshakeFault && m_handshakeFault == HandshakeFault::NoVersionReply) {
            --m_handshakeFaultTimes;
            return;
        }
        SimReport text;
        text[0] = VersionText;
        const int length
                = m_firmwareLengthByte >= 0 ? m_firmwareLengthByte : int(m_firmware.size());
        text[VersionLengthByte] = quint8(length);
        for (int i = 0; i < m_firmware.size(); ++i)
            text[VersionTextByte + i] = quint8(m_firmware.at(i));
        // The checksum covers the header plus the claimed length, capped at the payload's end, so
        // an oversized length byte still seals within the report.
        text.seal(std::min(VersionHeaderCovered + length, ReportLength - PayloadStart));
        pushIn(text.toByteArray());
        return;
    }
    case HostAck:
        // The first acknowledgement is answered; the final one closes the exchange.
        if (report.checksumOk(FirstHostAckCovered)
            && report.payloadIs(FirstHostAckPayload, sizeof(FirstHostAckPayload))) {
            SimReport ack;
            ack[0] = Ack;
            ack.seal(AckCovered);
            pushIn(ack.toByteArray());
        } else if (report.checksumOk(FinalHostAckCovered)
                   && report.payloadIs(FinalHostAckPayload, sizeof(FinalHostAckPayload))) {
            // This completes the handshake's second half, whether or not a version request was
            // seen on this open.
            m_versionAcknowledged = true;
        }
        return;
    case Request:
        // Requests before both halves of the handshake are dropped without any reply.
        if (m_modeAcknowledged && m_versionAcknowledged)
            processRequest(report, lock);
        return;
    default:
        return;
    }
}

void SimUsbInterface::processRequest(const SimReport &request, std::unique_lock<std::mutex> &lock)
{
    // A bad checksum or a size other than 16 or 24 bits gets no reply at all.
    if (!request.checksumOk(RequestCovered))
        return;
    const int bits = request[BitsByte];
    if (bits != 16 && bits != 24)
        return;
    const quint8 seq = request[SeqByte];
    const quint8 flags = request[FlagsByte];
    // Three bytes, low first. Example: bytes 0x05, 0xFE, 0x00 give 0x00FE05.
    const quint32 command = quint32(request[DataByte]) | (quint32(request[DataByte + 1]) << 8)
            | (quint32(request[DataByte + 2]) << 16);
    const bool wide = bits == 24;
    // Matches forward command and size only; one count is spent per matching request.
    const bool lost = m_lostFrameTimes > 0 && command == m_lostFrame && bits == m_lostFrameBits;
    if (lost)
        --m_lostFrameTimes;

    // Steps follow this list. Example: FlagDtr0, FlagTwice and FlagAnswer give step 0 DTR0, 1
    // command, 2 repeat, 3 answer window.
    QVector<quint32> frames;
    if (flags & FlagDtr0)
        frames.append((wide ? Dtr0Frame24 : Dtr0Frame16) | request[Dtr0Byte]);
    if (flags & FlagDtr1)
        frames.append((wide ? Dtr1Frame24 : Dtr1Frame16) | request[Dtr1Byte]);
    if (flags & FlagDtr2)
        frames.append((wide ? Dtr2Frame24 : Dtr2Frame16) | request[Dtr2Byte]);
    frames.append(command);
    if (flags & FlagTwice)
        frames.append(command);

    QMap<int, StepFault> faults;
    // Swapping takes the faults for this request and leaves none for the next, even if this one
    // ends early.
    faults.swap(m_stepFaults);
    // A release since the faults were set sends their replies, however late this comes.
    const quint64 releases = m_releasesBeforeFaults;
    // Compared after every unlocked stretch, so an unplug or new open meanwhile ends this request.
    const quint64 generation = m_generation;

    // When the reply of the step in hand is due: never before the replies of earlier steps.
    BusClock::time_point dueAt = BusClock::now();

    // Sends the reply of one step, as its fault (if any) says. Returns false when the
    // device went away meanwhile.
    auto sendReply = [&](int step, quint8 status, quint8 answerFlag, quint8 answer) {
        // A step without a fault gets a default StepFault: no fault and no forced status.
        const StepFault fault = faults.value(step);
        if (fault.fault == ReplyFault::Delay) {
            // Waits with the lock released for up to delayMs, ended sooner by a
            // sendDelayedRepliesNow since the faults were set, by stop, or by a generation change.
            m_outReady.wait_for(lock, std::chrono::milliseconds(fault.delayMs), [&] {
                return m_stop || m_delayedReleases != releases || generation != m_generation;
            });
            // A held reply is due no earlier than its release.
            dueAt = std::max(dueAt, BusClock::now());
        }
        if (m_stop || generation != m_generation)
            return false;
        SimReport reply;
        reply[0] = Reply;
        reply[SeqByte] = seq;
        // A non-negative forced status replaces the step's own.
        reply[BitsByte] = fault.status >= 0 ? quint8(fault.status) : status;
        reply[FlagsByte] = answerFlag;
        reply[DataByte] = answer;
        reply.seal(ReplyCovered);
        switch (fault.fault) {
        case ReplyFault::Drop:
            // Nothing is pushed, but returning true lets the remaining steps go on.
            return true;
        case ReplyFault::Corrupt:
            reply[1] = quint8(reply[1] ^ ReplyChecksumSpoiler);
            break;
        case ReplyFault::WrongKind:
            reply[0] = WrongKind;
            reply.seal(ReplyCovered);
            break;
        case ReplyFault::Short:
            pushIn(reply.toByteArray().left(ShortReportLength), dueAt);
            return true;
        default:
            break;
        }
        pushIn(reply.toByteArray(), dueAt);
        return true;
    };

    const quint8 frameStatus = wide ? StatusFrame24 : StatusFrame16;
    BusAnswer last;
    int step = 0;
    for (quint32 frame : frames) {
        // The mutex is released while the endpoint schedules the frame, so reads, writes and
        // bus-error events can proceed meanwhile.
        lock.unlock();
        // A lost request acts as a bus error without asking the endpoint; with no endpoint, answer
        // keeps its default and answerAt stays now.
        const bool busDown = lost || (m_endpoint && m_endpoint->busError());
        BusAnswer answer;
        BusClock::time_point answerAt = BusClock::now();
        if (!busDown && m_endpoint)
            answer = m_endpoint->schedule(frame, bits, &answerAt);
        lock.lock();
        // After relocking, an unplug, new open or shutdown ends the request with no further
        // replies.
        if (m_stop || generation != m_generation)
            return;
        // The step's reply is due when the bus has its outcome, never before an earlier step's.
        dueAt = std::max(dueAt, answerAt);
        if (busDown) {
            // The bus-error reply takes the current step and ends the request; this frame is not
            // logged and no answer step follows.
            sendReply(step, StatusBusError, 0, 0);
            return;
        }
        m_busLog.append({frame, bits});
        // Keeps the outcome of the last frame sent, the command or its repeat, for the answer
        // step.
        last = answer;
        if (!sendReply(step++, frameStatus, 0, 0))
            return;
    }
    if (!(flags & FlagAnswer))
        return;
    // The bus's outcome for the last frame picks the answer step's status and whether the answer
    // byte is flagged.
    switch (last.kind) {
    case BusAnswer::Answer:
        sendReply(step, StatusBackwardFrame, 1, last.value);
        break;
    case BusAnswer::FramingError:
        sendReply(step, StatusFramingError, 0, 0);
        break;
    case BusAnswer::NoAnswer:
        sendReply(step, StatusNoAnswer, 0, 0);
        break;
    }
}

} // namespace sim
