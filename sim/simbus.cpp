// The simulated DALI bus: delivery of forward frames to all units, merging of their
// answers, bus error, bus time and the frame log.

#include "simbus.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace sim {

namespace {

constexpr quint32 SeedStride = 7919; // a prime, so units get unrelated sequences

} // namespace

// The bus starts idle, so its clock runs in real time from construction.
SimBus::SimBus()
    : m_idleSince(BusClock::now())
{ }

SimBus::~SimBus() = default;

ControlGear *SimBus::addGear(const ControlGear::Settings &settings,
                             const ControlGear::Variables &variables)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gear.push_back(std::make_unique<ControlGear>(settings, variables));
    // The seed depends on the unit's 1-based position, as in setRandomSeed, so the same seed and
    // the same order of adding give the same sequences.
    m_gear.back()->seedRandom(m_seed + SeedStride * quint32(m_gear.size()));
    return m_gear.back().get();
}

ControlDevice *SimBus::addDevice(quint8 shortAddress, quint32 deviceGroups,
                                 std::optional<quint32> fixedRandomAddress)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.push_back(
            std::make_unique<ControlDevice>(shortAddress, deviceGroups, fixedRandomAddress));
    // Devices are seeded through deviceSeed, the complement of the gear formula, so a gear and a
    // device at the same position do not share a sequence.
    m_devices.back()->seedRandom(deviceSeed(m_devices.size()));
    return m_devices.back().get();
}

int SimBus::gearCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_gear.size());
}

ControlGear *SimBus::gear(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An index out of range gives nullptr.
    return index >= 0 && index < int(m_gear.size()) ? m_gear[std::size_t(index)].get() : nullptr;
}

ControlGear *SimBus::gearAtShortAddress(quint8 shortAddress) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns the first unit whose short address matches, or nullptr; when an address is
    // duplicated, only the earliest unit is returned.
    for (const auto &g : m_gear) {
        if (g->shortAddress() == shortAddress)
            return g.get();
    }
    return nullptr;
}

int SimBus::deviceCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_devices.size());
}

ControlDevice *SimBus::device(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return index >= 0 && index < int(m_devices.size()) ? m_devices[std::size_t(index)].get()
                                                       : nullptr;
}

qint64 SimBus::transactionUs(int bits, bool answered)
{
    // 16-bit and 24-bit frames have fixed durations. Any other width is scaled from the 16-bit one
    // as (bits + 1) / 17 of it, so an 8-bit frame takes 9/17 of a 16-bit frame.
    const qint64 forward = bits == 16 ? ForwardFrame16Us
            : bits == 24              ? ForwardFrame24Us
                                      : (qint64(bits) + 1) * ForwardFrame16Us / 17;
    // An answered frame adds the answer delay and the backward frame, and every frame adds the
    // settling time.
    return forward + (answered ? AnswerDelayUs + BackwardFrameUs : 0) + SettlingUs;
}

BusAnswer SimBus::merge(const QVector<BusAnswer> &answers) const
{
    // No answers give no answer and a single answer passes through as is. With two or more, any
    // difference in kind or value gives a framing error; identical answers give a clean answer or
    // a framing error depending on m_equalAnswers.
    if (answers.isEmpty())
        return BusAnswer::none();
    if (answers.size() == 1)
        return answers.first();
    for (const BusAnswer &a : answers) {
        if (a.kind != BusAnswer::Answer || a.value != answers.first().value)
            return BusAnswer::framingError();
    }
    return m_equalAnswers == EqualAnswers::CleanAnswer ? answers.first()
                                                       : BusAnswer::framingError();
}

qint64 SimBus::clockAt(BusClock::time_point now) const
{
    // Idle time since m_idleSince is added to the clock. While m_idleSince lies in the future the
    // difference is clamped to 0, so the clock holds at the end of the last frame.
    const auto idle = std::chrono::duration_cast<std::chrono::microseconds>(now - m_idleSince);
    return m_clockUs + std::max<qint64>(0, idle.count());
}

BusAnswer SimBus::forward(quint32 frame, int bits)
{
    BusClock::time_point answerAt;
    // schedule is virtual, so a derived bus's override runs here. Outside Dali timing, answerAt is
    // the present time and there is no sleep.
    const BusAnswer result = schedule(frame, bits, &answerAt);
    std::this_thread::sleep_until(answerAt);
    return result;
}

