#ifndef SIM_SIMBUS_H
#define SIM_SIMBUS_H

// The simulated DALI bus: every forward frame reaches every control gear (16-bit frames)
// and every control device (24-bit frames); the answers of all units are merged the way
// they would meet on the wire. It keeps a bus clock (and can take real DALI time), can be
// put into bus error, and logs the frames it carried.
//
// The bus clock is what the units time their rules by (the send-twice window, the end of
// the initialisation state): the modelled time of every frame carried plus the real time
// in which the bus stood idle between frames. So frames sent back to back are as close as
// their DALI timing makes them, and a caller that pauses between two frames pauses on the
// bus too.

#include "busendpoint.h"
#include "controldevice.h"
#include "controlgear.h"

#include <QVector>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

class SimBus : public BusEndpoint
{
public:
    // Instant: forward() returns at once (tests). Dali: frames take as long as on a real
    // bus; forward() waits for them and schedule() tells when their answers are known
    // (benchmarks, and tests of what happens while a job holds the bus). The bus-time
    // counter runs in both.
    enum class Timing { Instant, Dali };

    // Two or more units giving the same answer: a real bus shows either a clean backward
    // frame (the units are in step) or a framing error.
    enum class EqualAnswers { FramingError, CleanAnswer };

    // DALI timing (IEC 62386-101), in microseconds. A forward frame of n bits takes
    // n + 1 bit times (start bit and data) of 833.33 us: 14.17 ms for 16 bits, 20.83 ms
    // for 24; a backward frame 7.5 ms; it starts 5.5 to 10.5 ms after the forward frame
    // (the middle is taken); the next forward frame waits at least 13.5 ms.
    static constexpr qint64 ForwardFrame16Us = 14167;
    static constexpr qint64 ForwardFrame24Us = 20833;
    static constexpr qint64 BackwardFrameUs = 7500;
    static constexpr qint64 AnswerDelayUs = 8000;
    static constexpr qint64 SettlingUs = 13500;

    struct LogEntry
    {
        quint32 frame = 0;
        int bits = 0;
        BusAnswer answer;
        bool lost = false; // sent while the bus was in error: no unit received it
        qint64 atUs = 0;   // the bus clock when the frame started
    };

    SimBus();
    ~SimBus() override;
    SimBus(const SimBus &) = delete;
    SimBus &operator=(const SimBus &) = delete;

    // Units are owned by the bus; the pointers stay valid for the bus's lifetime.
    ControlGear *addGear(const ControlGear::Settings &settings = ControlGear::Settings(),
                         const ControlGear::Variables &variables = ControlGear::Variables());
    ControlDevice *addDevice(quint8 shortAddress = DeviceCode::NoShortAddress,
                             quint32 deviceGroups = 0,
                             std::optional<quint32> fixedRandomAddress = {});
    int gearCount() const;
    ControlGear *gear(int index) const;
    ControlGear *gearAtShortAddress(quint8 shortAddress) const; // nullptr when none
    int deviceCount() const;
    ControlDevice *device(int index) const;

