#ifndef SIM_BUSENDPOINT_H
#define SIM_BUSENDPOINT_H

// The seam between the simulated USB-to-DALI interface and whatever stands on the DALI
// side of it: a scripted endpoint in the interface's own tests, the simulated bus with its
// control gear and control devices everywhere else.

#include <QtGlobal>

#include <functional>
#include <mutex>

namespace sim {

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
    // on the bus and returns what was seen in the answer window. The interface calls it
    // for every frame it transmits: each DTR preset as the DTR special command, the
    // command itself, and the repeat of a frame sent twice. May block to model bus timing.
    // Called for one report at a time, from the thread that wrote it or from the
    // interface's worker; implementations guard their own state.
    virtual BusAnswer forward(quint32 frame, int bits) = 0;

    // True when forward() blocks to model bus timing: the interface then serves requests
    // in its worker thread, so that the host's writes still return at once.
    virtual bool modelsTiming() const { return false; }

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