BusAnswer SimBus::schedule(quint32 frame, int bits, BusClock::time_point *answerAt)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto now = BusClock::now();
    // A frame scheduled while earlier ones are still on the bus starts when they end: the
    // clock does not run on before the bus is idle.
    const qint64 startUs = clockAt(now);
    LogEntry entry;
    entry.frame = frame;
    entry.bits = bits;
    entry.atUs = startUs;
    // During a bus error the frame reaches no unit and is logged as lost.
    entry.lost = m_busError;

    BusAnswer result;
    if (!m_busError) {
        // Every unit sees every frame, but one that noise spoilt for it: a frame of the other
        // kind only breaks a pending send-twice pair or device-type enable.
        QVector<BusAnswer> answers;
        int spoiltForGear = -1;
        int spoiltForDevice = -1;
        // Frames matching under the mask are counted: the first `after` matches pass, then the
        // next `times` matches skip the chosen gear or device.
        if (m_spoiltFrames > 0 && (frame & m_spoiltMask) == (m_spoiltFrame & m_spoiltMask)
            && bits == m_spoiltFrameBits) {
            if (m_spoiltFramesAfter > 0) {
                --m_spoiltFramesAfter;
            } else {
                --m_spoiltFrames;
                spoiltForGear = m_spoiltForGear;
                spoiltForDevice = m_spoiltForDevice;
            }
        }
        for (std::size_t i = 0; i < m_gear.size(); ++i) {
            if (int(i) == spoiltForGear)
                continue;
            const BusAnswer a = m_gear[i]->receive(frame, bits, startUs);
            // Units receive every frame, but only gear answers to 16-bit frames and device answers
            // to 24-bit frames are merged.
            if (bits == 16 && a.kind != BusAnswer::NoAnswer)
                answers.append(a);
        }
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            if (int(i) == spoiltForDevice)
                continue;
            const BusAnswer a = m_devices[i]->receive(frame, bits, startUs);
            if (bits == 24 && a.kind != BusAnswer::NoAnswer)
                answers.append(a);
        }
        // m_busWide sees every frame, including one spoilt for a single unit.
        m_busWide.receive(frame, bits, startUs);
        result = merge(answers);
        // Answer noise needs an exact match of frame and width and, like forward spoiling, lets
        // the first `after` matches through.
        if (m_noisyAnswers > 0 && frame == m_noisyFrame && bits == m_noisyFrameBits) {
            if (m_noisyAnswersAfter > 0) {
                --m_noisyAnswersAfter;
            } else {
                --m_noisyAnswers;
                result = m_noise == AnswerNoise::Lost ? BusAnswer::none()
                                                      : BusAnswer::framingError();
            }
        }
    }
    std::function<void()> fault;
    // Only 16-bit frames whose address byte equals m_faultByte count down. On reaching zero the
    // fault is taken out of m_fault, so it runs once.
    if (!m_busError && m_framesBeforeFault > 0 && bits == 16
        && quint8(frame >> 8) == m_faultByte && --m_framesBeforeFault == 0)
        fault = std::exchange(m_fault, {});
    entry.answer = result;

    const bool answered = result.kind != BusAnswer::NoAnswer;
    const qint64 total = transactionUs(bits, answered);
    // m_busTimeUs sums transaction time until resetBusTime, while m_clockUs becomes the bus clock
    // at the end of this frame.
    m_busTimeUs += total;
    m_clockUs = startUs + total;
    m_log.push_back(entry);
    // The log keeps the newest m_logLimit entries.
    while (int(m_log.size()) > m_logLimit)
        m_log.pop_front();

    if (m_timing == Timing::Dali) {
        // The answer is known when the backward frame has ended, or when the answer
        // window has closed without one; the bus is free again after the settling time.
        const auto start = std::max(now, m_busFreeAt);
        const qint64 untilResult = answered ? total - SettlingUs : total;
        *answerAt = start + std::chrono::microseconds(untilResult);
        m_busFreeAt = start + std::chrono::microseconds(total);
        m_idleSince = m_busFreeAt;
    } else {
        // The frame took no real time: the bus is idle again from now.
        *answerAt = now;
        m_idleSince = now;
    }
    // The lock is released before the fault runs because the fault may call back into the bus. The
    // fault from losePowerAfter calls setBusError, which takes m_mutex again.
    if (fault) {
        lock.unlock();
        fault();
    }
    return result;
}