    BusAnswer forward(quint32 frame, int bits) override;
    BusAnswer schedule(quint32 frame, int bits, BusClock::time_point *answerAt) override;
    bool busError() const override;
    // Bus power lost (or short circuit) and back. The units go to their system failure
    // level; while in error frames reach no unit and forward() gives no answer.
    void setBusError(bool error);
    // Fault knobs: fault runs (once) right after the bus has carried the count-th 16-bit
    // forward frame from now whose first byte is firstByte (0xC7 the memory writes, say),
    // before the frame's result reaches the interface: the interface unplugged in the middle
    // of a job, say. losePowerAfter makes the fault a supply that fails (setBusError(true)).
    // A count of 0 disarms it.
    void faultAfter(quint8 firstByte, int count, std::function<void()> fault);
    void losePowerAfter(quint8 firstByte, int count);
    // Noise on the wire: the answer window of each of the next `times` frames equal to
    // `frame` (of `bits` bits) shows nothing (Lost) or a framing error (Garbled), whatever
    // the units answered. The units still receive the frame and act on it. A times of 0
    // disarms it. The first `after` such frames pass untouched: the noise hits the third READ
    // of a block, say, whose frames are all alike.
    enum class AnswerNoise { Lost, Garbled };
    void spoilAnswers(quint32 frame, int bits, AnswerNoise noise, int times = 1, int after = 0);
    // Noise on the wire at one unit: of the next `times` frames equal to `frame` (of `bits`
    // bits), after the first `after`, the control gear at gearIndex receives none; the other
    // units receive them and answer as usual. A forward frame has no acknowledgement, so the
    // sender cannot tell. A times of 0 disarms it.
    void spoilForward(quint32 frame, int bits, int gearIndex, int times = 1, int after = 0);
    // The same for every frame that equals `frame` in the bits of `mask`: the unit misses the
    // next two DTR0 frames whatever their data, say.
    void spoilForwardMatching(quint32 frame, quint32 mask, int bits, int gearIndex, int times = 1,
                              int after = 0);
    // The same for a 24-bit frame at the control device at deviceIndex.
    void spoilForwardAtDevice(quint32 frame, int deviceIndex, int times = 1, int after = 0);

    void setTiming(Timing timing);
    Timing timing() const;
    void setEqualAnswers(EqualAnswers mode);
    EqualAnswers equalAnswers() const;

    // Bus time used by the frames carried so far (idle time not counted).
    qint64 busTimeUs() const;
    void resetBusTime();
    // The bus clock now: frame time and idle time since the bus was made.
    qint64 clockUs() const;
    // The time one forward frame of `bits` bits takes on the bus, with its answer when
    // there is one, up to the earliest start of the next forward frame.
    static qint64 transactionUs(int bits, bool answered);

    QVector<LogEntry> log() const;
    void clearLog();
    void setLogLimit(int entries); // older entries are dropped

    // START/STOP QUIESCENT MODE as broadcast to all control devices (followed even when
    // no control device is on the bus).
    bool quiescent() const;

    // Seeds RANDOMISE of every unit, gear and devices (each gets its own sequence from it).
    void setRandomSeed(quint32 seed);

private:
    BusAnswer merge(const QVector<BusAnswer> &answers) const;
    qint64 clockAt(BusClock::time_point now) const; // with m_mutex held
    quint32 deviceSeed(std::size_t number) const;   // with m_mutex held

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<ControlGear>> m_gear;
    std::vector<std::unique_ptr<ControlDevice>> m_devices;
    ControlDevice m_busWide; // follows the broadcast device commands
    bool m_busError = false;
    quint8 m_faultByte = 0;
    int m_framesBeforeFault = 0;
    std::function<void()> m_fault;
    quint32 m_noisyFrame = 0;
    int m_noisyFrameBits = 0;
    AnswerNoise m_noise = AnswerNoise::Lost;
    int m_noisyAnswers = 0;
    int m_noisyAnswersAfter = 0;
    quint32 m_spoiltFrame = 0;
    quint32 m_spoiltMask = ~quint32(0);
    int m_spoiltFrameBits = 0;
    int m_spoiltForGear = -1;
    int m_spoiltForDevice = -1;
    int m_spoiltFrames = 0;
    int m_spoiltFramesAfter = 0;
    Timing m_timing = Timing::Instant;
    EqualAnswers m_equalAnswers = EqualAnswers::FramingError;
    qint64 m_busTimeUs = 0;
    qint64 m_clockUs = 0; // at m_idleSince
    // When the bus last became free in real time: the clock runs on in real time from here.
    // With DALI timing both may lie ahead of the real clock while scheduled frames wait.
    BusClock::time_point m_idleSince;
    BusClock::time_point m_busFreeAt;
    std::deque<LogEntry> m_log;
    int m_logLimit = 100000;
    quint32 m_seed = 0x0DA11;
};

} // namespace sim

#endif // SIM_SIMBUS_H
