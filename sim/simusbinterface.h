#ifndef SIM_SIMUSBINTERFACE_H
#define SIM_SIMUSBINTERFACE_H

// The simulated USB-to-DALI interface: the device side of the report protocol with a DALI
// bus (any BusEndpoint) behind it, plus fault knobs for the tests.
//
// What it answers, from the interface's side:
// - a mode command (0xA3) with a 0x55 acknowledgement carrying the first sequence number;
// - the firmware-version request (0xAA) with a 0xBB text, the host's first acknowledgement
//   with a 0x55 acknowledgement; the host's final acknowledgement gets nothing;
// - a request (0xA0) with one 0xA1 reply per step, in order: each DTR preset whose flag is
//   set (put on the bus as DTR0/DTR1/DTR2 special commands), the forward frame, its repeat
//   when sent twice, and the answer window when an answer is expected (status 0x08 and
//   flag 1 with the byte, 0xE4 without an answer, 0xE1 on a framing error). Other steps
//   report the frame size (0x10 or 0x18); a bus in error gives 0xE2 and ends the request;
// - bus events (0xA2, 0xE2 error, 0xE3 in order again) whenever the endpoint's bus error
//   changes while the device is claimed.
// Requests are served only once the host has finished its handshake on the current open:
// a mode command acknowledged and the final acknowledgement of the version exchange
// received. Until then they are ignored, as the device does.
// Reports with a bad checksum or of an unknown kind are ignored, as the device does.
//
// Reports are served one at a time in the order written, each within the write itself:
// every report the interface sends goes onto the IN endpoint with the time it is due, at
// once for the handshake and for bus events, and for a request's replies when the bus
// (BusEndpoint::schedule) has the outcome of the step. A read hands a report over only
// once it is due, and waits for it until its timeout; then it fails with
// LIBUSB_ERROR_TIMEOUT. Like a real interface, whose own processor keeps the bus's time
// whatever the host is busy with, the simulation so never depends on when the host's
// threads wake up: a reader that comes late finds its reply waiting. Only a reply that is
// to come late in real time (a Delay fault) makes a worker thread of the interface serve
// the request, so that the write still returns at once; reports written meanwhile wait
// behind it. Unplugging and closing drop whatever is not read yet; unplugging also ends a
// reply held back, as the device's power goes with the cable.
// SimUsbBackend is the USB side that hands libusb calls to it.

#include "busendpoint.h"
#include "simreport.h"

#include <QByteArray>
#include <QMap>
#include <QVector>

#include <libusb.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace sim {

class SimUsbInterface
{
public:
    static constexpr quint16 DefaultVendorId = 0x4437;
    static constexpr quint16 DefaultProductId = 0x5750;

    // One frame the interface put on the bus.
    struct BusFrame
    {
        quint32 frame = 0;
        int bits = 0;
        bool operator==(const BusFrame &o) const { return frame == o.frame && bits == o.bits; }
    };

    // Faults of one reply of the next request, by step (0 = first reply).
    enum class ReplyFault {
        None,
        Drop,      // never sent
        Delay,     // sent after delayMs
        Corrupt,   // sent with a wrong checksum
        WrongKind, // sent as a report of another kind
        Short,     // sent as a short transfer
    };
    struct StepFault
    {
        ReplyFault fault = ReplyFault::None;
        int delayMs = 0;
        int status = -1; // forced status byte when 0..255
    };

    enum class HandshakeFault {
        None,
        IgnoreModeCommand, // no answer to a mode command
        WrongAckKind,      // the mode command is answered with another kind
        BadAckChecksum,    // the acknowledgement of a mode command has a wrong checksum
        NoVersionReply,    // the version request gets no answer
    };

    explicit SimUsbInterface(BusEndpoint *endpoint, quint16 vendorId = DefaultVendorId,
                             quint16 productId = DefaultProductId);
    ~SimUsbInterface();

    SimUsbInterface(const SimUsbInterface &) = delete;
    SimUsbInterface &operator=(const SimUsbInterface &) = delete;

    quint16 vendorId() const { return m_vendorId; }
    quint16 productId() const { return m_productId; }

    // --- Plugging (the device starts plugged in) ---
    void plug();
    void unplug(); // open handles go dead for good, as on a real unplug
    bool isPlugged() const;

