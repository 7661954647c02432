#ifndef SIM_SCRIPTEDENDPOINT_H
#define SIM_SCRIPTEDENDPOINT_H

// A bus endpoint driven by a script instead of simulated control gear: a responder function
// decides the answer to each forward frame, and the test switches the bus error on and off.
// Used by the interface's own tests and the port benchmark.

#include "busendpoint.h"

#include <atomic>

namespace sim {

class ScriptedEndpoint : public BusEndpoint
{
public:
    using Responder = std::function<BusAnswer(quint32 frame, int bits)>;

    // Without a responder every frame gets no answer.
    void setResponder(Responder responder);
    // Puts the bus into or out of error and tells the interface listening here.
    void setBusError(bool error);

    BusAnswer forward(quint32 frame, int bits) override;
    bool busError() const override;

private:
    mutable std::mutex m_mutex;
    Responder m_responder;
    std::atomic<bool> m_busError {false};
};

} // namespace sim

#endif // SIM_SCRIPTEDENDPOINT_H
