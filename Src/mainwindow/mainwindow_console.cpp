// The command console: composing a 16-bit or 24-bit frame and sending it on the bus.
//
// The composed frame lives in the read-only code field of each tab; every input rewrites only
// its own bits of it, and choosing a command composes the frame anew from all inputs. What
// is sent or stored in a sequence is the code field, nothing else.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "console/consoleframe.h"
#include "dali/dali_instruction.h"
#include "master/master.h"
#include "views/nodeitem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Index 0 is the 16-bit tab; every other index of InstructionTabView is taken as the 24-bit tab
// when choosing the chooser, the code field and the frame length.
const int Tab16Bit = 0;
const int FrameBits16 = 16;
const int FrameBits24 = 24;
// Keeps only the low eight bits, both of each DTR input before it is sent and of the answer before
// it is shown.
const int AnswerByteMask = 0xFF;
const int UnusedTransferArgument = 0;
const int NoAnswerValue = -1;
// Used as the maximum of AddressInput: short addresses run 0 to 63 and group numbers 0 to 15.
const int ShortAddressMaximum = 63;
const int GroupNumberMaximum = 15;

using ConsoleFrame::Dtr0Command;
using ConsoleFrame::Dtr1Command;
using ConsoleFrame::Dtr2Command;
using ConsoleFrame::EnableDeviceTypeCommand;

// The chooser's current command; empty when it has none.
QString currentCommand(const QComboBox *chooser)
{
    // A cleared chooser has index -1, so its command is the empty string rather than whatever item
    // text Qt would give for -1.
    return chooser->currentIndex() < 0 ? QString() : chooser->itemText(chooser->currentIndex());
}

// A long name that does not fit shows its beginning, which tells the commands apart, rather
// than its end.
void showNameFromItsStart(QComboBox *chooser)
{
    // Only an editable chooser has a line edit; for any other one nothing is moved.
    if (QLineEdit *editor = chooser->lineEdit())
        editor->setCursorPosition(0);
}

// Copies the descriptor of the chosen command into the console. The ACK field is enabled only for
// a command that answers, and that enabled state is what later makes the send wait for an answer.
void showDescriptor(Ui::MainWindow *ui, const InstructionInfo &info)
{
    ui->Retransfer->setChecked(info.reTransfer);
    ui->InstructionACK->setEnabled(info.hasAck);
    const struct
    {
        QFrame *frame;
        QCheckBox *box;
        QSpinBox *input;
        int bit;
    } registers[] = {
            {ui->DTR0Frame, ui->DTR0Checked, ui->DTR0Input, InstructionInfo::Dtr0},
            {ui->DTR1Frame, ui->DTR1Checked, ui->DTR1Input, InstructionInfo::Dtr1},
            {ui->DTR2Frame, ui->DTR2Checked, ui->DTR2Input, InstructionInfo::Dtr2},
    };
    // Each DTR frame is shown, checked and enabled only when its bit is set in dtrMask, so
    // choosing a command again re-checks a DTR the user had unchecked.
    for (const auto &dtr : registers) {
        const bool used = info.dtrMask & dtr.bit;
        dtr.frame->setVisible(used);
        dtr.box->setChecked(used);
        dtr.input->setEnabled(used);
    }
}

} // namespace

// MatchFixedString on its own ignores case. The match is case-sensitive only when the chooser has
// no completer or a case-sensitive one. With a case-insensitive completer, "off" finds "OFF". The
// result is -1 when no item matches.
int MainWindow::typedCommandIndex(const QComboBox *chooser)
{
    // Matched as the chooser itself matches a text left in it, so that the outcome does not
    // depend on whether the user pressed Enter or left the field before sending.
    Qt::MatchFlags match = Qt::MatchFixedString;
    if (!chooser->completer() || chooser->completer()->caseSensitivity() == Qt::CaseSensitive)
        match |= Qt::MatchCaseSensitive;
    return chooser->findText(chooser->currentText(), match);
}