    // --- Fault knobs ---
    void failOpen(int times, int error = LIBUSB_ERROR_ACCESS);
    void failClaim(int times, int error = LIBUSB_ERROR_BUSY);
    void failWrites(int times, int error = LIBUSB_ERROR_IO);
    void setStepFault(int step, StepFault fault); // applies to the next request only
    // The next `times` requests carrying this forward frame fail as under a bus error: none
    // of their frames reaches the bus, and their first step is answered with the bus-error
    // status. Requests of other frames go through meanwhile.
    void loseRequestsOf(quint32 frame, int bits, int times = 1);
    // Sends at once every reply that a Delay fault holds back.
    void sendDelayedRepliesNow();
    void setHandshakeFault(HandshakeFault fault, int times);
    // The version text; lengthByte >= 0 puts that value in the length byte instead.
    void setFirmwareVersion(const QByteArray &text, int lengthByte = -1);
    void setFirstSequence(quint8 sequence);
    // Puts raw bytes (up to 64) on the IN endpoint as one report.
    void injectReport(const QByteArray &bytes);

    // --- Observation ---
    QVector<BusFrame> busLog() const;
    void clearBusLog();
    QVector<QByteArray> receivedReports() const; // every OUT report in order
    void clearReceivedReports();
    int openCount() const;
    int closeCount() const;
    int claimCount() const;
    int releaseCount() const;
    int modeCommandCount() const;
    int repliesSent() const;
    // Requests written while replies of an earlier one were still unread or unsent.
    int overlappedRequests() const;
    // Waits until every report written so far has been processed.
    bool waitIdle(int timeoutMs) const;
    // Waits until the host has taken every report off the IN endpoint and is reading
    // again, so it is done with the reports it took.
    bool waitDrained(int timeoutMs) const;

    // --- USB side, used by SimUsbBackend. A generation names one open of the device. ---
    int open(quint64 *generation);
    void close(quint64 generation);
    int claim(quint64 generation);
    int release(quint64 generation);
    int write(quint64 generation, const unsigned char *data, int length, int *transferred);
    int read(quint64 generation, unsigned char *data, int length, int *transferred,
             unsigned int timeoutMs);

private:
    void workerLoop();
    void process(const SimReport &report, std::unique_lock<std::mutex> &lock);
    void processRequest(const SimReport &request, std::unique_lock<std::mutex> &lock);
    // Puts a report on the IN endpoint, after every report due no later; with m_mutex held.
    void pushIn(const QByteArray &bytes, BusClock::time_point dueAt = BusClock::now());
    void onBusError(bool error);
    bool live(quint64 generation) const; // with m_mutex held
    // Serving the next request waits in real time for a late reply; with m_mutex held.
    bool repliesComeLateLocked() const;
    int pendingRepliesInLocked() const;

    BusEndpoint *m_endpoint;
    const quint16 m_vendorId;
    const quint16 m_productId;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_inReady;
    std::condition_variable m_outReady;
    mutable std::condition_variable m_idle;
    // A report on the IN endpoint and when a read may take it.
    struct InReport
    {
        QByteArray bytes;
        BusClock::time_point dueAt;
    };
    std::deque<InReport> m_in; // in order of due time
    std::deque<SimReport> m_out;
    int m_readers = 0;   // reads waiting for a report to be due
    bool m_busy = false; // a report is being served, by the worker or within a write
    bool m_stop = false;

    bool m_plugged = true;
    quint64 m_generation = 1;
    bool m_opened = false;
    bool m_claimed = false;
    // The handshake of the current open, as far as the host has gone with it.
    bool m_modeAcknowledged = false;
    bool m_versionAcknowledged = false;

    int m_failOpen = 0;
    int m_openError = 0;
    int m_failClaim = 0;
    int m_claimError = 0;
    int m_failWrites = 0;
    int m_writeError = 0;
    QMap<int, StepFault> m_stepFaults;
    quint32 m_lostFrame = 0;
    int m_lostFrameBits = 0;
    int m_lostFrameTimes = 0;
    quint64 m_delayedReleases = 0; // counts sendDelayedRepliesNow()
    quint64 m_releasesBeforeFaults = 0; // m_delayedReleases when the step faults were set
    HandshakeFault m_handshakeFault = HandshakeFault::None;
    int m_handshakeFaultTimes = 0;
    QByteArray m_firmware = "DALI-USB 1.0";
    int m_firmwareLengthByte = -1;
    quint8 m_firstSequence = 1;

    QVector<BusFrame> m_busLog;
    QVector<QByteArray> m_received;
    int m_opens = 0;
    int m_closes = 0;
    int m_claims = 0;
    int m_releases = 0;
    int m_modeCommands = 0;
    int m_repliesSent = 0;
    int m_overlapped = 0;

    std::thread m_worker;
};

} // namespace sim

#endif // SIM_SIMUSBINTERFACE_H
