#ifndef HELPER_VIEWBUS_H
#define HELPER_VIEWBUS_H

// A bus master over a simulated bus of LED units, with the devices entered in its table as
// a search would leave them, and a reader of the frames the bus carried.

#include "simmasterfixture.h"

#include <QList>
#include <QPair>
#include <QSharedPointer>

class DeviceData;
class TreeModel;

// A simulated bus with one LED unit (device type 6) at each short address.
std::unique_ptr<sim::SimBus> ledBus(const QList<int> &addresses);

// Enters a control gear unit in the master's table with these device types and group masks
// (a negative mask leaves the key absent).
QSharedPointer<DeviceData> enterDevice(Master &master, int address,
                                       const QList<int> &deviceTypes = {6}, int groups0To7 = -1,
                                       int groups8To15 = -1);

// Puts the master on the tree's bus node and the devices of its table in the tree, as the
// main window does once the bus is connected.
void showBus(TreeModel &tree, const QSharedPointer<Master> &master);

// An addressed command as it went over the bus: short address and opcode.
struct BusCommand
{
    int address;
    int opcode;
    bool operator==(const BusCommand &other) const
    {
        return address == other.address && opcode == other.opcode;
    }
};
QDebug operator<<(QDebug debug, const BusCommand &command);

// The 16-bit frames to short addresses that the bus carried from log entry `from` on.
QList<BusCommand> commandsSince(const sim::SimBus &bus, int from = 0);

// DALI opcodes the views send.
namespace Opcode {
constexpr int Off = 0x00;
constexpr int RecallMaxLevel = 0x05;
constexpr int AddToGroup = 0x60;      // + group
constexpr int RemoveFromGroup = 0x70; // + group
} // namespace Opcode

#endif // HELPER_VIEWBUS_H