// A non-editable chooser, or one whose text already is its current item, has nothing to settle.
// Setting a different index emits currentIndexChanged, whose slot rewrites the frame for the named
// command or instance.
bool MainWindow::settleTypedCommand(QComboBox *chooser)
{
    QLineEdit *editor = chooser->lineEdit();
    if (!editor || editor->text() == currentCommand(chooser))
        return true;
    const int named = typedCommandIndex(chooser);
    if (named >= 0)
        chooser->setCurrentIndex(named);
    // The list's spelling of the command; for a text that named none, the command chosen
    // before, whose frame the code field still holds.
    chooser->setEditText(currentCommand(chooser));
    showNameFromItsStart(chooser);
    // False tells the caller that the typed text named nothing, even though the field now shows
    // the earlier choice again.
    return named >= 0;
}

QComboBox *MainWindow::shownCommandChooser() const
{
    return ui->InstructionTabView->currentIndex() == Tab16Bit ? ui->Instructions102Select
                                                              : ui->Instructions103Select;
}

bool MainWindow::settleTypedChoosers()
{
    // Both choosers are settled before the results are combined, so each field shows the list's
    // spelling even when the other one failed.
    const bool commandNamed = settleTypedCommand(shownCommandChooser());
    const bool instanceNamed = settleTypedCommand(ui->InstanceNumber);
    // An unmatched instance blocks the send only on the 24-bit tab while both instance frames are
    // shown. isHidden reads each widget's own flag, not its parents'.
    const bool frameTakesInstance = ui->InstructionTabView->currentIndex() != Tab16Bit
            && !ui->InstanceSettingFrame->isHidden() && !ui->InstanceNumberFrame->isHidden();
    return commandNamed && (instanceNamed || !frameTakesInstance);
}

// Composes the 16-bit frame from all current inputs again by running the chooser's slot with its
// present index.
void MainWindow::refreshInstruction102()
{
    on_Instructions102Select_currentIndexChanged(ui->Instructions102Select->currentIndex());
}

void MainWindow::on_ControlGearSelect_currentIndexChanged(int index)
{
    // Adding items to the emptied chooser makes the first item current, and that change composes
    // its frame. A negative set leaves the chooser empty.
    ui->Instructions102Select->clear();
    const int set = ConsoleFrame::commandSet102(index);
    if (set >= 0)
        ui->Instructions102Select->addItems(DALI_Instruction::instructionList102(set));
}

void MainWindow::on_InputDeviceSelect_currentIndexChanged(int index)
{
    ui->Instructions103Select->clear();
    const int set = ConsoleFrame::commandSet103(index);
    if (set >= 0)
        ui->Instructions103Select->addItems(DALI_Instruction::instructionList103(set));
}

// Composition order is the command code, then the low byte (the parameter or the DAPC level), then
// the address bits, all built from the present inputs.
void MainWindow::on_Instructions102Select_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    showNameFromItsStart(ui->Instructions102Select);
    // DT6 and DT8 share codes: the chosen set decides which command a name stands for.
    const int set = ConsoleFrame::commandSet102(ui->ControlGearSelect->currentIndex());
    const qint64 code
            = DALI_Instruction::codeByName102(currentCommand(ui->Instructions102Select), set);
    // An unknown name or a default descriptor returns before any frame is hidden, so the code
    // field keeps the frame of the earlier command.
    if (code < 0)
        return;
    const InstructionInfo info = DALI_Instruction::descriptor102(quint32(code), set);
    if (info == defaultInstructionInfo)
        return;

    // Every optional frame is hidden first; the switch then shows only the ones this command type
    // uses.
    ui->LightDimgFrame->hide();
    ui->InstructionParamFrame->hide();
    ui->AddressingSettingFrame->hide();
    quint32 frame = quint32(code);
    switch (DALI_Instruction::commandType102(frame)) {
    case DALI_Instruction::TypeSpecial:
        if (ConsoleFrame::specialTakesData16(frame)) {
            ui->InstructionParamFrame->show();
            frame = ConsoleFrame::withLowByte(frame, ui->InstructionParam->value());
        }
        break;
    case DALI_Instruction::Type102Dapc:
        ui->LightDimgFrame->show();
        frame = ConsoleFrame::withLowByte(frame, ui->LightSlider_2->value());
        // DAPC puts the slider's level in the low byte and then takes an address like a standard
        // command.
        Q_FALLTHROUGH();
    case DALI_Instruction::Type102Standard:
    case DALI_Instruction::Type102Extended:
        ui->AddressingSettingFrame->show();
        frame = ConsoleFrame::withAddress16(frame, ui->AddressingSelect->currentIndex(),
                                            ui->AddressInput->value());
        break;
    default:
        break;
    }
    showDescriptor(ui, info);
    ui->Instruction102Code->setValue(int(frame));
}