bool SimBus::busError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busError;
}

void SimBus::setBusError(bool error)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting the same state again does nothing, so listeners hear only of changes.
        if (m_busError == error)
            return;
        m_busError = error;
        // Entering an error tells each gear that it lost power; leaving the error does not.
        if (error) {
            for (const auto &g : m_gear)
                g->busPowerLost();
        }
    }
    // Listeners are notified after the lock is released.
    notifyBusError(error);
}

void SimBus::faultAfter(quint8 firstByte, int count, std::function<void()> fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faultByte = firstByte;
    // A count of 0 or less never fires, and a new call replaces any pending fault.
    m_framesBeforeFault = count;
    m_fault = std::move(fault);
}

void SimBus::losePowerAfter(quint8 firstByte, int count)
{
    faultAfter(firstByte, count, [this]() { setBusError(true); });
}

void SimBus::spoilAnswers(quint32 frame, int bits, AnswerNoise noise, int times, int after)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_noisyFrame = frame;
    m_noisyFrameBits = bits;
    m_noise = noise;
    m_noisyAnswers = times;
    m_noisyAnswersAfter = after;
}

void SimBus::spoilForward(quint32 frame, int bits, int gearIndex, int times, int after)
{
    // An all-ones mask makes the match exact.
    spoilForwardMatching(frame, ~quint32(0), bits, gearIndex, times, after);
}

void SimBus::spoilForwardMatching(quint32 frame, quint32 mask, int bits, int gearIndex, int times,
                                  int after)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_spoiltFrame = frame;
    m_spoiltMask = mask;
    m_spoiltFrameBits = bits;
    m_spoiltForGear = gearIndex;
    // Spoiling a frame for a gear clears any spoiling for a device, so only one forward spoil is
    // pending at a time.
    m_spoiltForDevice = -1;
    m_spoiltFrames = times;
    m_spoiltFramesAfter = after;
}

void SimBus::spoilForwardAtDevice(quint32 frame, int deviceIndex, int times, int after)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_spoiltFrame = frame;
    m_spoiltMask = ~quint32(0);
    // Spoiling for a device always targets 24-bit frames and matches them exactly.
    m_spoiltFrameBits = 24;
    m_spoiltForGear = -1;
    m_spoiltForDevice = deviceIndex;
    m_spoiltFrames = times;
    m_spoiltFramesAfter = after;
}

void SimBus::setTiming(Timing timing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timing = timing;
}

SimBus::Timing SimBus::timing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timing;
}

void SimBus::setEqualAnswers(EqualAnswers mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_equalAnswers = mode;
}

SimBus::EqualAnswers SimBus::equalAnswers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_equalAnswers;
}

qint64 SimBus::busTimeUs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busTimeUs;
}

void SimBus::resetBusTime()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busTimeUs = 0;
}

qint64 SimBus::clockUs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return clockAt(BusClock::now());
}

QVector<SimBus::LogEntry> SimBus::log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QVector<LogEntry>(m_log.begin(), m_log.end());
}

void SimBus::clearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

void SimBus::setLogLimit(int entries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative limit keeps nothing, and shrinking the limit drops the oldest entries at once.
    m_logLimit = std::max(0, entries);
    while (int(m_log.size()) > m_logLimit)
        m_log.pop_front();
}

bool SimBus::quiescent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busWide.quiescent();
}

void SimBus::setRandomSeed(quint32 seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seed = seed;
    // Existing units are reseeded with the same formulas that addGear and addDevice use, with
    // positions counted from 1.
    quint32 index = 1;
    for (const auto &g : m_gear)
        g->seedRandom(m_seed + SeedStride * index++);
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        m_devices[i]->seedRandom(deviceSeed(i + 1));
}

quint32 SimBus::deviceSeed(std::size_t number) const
{
    // The complement keeps a device's seed apart from the seed of a gear at the same position.
    return ~(m_seed + SeedStride * quint32(number));
}

} // namespace sim
