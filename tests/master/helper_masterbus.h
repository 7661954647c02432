#ifndef HELPER_MASTERBUS_H
#define HELPER_MASTERBUS_H

// Shared by the master tests: the frames a simulated bus carried, built from the
// simulator's own codes, and a stand-in part loader that records its calls and moves one
// real value (the maximum level) between the unit and the device data.

#include "master/devicedataloader.h"
#include "sim/simbus.h"

#include <QMutex>
#include <QVector>

#include <functional>

namespace BusLog {

// The frames of this size (16 or 24 bits) the bus carried, in order; lost ones included.
QVector<quint32> frames(const sim::SimBus &bus, int bits);
int count(const QVector<quint32> &frames, quint32 frame);
// Position of the first occurrence at or after from, or -1.
int indexOf(const QVector<quint32> &frames, quint32 frame, int from = 0);

// 16-bit frames.
quint32 unitCommand(int shortAddress, quint8 opcode);
quint32 groupCommand(int group, quint8 opcode);
quint32 broadcastCommand(quint8 opcode);
quint32 special(quint8 command, quint8 data);

// 24-bit broadcast device commands.
quint32 deviceBroadcast(quint8 opcode);
quint32 startQuiescent();
quint32 stopQuiescent();

} // namespace BusLog

// A part loader for tests. At AllParameters and at its own level a load reads the unit's
// maximum level into "maxLevel" and a save writes "maxLevel" to the unit; any other level
// does nothing. Every call is recorded and answers the result the test sets.
class StandInLoader : public DeviceDataLoader
{
public:
    struct Call
    {
        bool save = false;
        int way = -1;
        int address = -1;
        int level = -1;
    };

    StandInLoader(Master *master, int ownLevel, bool result = true);

    bool loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                        QWeakPointer<DeviceData> params, OperationLevel level) override;
    bool saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                      QWeakPointer<DeviceData> params, OperationLevel level) override;

    QList<Call> calls() const;
    // Runs at the start of every call, in the calling thread.
    void setOnCall(std::function<void()> onCall) { m_onCall = std::move(onCall); }

private:
    bool record(bool save, int way, int address, int level);

    const int m_ownLevel;
    const bool m_result;
    std::function<void()> m_onCall;
    mutable QMutex m_mutex;
    QList<Call> m_calls;
};

#endif // HELPER_MASTERBUS_H