void MainWindow::on_Instructions103Select_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    showNameFromItsStart(ui->Instructions103Select);
    // The input-device sets of IEC 62386-302 to 304 share command names: the chosen set
    // decides the code.
    const int set = ConsoleFrame::commandSet103(ui->InputDeviceSelect->currentIndex());
    const qint64 code
            = DALI_Instruction::codeByName103(currentCommand(ui->Instructions103Select), set);
    if (code < 0)
        return;
    const InstructionInfo info = DALI_Instruction::descriptor103(quint32(code), set);
    if (info == defaultInstructionInfo)
        return;

    ui->InstructionParamFrame->hide();
    ui->InstanceSettingFrame->hide();
    ui->AddressingSettingFrame->hide();
    quint32 frame = quint32(code);
    // An instance command gets its instance bits first and then falls through to take the device
    // address like any device command.
    switch (DALI_Instruction::commandType103(qint32(frame))) {
    case DALI_Instruction::Type103Instance: {
        ui->InstanceSettingFrame->show();
        const int instanceEntry = ui->InstanceAddressingSelect->currentIndex();
        frame = ConsoleFrame::withInstance(frame, instanceEntry,
                                           ui->InstanceNumber->currentIndex());
        // The instance number frame shows only for the instance entries that carry a number.
        if (ConsoleFrame::takesInstanceNumber(instanceEntry))
            ui->InstanceNumberFrame->show();
    }
        Q_FALLTHROUGH();
    case DALI_Instruction::Type103Device:
        ui->AddressingSettingFrame->show();
        frame = ConsoleFrame::withAddress24(frame, ui->AddressingSelect->currentIndex(),
                                            ui->AddressInput->value());
        break;
    case DALI_Instruction::TypeSpecial:
        if (ConsoleFrame::specialTakesData24(frame)) {
            ui->InstructionParamFrame->show();
            frame = ConsoleFrame::withLowByte(frame, ui->InstructionParam->value());
        }
        break;
    default:
        break;
    }
    showDescriptor(ui, info);
    ui->Instruction103Code->setValue(int(frame));
}

void MainWindow::on_InstructionTabView_currentChanged(int index)
{
    // Switching tabs recomposes that tab's frame, because InstructionParam only rewrites the code
    // of the tab that is shown.
    if (index == Tab16Bit)
        refreshInstruction102();
    else
        on_Instructions103Select_currentIndexChanged(ui->Instructions103Select->currentIndex());
}

void MainWindow::on_AddressingSelect_currentIndexChanged(int index)
{
    // Changing the maximum can clamp AddressInput. The value-changed slot then runs with the new
    // addressing already current.
    switch (index) {
    case ConsoleFrame::ShortEntry:
        ui->AddressInputFrame->show();
        ui->AddressInput->setMaximum(ShortAddressMaximum);
        break;
    case ConsoleFrame::GroupEntry:
        ui->AddressInputFrame->show();
        ui->AddressInput->setMaximum(GroupNumberMaximum);
        break;
    case ConsoleFrame::UnaddressedEntry:
    case ConsoleFrame::BroadcastEntry:
        ui->AddressInputFrame->hide();
        break;
    default:
        // An index outside the four entries leaves both code fields untouched.
        return;
    }
    const int address = ui->AddressInput->value();
    // Both tabs' codes get the new address bits, so whichever tab is sent carries the same target.
    ui->Instruction102Code->setValue(int(
            ConsoleFrame::withAddress16(quint32(ui->Instruction102Code->value()), index, address)));
    ui->Instruction103Code->setValue(int(
            ConsoleFrame::withAddress24(quint32(ui->Instruction103Code->value()), index, address)));
}

