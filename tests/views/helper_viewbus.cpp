/*
 * Builds simulated LED buses and enters devices into a master's table by copying the params of a
 * makeDevice() shape. It also reads a bus log back as address and opcode pairs for comparison in
 * the tests.
 */
#include "helper_viewbus.h"

#include "helper_devices.h"

#include "sim/buspresets.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"

#include <QDebug>

std::unique_ptr<sim::SimBus> ledBus(const QList<int> &addresses)
{
    auto bus = std::make_unique<sim::SimBus>();
    for (int address : addresses)
        sim::BusPresets::addLedUnit(*bus, quint8(address));
    return bus;
}

QSharedPointer<DeviceData> enterDevice(Master &master, int address, const QList<int> &deviceTypes,
                                       int groups0To7, int groups8To15)
{
    const QSharedPointer<DeviceData> device = master.createDevice(DeviceData::Class102, address);
    // A null device from createDevice() is handed back to the caller unchanged.
    if (!device)
        return device;
    const QSharedPointer<DeviceData> shape
            = makeDevice(address, deviceTypes, groups0To7, groups8To15);
    device->setParams(shape->params());
    return device;
}

QDebug operator<<(QDebug debug, const BusCommand &command)
{
    QDebugStateSaver saver(debug);
    // Prints e.g. A5:0x5; the saver restores the stream's settings after the switch to hex.
    debug.nospace() << "A" << command.address << ":0x" << Qt::hex << command.opcode;
    return debug;
}

QList<BusCommand> commandsSince(const sim::SimBus &bus, int from)
{
    QList<BusCommand> commands;
    const QVector<sim::SimBus::LogEntry> log = bus.log();
    for (int i = from; i < log.size(); ++i) {
        const sim::SimBus::LogEntry &entry = log.at(i);
        // The address byte is the high byte of the frame. Bit 7 set marks a non-short address and
        // bit 0 clear marks direct arc power, so both are skipped, as are lost frames. E.g. frame
        // 0x0B05 gives address byte 0x0B, address 5 and opcode 0x05.
        const int addressByte = int(entry.frame >> 8) & 0xFF;
        // Short-address frames of a command (not direct arc power) only.
        if (entry.bits != 16 || entry.lost || (addressByte & 0x80) || !(addressByte & 0x01))
            continue;
        commands.append({addressByte >> 1, int(entry.frame & 0xFF)});
    }
    return commands;
}

void showBus(TreeModel &tree, const QSharedPointer<Master> &master)
{
    tree.busNode()->setObject(master);
    tree.setDevices(master->devices().values());
}
