// A scripted stand-in for the DALI bus behind the simulated USB interface; see the header.

#include "scriptedendpoint.h"

namespace sim {

void ScriptedEndpoint::setResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

void ScriptedEndpoint::setBusError(bool error)
{
    m_busError = error;
    notifyBusError(error);
}

BusAnswer ScriptedEndpoint::forward(quint32 frame, int bits)
{
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        responder = m_responder;
    }
    return responder ? responder(frame, bits) : BusAnswer::none();
}

bool ScriptedEndpoint::busError() const
{
    return m_busError;
}

} // namespace sim