void MainWindow::on_AddressInput_valueChanged(int arg1)
{
    // The broadcasts have fixed address bits: an address typed or set meanwhile must not
    // turn them into another target.
    const int addressing = ui->AddressingSelect->currentIndex();
    if (addressing != ConsoleFrame::ShortEntry && addressing != ConsoleFrame::GroupEntry)
        return;
    ui->Instruction102Code->setValue(int(ConsoleFrame::withAddress16(
            quint32(ui->Instruction102Code->value()), addressing, arg1)));
    ui->Instruction103Code->setValue(int(ConsoleFrame::withAddress24(
            quint32(ui->Instruction103Code->value()), addressing, arg1)));
}

void MainWindow::on_InstructionParam_valueChanged(int arg1)
{
    // Only the shown tab's code changes; the other tab picks up the parameter when it is shown and
    // recomposed.
    QSpinBox *code = ui->InstructionTabView->currentIndex() == Tab16Bit ? ui->Instruction102Code
                                                                        : ui->Instruction103Code;
    code->setValue(int(ConsoleFrame::withLowByte(quint32(code->value()), arg1)));
}

void MainWindow::on_LightSlider_2_valueChanged(int value)
{
    // The slider feeds only the 16-bit frame, where DAPC is the command that uses a level. The
    // display beside it shows the level as a percentage.
    ui->Instruction102Code->setValue(
            int(ConsoleFrame::withLowByte(quint32(ui->Instruction102Code->value()), value)));
    ui->LightValue_2->setValue(DALI_Instruction::arcToPercent(value, 0));
}

void MainWindow::on_InstanceAddressingSelect_currentIndexChanged(int index)
{
    // Indices that are not instance entries, such as -1 from a cleared selector, leave the frame
    // as it is.
    if (!ConsoleFrame::isInstanceEntry(index))
        return;
    ui->InstanceNumberFrame->setVisible(ConsoleFrame::takesInstanceNumber(index));
    ui->Instruction103Code->setValue(int(ConsoleFrame::withInstance(
            quint32(ui->Instruction103Code->value()), index, ui->InstanceNumber->currentIndex())));
}

void MainWindow::on_InstanceNumber_currentIndexChanged(int index)
{
    // -1 comes from a cleared instance list and must not become instance bits.
    if (index < 0)
        return;
    ui->Instruction103Code->setValue(
            int(ConsoleFrame::withInstanceNumber(quint32(ui->Instruction103Code->value()), index)));
}

void MainWindow::on_DTR0Checked_toggled(bool checked)
{
    // The box only enables the input; whether the DTR is loaded is decided at send time from the
    // box and its frame.
    ui->DTR0Input->setEnabled(checked);
}

void MainWindow::on_DTR1Checked_toggled(bool checked)
{
    ui->DTR1Input->setEnabled(checked);
}

void MainWindow::on_DTR2Checked_toggled(bool checked)
{
    ui->DTR2Input->setEnabled(checked);
}

// Walks up from the selected node to its bus node. The bus's master is handed back through
// busMaster (null when there is none), and its port is returned, null when the bus, master or port
// is gone.
QSharedPointer<Port> MainWindow::selectedBusPort(QSharedPointer<Master> *busMaster) const
{
    NodeItem *node = currentNode();
    NodeItem *bus = node ? node->ancestorOfType(NodeItem::BusNode) : nullptr;
    *busMaster = bus ? bus->objectAs<Master>().toStrongRef() : QSharedPointer<Master>();
    return *busMaster ? (*busMaster)->port().toStrongRef() : QSharedPointer<Port>();
}

