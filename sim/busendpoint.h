#ifndef SIM_BUSENDPOINT_H
#define SIM_BUSENDPOINT_H

// The seam between the simulated USB-to-DALI interface and whatever stands on the DALI
// side of it: a scripted endpoint in the interface's own tests, the simulated bus with its
// control gear and control devices everywhere else.

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <mutex>

namespace sim {

// The real clock that the bus's timing and the interface's replies are laid out on.
using BusClock = std::chrono::steady_clock;

// IEC 62386-102 and -103: the second copy of a frame that must be sent twice counts only
// when it arrives within 100 ms of the first, on the bus's clock.
constexpr qint64 SendTwiceWindowUs = 100000;

// What came back in the answer window after one forward frame.
struct BusAnswer
{
    enum Kind { NoAnswer, Answer, FramingError };
    Kind kind = NoAnswer;
    quint8 value = 0;

    // The backward frame of a query answered with yes; no is no answer at all.
    static constexpr quint8 Yes = 0xFF;

    static BusAnswer none() { return {}; }
    static BusAnswer answer(quint8 v) { return {Answer, v}; }
    static BusAnswer framingError() { return {FramingError, 0}; }
    static BusAnswer yesOrNo(bool yes) { return yes ? answer(Yes) : none(); }
    bool operator==(const BusAnswer &o) const
    {
        return kind == o.kind && (kind != Answer || value == o.value);
    }
};

class BusEndpoint
{
public:
    virtual ~BusEndpoint() = default;

    // Puts one forward frame of `bits` bits (16 for control gear, 24 for control devices)
    // on the bus and returns what was seen in the answer window. May block to model bus
    // timing.
    virtual BusAnswer forward(quint32 frame, int bits) = 0;

    // Puts one forward frame on the bus without waiting for it: returns what its answer
    // window will show and sets `answerAt` to when, on the real clock, that is known. A
    // bus that models its timing lays the frames sent this way end to end on its own
    // timeline, which may run ahead of the real clock. The interface calls it for every
    // frame it transmits (each DTR preset as the DTR special command, the command itself,
    // the repeat of a frame sent twice) and holds each reply back until its time. Called
    // for one report at a time, from the thread that wrote it or from the interface's
    // worker; implementations guard their own state. By default the answer is forward()'s,
    // known when it returns.
    virtual BusAnswer schedule(quint32 frame, int bits, BusClock::time_point *answerAt)
    {
        const BusAnswer answer = forward(frame, bits);
        *answerAt = BusClock::now();
        return answer;
    }

    // True while the bus is in error (no bus power, short circuit).
    virtual bool busError() const = 0;

    // The interface listens here for the bus going into and out of error, to send its
    // bus events. One listener; pass an empty function to detach.
    void setBusErrorListener(std::function<void(bool error)> listener)
    {
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        m_listener = std::move(listener);
    }

protected:
    void notifyBusError(bool error)
    {
        std::function<void(bool)> l;
        {
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            l = m_listener;
        }
        if (l)
            l(error);
    }

private:
    std::mutex m_listenerMutex;
    std::function<void(bool)> m_listener;
};

} // namespace sim

#endif // SIM_BUSENDPOINT_H
