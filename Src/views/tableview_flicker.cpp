// Identify blinking: the current row's unit is switched off and to its maximum level in
// turn, straight through the port from the GUI thread, and its state icon follows.

#include "tableview.h"

#include "sortfiltermodel.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "master/master.h"
#include "port/port.h"

#include <QIcon>

namespace {

const char OffCommand[] = "OFF";
const char MaxCommand[] = "RECALL MAX LEVEL";
const char LampOffIcon[] = ":/icon/lampOff.png";
const char LampOnIcon[] = ":/icon/lampOn.png";
const int ForwardFrameBits = 16;
// Sent once, no answer awaited, no DTR preset.
const int PlainFrameFlags = 0;

// The next command of every blinking run in the program: a run goes on where the last one
// stopped.
bool s_flickerPhaseOn = false;

// Throws the port's DevState when the transfer fails.
void sendCommand(Port &port, const char *command, int address)
{
    const int forward = DALI_Instruction::encode102(QString::fromLatin1(command),
                                                    DALI_Instruction::ShortAddress, address, 0);
    if (forward < 0)
        return;
    Frame reply;
    port.transfer(DALI_Instruction::makeFrame(ForwardFrameBits, PlainFrameFlags, forward, 0, 0, 0),
                  &reply, 0);
}

} // namespace

void TableView::startFlicker(int periodMs)
{
    if (!currentIndex().isValid() || !m_master.toStrongRef())
        return;
    m_flickerAddress = -1;
    m_flickerTimer.start(periodMs);
}

void TableView::m_Flicker()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const QSharedPointer<Master> master = m_master.toStrongRef();
    if (!master) {
        // Nothing is left to blink on.
        m_flickerTimer.stop();
        emit flickerStopped();
        return;
    }
    // A bus job holds the port for whole bank reads at a time; a tick sent now would freeze the
    // window until it ends. Skip it: the blink goes on where it was once the job is done.
    if (master->isBusy())
        return;
    const QSharedPointer<Port> port = master->port().toStrongRef();
    if (!port)
        return;
    const uint address = current.sibling(current.row(), AddressColumn).data().toString().toUInt();
    // Only control gear at a short address blinks.
    if (address >= uint(Master::ShortAddressCount))
        return;
    const QSharedPointer<DeviceData> device = master->devices().value(int(address));
    if (!device) {
        // The device went away (a new search, a new address): stop rather than blink on
        // whatever unit answers there now.
        m_flickerTimer.stop();
        emit flickerStopped();
        return;
    }
    if (device->deviceClass() != DeviceData::Class102)
        return;

    const bool on = s_flickerPhaseOn;
    try {
        // The user moved to another row: the unit blinked so far goes dark first.
        if (m_flickerAddress != -1 && m_flickerAddress != int(address))
            sendCommand(*port, OffCommand, m_flickerAddress);
        sendCommand(*port, on ? MaxCommand : OffCommand, int(address));
    } catch (Port::DevState) {
        // The next tick repeats the same command.
        return;
    }
    setCurrentStateIcon(QString::fromLatin1(on ? LampOnIcon : LampOffIcon));
    s_flickerPhaseOn = !on;
    m_flickerAddress = int(address);
}

void TableView::stopFlicker()
{
    m_flickerTimer.stop();
    if (m_flickerAddress < 0)
        return;
    const QSharedPointer<Master> master = m_master.toStrongRef();
    if (!master)
        return;
    const QSharedPointer<DeviceData> device = master->devices().value(m_flickerAddress);
    const QSharedPointer<Port> port = master->port().toStrongRef();
    if (!device || device->deviceClass() != DeviceData::Class102 || !port)
        return;
    try {
        sendCommand(*port, OffCommand, m_flickerAddress);
    } catch (Port::DevState) {
        // The icon keeps showing what the unit was last told.
        return;
    }
    setCurrentStateIcon(QString::fromLatin1(LampOffIcon));
}

void TableView::endFlickerBeforeDelete()
{
    if (!isFlickering())
        return;
    // Without a short address no frame reaches the unit alone (broadcasts and group commands
    // reach others as well): it is switched off now, while its address still reaches it.
    stopFlicker();
    // Nothing is left for a later stop to switch off.
    m_flickerAddress = -1;
    emit flickerStopped();
}

void TableView::setCurrentStateIcon(const QString &icon)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex state
            = m_filterModel->mapToSource(current.sibling(current.row(), StateColumn));
    if (QStandardItem *item = m_itemModel.itemFromIndex(state))
        item->setIcon(QIcon(icon));
}