void MainWindow::on_SendInstructionButton_clicked()
{
    // A typed name that matches no command stops the send, so a stale frame is never sent under a
    // name the user did not choose.
    if (!settleTypedChoosers())
        return;
    const bool frame16 = ui->InstructionTabView->currentIndex() == Tab16Bit;
    const int frame = frame16 ? ui->Instruction102Code->value() : ui->Instruction103Code->value();
    QSharedPointer<Master> busMaster;
    const QSharedPointer<Port> port = selectedBusPort(&busMaster);
    if (!port)
        return;

    const int dtr0 = ui->DTR0Input->value() & AnswerByteMask;
    const int dtr1 = ui->DTR1Input->value() & AnswerByteMask;
    const int dtr2 = ui->DTR2Input->value() & AnswerByteMask;
    int flags = 0;
    // A DTR is loaded only when its frame is shown, meaning the command uses it, and its box is
    // checked.
    if (!ui->DTR0Frame->isHidden() && ui->DTR0Checked->isChecked())
        flags |= Frame::LoadDtr0;
    if (!ui->DTR1Frame->isHidden() && ui->DTR1Checked->isChecked())
        flags |= Frame::LoadDtr1;
    if (!ui->DTR2Frame->isHidden() && ui->DTR2Checked->isChecked())
        flags |= Frame::LoadDtr2;
    // Whether an answer is awaited follows the ACK field's enabled state, which showDescriptor set
    // from the command.
    if (ui->InstructionACK->isEnabled())
        flags |= Frame::ExpectAnswer;
    if (ui->Retransfer->isChecked())
        flags |= Frame::SendTwice;

    Frame reply;
    Port::DevState result = Port::Oper_OK;
    try {
        // Held for the whole send: the DTRs and ENABLE DEVICE TYPE must reach the units
        // right before the command that reads them, whatever other thread uses the bus.
        Port::TransactionLock lock = port->lockTransactions();
        Frame request;
        if (!frame16) {
            request = DALI_Instruction::makeFrame(FrameBits24, flags, frame, dtr0, dtr1, dtr2);
        } else if (DALI_Instruction::commandType102(quint32(frame))
                   != DALI_Instruction::Type102Extended) {
            request = DALI_Instruction::makeFrame(FrameBits16, flags, frame, dtr0, dtr1, dtr2);
        } else {
            // Application-extended commands read DTRs loaded by frames of their own, after
            // which the device type is enabled for the one command that follows.
            const struct
            {
                int flag;
                const char *command;
                int value;
            } preparations[] = {
                    {Frame::LoadDtr0, Dtr0Command, dtr0},
                    {Frame::LoadDtr1, Dtr1Command, dtr1},
                    {Frame::LoadDtr2, Dtr2Command, dtr2},
                    {0, EnableDeviceTypeCommand,
                     ConsoleFrame::enabledDeviceType(ui->ControlGearSelect->currentIndex())},
            };
            // Each DTR is sent only if its flag was set. The ENABLE DEVICE TYPE entry has flag 0
            // and is sent every time, last, so it comes right before the command.
            for (const auto &preparation : preparations) {
                if (preparation.flag && !(flags & preparation.flag))
                    continue;
                const int forward = DALI_Instruction::encode102(QLatin1String(preparation.command),
                                                                DALI_Instruction::SpecialCommand, 0,
                                                                preparation.value);
                // The preparatory frames carry no flags, so none of them waits for an answer, and
                // no reply is kept.
                port->transfer(DALI_Instruction::makeFrame(FrameBits16, 0, forward, 0, 0, 0),
                               nullptr, UnusedTransferArgument);
            }
            // The DTRs went out as frames of their own, so the command frame keeps only the answer
            // and send-twice flags and passes zero DTR values.
            request = DALI_Instruction::makeFrame(
                    FrameBits16, flags & (Frame::ExpectAnswer | Frame::SendTwice), frame, 0, 0, 0);
        }
        result = port->transfer(request, &reply, UnusedTransferArgument);
    } catch (Port::DevState) {
        // No adapter, a lost link or a bus error: the send ends here and the answer field
        // keeps what it showed.
        return;
    }

    // A command without an answer shows "No ACK". An Ack shows the answer's low byte, and any
    // other result shows "ACK Timeout".
    if (!ui->InstructionACK->isEnabled()) {
        ui->InstructionACK->setSpecialValueText(tr("No ACK"));
        ui->InstructionACK->setValue(NoAnswerValue);
    } else if (result == Port::Ack) {
        ui->InstructionACK->setValue(int(reply.data) & AnswerByteMask);
    } else {
        ui->InstructionACK->setSpecialValueText(tr("ACK Timeout"));
        ui->InstructionACK->setValue(NoAnswerValue);
    }
}
