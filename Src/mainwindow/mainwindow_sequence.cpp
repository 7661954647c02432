// Command sequences: editing the sequence table, running it step by step or in loops, and its
// files.
//
// Each entry keeps the whole forward frame that the console composed; selecting an entry
// loads the console with it again, so that an edit starts from what the entry sends.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "console/consoleframe.h"
#include "console/instructionstable.h"
#include "console/jsonmodel.h"
#include "console/sequenceentry.h"
#include "dali/dali_instruction.h"
#include "data/instructseqfileloader.h"
#include "dialogs/messagedialog.h"
#include "fileprompt.h"
#include "master/master.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QJsonArray>
#include <QSignalBlocker>

#include <limits>

namespace {

const int Tab16Bit = 0;
const int Tab24Bit = 1;
const int FrameBits16 = 16;
const int FrameBits24 = 24;
const int AnswerByteMask = 0xFF;
const int ByteMask = 0xFF;
const int InstanceShift = 8;
const int InstanceNumberMask = 0x1F;
const int LargestIndex = std::numeric_limits<int>::max();
const int UnusedTransferArgument = 0;
// Every step of a pass but its first is sent this much sooner, for the time the step
// itself takes.
const int StepOverheadMs = 30;
const int NoRow = -1;
const int SaveAction = 0;

// The register commands of the preparatory entries, by frame size; the value is the data.
const quint32 Dtr0Code16 = 0xA300;
const quint32 Dtr1Code16 = 0xC300;
const quint32 Dtr2Code16 = 0xC500;
const quint32 EnableDeviceTypeCode16 = 0xC100;
const quint32 Dtr0Code24 = 0xC13000;
const quint32 Dtr1Code24 = 0xC13100;
const quint32 Dtr2Code24 = 0xC13200;
using ConsoleFrame::Dtr0Command;
using ConsoleFrame::Dtr1Command;
using ConsoleFrame::Dtr2Command;
using ConsoleFrame::EnableDeviceTypeCommand;

const char PauseIcon[] = ":/icon/pause.png";
const char StartIcon[] = ":/icon/once.png";

JsonModel *sequenceModel(Ui::MainWindow *ui)
{
    return ui->InstructionTableView->sequenceModel();
}

int currentSequenceRow(Ui::MainWindow *ui)
{
    const QModelIndex current = ui->InstructionTableView->currentIndex();
    return current.isValid() ? current.row() : NoRow;
}

void makeCurrent(Ui::MainWindow *ui, int row)
{
    ui->InstructionTableView->setCurrentIndex(sequenceModel(ui)->index(row, 0));
}

// The entry of the command composed in the console, or an empty object when the console has
// no command chosen.
QJsonObject composedEntry(Ui::MainWindow *ui)
{
    using namespace SequenceEntry;
    const bool frame16 = ui->InstructionTabView->currentIndex() == Tab16Bit;
    const QComboBox *chooser = frame16 ? ui->Instructions102Select : ui->Instructions103Select;
    if (chooser->currentIndex() < 0)
        return {};
    const quint32 code
            = quint32(frame16 ? ui->Instruction102Code->value() : ui->Instruction103Code->value());
    const int type = frame16 ? DALI_Instruction::commandType102(code)
                             : DALI_Instruction::commandType103(qint32(code));
    const int addressing = ui->AddressingSelect->currentIndex();

    QJsonObject entry;
    entry.insert(QLatin1String(Name), chooser->itemText(chooser->currentIndex()));
    entry.insert(QLatin1String(Code), qint64(code));
    entry.insert(QLatin1String(Addressing), addressing);
    entry.insert(QLatin1String(CommandType), type);
    entry.insert(QLatin1String(Delay), ui->SendDelay->value());
    entry.insert(QLatin1String(ReTransfer), ui->Retransfer->isChecked());
    entry.insert(QLatin1String(CommandBit), frame16 ? Frame16 : Frame24);
    entry.insert(QLatin1String(Ack), AckTimeout);
    entry.insert(QLatin1String(DevType),
                 frame16 ? ui->ControlGearSelect->currentIndex()
                         : ui->InputDeviceSelect->currentIndex());
    int param = 0;
    if (frame16 && type == DALI_Instruction::Type102Dapc)
        param = ui->LightSlider_2->value();
    else if (!ui->InstructionParamFrame->isHidden())
        param = ui->InstructionParam->value();
    entry.insert(QLatin1String(Param), param);
    const int address = frame16 ? ConsoleFrame::addressOf16(code, addressing)
                                : ConsoleFrame::addressOf24(code, addressing);
    if (address >= 0)
        entry.insert(QLatin1String(Address), address);
    return entry;
}

// An entry that loads a register or enables a device type before the command.
QJsonObject preparatoryEntry(const char *name, quint32 code, int value, int commandBit)
{
    using namespace SequenceEntry;
    return QJsonObject {
            {QLatin1String(Name), QLatin1String(name)},
            {QLatin1String(Code), qint64(code | quint32(value))},
            {QLatin1String(Address), 0},
            {QLatin1String(Addressing), 0},
            {QLatin1String(CommandType), DALI_Instruction::TypeSpecial},
            {QLatin1String(Delay), 0},
            {QLatin1String(ReTransfer), false},
            {QLatin1String(Ack), AckTimeout},
            {QLatin1String(CommandBit), commandBit},
            {QLatin1String(Param), value},
            {QLatin1String(DevType), 0},
    };
}

void moveSequenceEntry(Ui::MainWindow *ui, int from, int to)
{
    JsonModel *model = sequenceModel(ui);
    model->moveEntry(from, to);
    // The view's current row follows the entry without a new current-row report, so the
    // buttons are set here for the entry's new place.
    const int row = currentSequenceRow(ui);
    ui->UpMoveInstruction->setEnabled(row > 0);
    ui->DownMoveInstruction->setEnabled(row >= 0 && row < model->rowCount() - 1);
    ui->InstructionTableView->scrollTo(ui->InstructionTableView->currentIndex());
}

// The buttons that act on an entry, for a table without entries.
void disableEntryButtons(Ui::MainWindow *ui)
{
    for (QWidget *button :
         {static_cast<QWidget *>(ui->RemoveInstruction),
          static_cast<QWidget *>(ui->UpMoveInstruction),
          static_cast<QWidget *>(ui->DownMoveInstruction),
          static_cast<QWidget *>(ui->EditInstruction), static_cast<QWidget *>(ui->StepExecute),
          static_cast<QWidget *>(ui->LoopExecute)})
        button->setEnabled(false);
}

void selectCommand(QComboBox *chooser, const QString &name)
{
    chooser->setCurrentIndex(chooser->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString translated(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

void showMessage(QWidget *parent, int type, const QString &title, const QString &text)
{
    MessageDialog dialog(parent);
    dialog.showMessage(QDialogButtonBox::Ok, type, title, text);
}

// Ends a running loop before telling why: the loop's timer would go on firing while the
// message is open.
void stopLoopAndTell(Ui::MainWindow *ui, QWidget *parent, const QString &text)
{
    ui->LoopExecute->setChecked(false);
    showMessage(parent, MessageDialog::Failure, translated("指令序列执行"), text);
}

QSharedPointer<InstructSEQFileLoader> sequenceLoader()
{
    return qSharedPointerDynamicCast<InstructSEQFileLoader>(
            FileLoader::getLoader(FileLoader::SequenceFile));
}

// Asks for a file and writes the sequence to it; the path asked for is remembered, the home
// folder after a cancel.
void saveSequence(QWidget *parent, QString *sequencePath, const QJsonArray &entries,
                  const QString &dialogTitle)
{
    *sequencePath = ::FilePrompt::saveFileName(parent, dialogTitle, *sequencePath,
                                               translated("instruction seq File(*.seq)"),
                                               QLatin1String(InstructSEQFileLoader::Extension));
    if (sequencePath->isEmpty()) {
        *sequencePath = QDir::homePath();
        return;
    }
    const QSharedPointer<InstructSEQFileLoader> loader = sequenceLoader();
    if (!loader)
        return;
    loader->setData(entries);
    const QString title = translated("指令序列保存");
    if (loader->save(*sequencePath) == FileLoader::Saved)
        showMessage(parent, MessageDialog::Success, title, translated("指令序列保存成功!"));
    else
        showMessage(parent, MessageDialog::Failure, title,
                    translated("指令序列保存失败，请检查路径后重试!"));
}

} // namespace

void MainWindow::instructionTableIndexChanged(const QModelIndex &current,
                                              const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (!current.isValid())
        return;
    using namespace SequenceEntry;
    const int row = current.row();
    const int count = sequenceModel(ui)->rowCount();
    const QJsonObject entry = sequenceModel(ui)->entry(row);

    const bool looping = ui->LoopExecute->isChecked();
    ui->UpMoveInstruction->setEnabled(row != 0);
    ui->DownMoveInstruction->setEnabled(row != count - 1);
    ui->EditInstruction->setEnabled(true);
    ui->StepExecute->setEnabled(!looping);
    ui->RemoveInstruction->setEnabled(!looping);
    ui->LoopExecute->setEnabled(true);

    ui->Retransfer->setChecked(flag(entry, ReTransfer));
    ui->SendDelay->setValue(int(qBound<qint64>(ui->SendDelay->minimum(), integer(entry, Delay),
                                               ui->SendDelay->maximum())));

    const qint64 type = integer(entry, CommandType);
    const int param = int(qBound<qint64>(0, integer(entry, Param), ByteMask));
    const int addressing = int(qBound<qint64>(NoRow, integer(entry, Addressing), LargestIndex));
    const int address = int(qBound<qint64>(0, integer(entry, Address), LargestIndex));
    const int devType = int(qBound<qint64>(NoRow, integer(entry, DevType), LargestIndex));
    const auto setAddressing = [this, addressing, address]() {
        ui->AddressingSelect->setCurrentIndex(addressing);
        ui->AddressInput->setValue(address);
    };

    if (!is24Bit(entry)) {
        if (type == DALI_Instruction::TypeSpecial) {
            ui->InstructionParam->setValue(param);
        } else {
            if (type == DALI_Instruction::Type102Dapc)
                ui->LightSlider_2->setValue(param);
            setAddressing();
        }
        ui->ControlGearSelect->setCurrentIndex(devType);
        selectCommand(ui->Instructions102Select, text(entry, Name));
        ui->InstructionTabView->setCurrentIndex(Tab16Bit);
    } else {
        if (type == DALI_Instruction::TypeSpecial) {
            ui->InstructionParam->setValue(param);
        } else {
            if (type == DALI_Instruction::Type103Instance) {
                const int instanceByte = int(frame(entry) >> InstanceShift) & ByteMask;
                const int instanceEntry = ConsoleFrame::instanceEntryOf(instanceByte);
                ui->InstanceAddressingSelect->setCurrentIndex(instanceEntry);
                if (ConsoleFrame::takesInstanceNumber(instanceEntry))
                    ui->InstanceNumber->setCurrentIndex(instanceByte & InstanceNumberMask);
            }
            setAddressing();
        }
        ui->InputDeviceSelect->setCurrentIndex(devType);
        selectCommand(ui->Instructions103Select, text(entry, Name));
        ui->InstructionTabView->setCurrentIndex(Tab24Bit);
    }
}

void MainWindow::on_AddInstruction_clicked()
{
    if (!settleTypedChoosers())
        return;
    const QJsonObject command = composedEntry(ui);
    if (command.isEmpty())
        return;
    JsonModel *model = sequenceModel(ui);
    const bool frame16 = ui->InstructionTabView->currentIndex() == Tab16Bit;
    const int commandBit = frame16 ? SequenceEntry::Frame16 : SequenceEntry::Frame24;

    int row = currentSequenceRow(ui);
    const auto insertNext = [model, &row](const QJsonObject &entry) {
        ++row;
        model->insertEntry(row, entry);
    };
    const struct
    {
        QFrame *frame;
        QCheckBox *box;
        QSpinBox *input;
        const char *name;
        quint32 code16;
        quint32 code24;
    } registers[] = {
            {ui->DTR0Frame, ui->DTR0Checked, ui->DTR0Input, Dtr0Command, Dtr0Code16, Dtr0Code24},
            {ui->DTR1Frame, ui->DTR1Checked, ui->DTR1Input, Dtr1Command, Dtr1Code16, Dtr1Code24},
            {ui->DTR2Frame, ui->DTR2Checked, ui->DTR2Input, Dtr2Command, Dtr2Code16, Dtr2Code24},
    };
    for (const auto &dtr : registers) {
        if (dtr.frame->isHidden() || !dtr.box->isChecked())
            continue;
        insertNext(preparatoryEntry(dtr.name, frame16 ? dtr.code16 : dtr.code24,
                                    dtr.input->value() & AnswerByteMask, commandBit));
    }
    if (frame16
        && SequenceEntry::integer(command, SequenceEntry::CommandType)
                == DALI_Instruction::Type102Extended) {
        insertNext(preparatoryEntry(
                EnableDeviceTypeCommand, EnableDeviceTypeCode16,
                ConsoleFrame::enabledDeviceType(ui->ControlGearSelect->currentIndex()),
                commandBit));
    }

    // A command sent twice is two equal entries in a row. The unit takes the pair only when
    // the copy follows within 100 ms, so the user's delay comes after the copy, never
    // between the two.
    if (SequenceEntry::flag(command, SequenceEntry::ReTransfer)) {
        QJsonObject first = command;
        first.insert(QLatin1String(SequenceEntry::Delay), 0);
        insertNext(first);
        makeCurrent(ui, row);
    }
    insertNext(command);
    makeCurrent(ui, row);
    ui->LoopExecute->setEnabled(true);
    ui->StepExecute->setEnabled(true);
    ui->RemoveInstruction->setEnabled(true);
}

void MainWindow::on_EditInstruction_clicked()
{
    const int row = currentSequenceRow(ui);
    if (row < 0 || !settleTypedChoosers())
        return;
    const QJsonObject command = composedEntry(ui);
    if (command.isEmpty())
        return;
    sequenceModel(ui)->array()[row] = command;
    ui->InstructionTableView->viewport()->update();
}

void MainWindow::on_UpMoveInstruction_clicked()
{
    const int row = currentSequenceRow(ui);
    if (row <= 0)
        return;
    moveSequenceEntry(ui, row, row - 1);
}

void MainWindow::on_DownMoveInstruction_clicked()
{
    const int row = currentSequenceRow(ui);
    if (row < 0 || row >= sequenceModel(ui)->rowCount() - 1)
        return;
    moveSequenceEntry(ui, row, row + 1);
}

void MainWindow::on_RemoveInstruction_clicked()
{
    const int row = currentSequenceRow(ui);
    if (row < 0)
        return;
    sequenceModel(ui)->removeEntry(row);
    if (sequenceModel(ui)->rowCount() == 0)
        disableEntryButtons(ui);
}

void MainWindow::on_ClearInstructions_clicked()
{
    sequenceModel(ui)->clear();
    disableEntryButtons(ui);
}

void MainWindow::on_StepExecute_clicked()
{
    JsonModel *model = sequenceModel(ui);
    const int row = currentSequenceRow(ui);
    if (row < 0 || row >= model->rowCount())
        return;
    QSharedPointer<Master> busMaster;
    const QSharedPointer<Port> port = selectedBusPort(&busMaster);
    const bool looping = ui->LoopExecute->isChecked();
    if (!port) {
        // A loop must not count passes that reach no bus.
        if (looping)
            stopLoopAndTell(ui, this, tr("循环执行已停止:没有选中总线或设备,指令无法发送!"));
        return;
    }

    if (!model->array().at(row).isObject()) {
        // Not an entry (a note written into the file, say): nothing to send and no answer to
        // record, and it is saved again as it was.
        makeCurrent(ui, (row + 1) % model->rowCount());
        return;
    }
    QJsonObject entry = model->entry(row);
    const bool answerExpected = ui->InstructionACK->isEnabled();
    quint32 code = 0;
    int ack = SequenceEntry::NoAck;
    if (!SequenceEntry::sendableFrame(entry, &code)) {
        // A damaged entry sends nothing and shows as failed; running it again would not mend
        // it, so the sequence goes on with the next entry.
        ack = SequenceEntry::AckTimeout;
    } else {
        // A send-twice command is two entries, and its DTRs are entries of their own: the
        // frame goes out once, as stored.
        const Frame request = DALI_Instruction::makeFrame(
                SequenceEntry::is24Bit(entry) ? FrameBits24 : FrameBits16,
                answerExpected ? Frame::ExpectAnswer : 0, int(code), 0, 0, 0);
        Frame reply;
        Port::DevState result = Port::Oper_OK;
        try {
            result = port->transfer(request, &reply, UnusedTransferArgument);
        } catch (Port::DevState failure) {
            // No adapter, a lost link or a bus error: the entry stays as it was. A loop stops
            // here rather than run on past the step the bus never got.
            if (looping) {
                stopLoopAndTell(ui, this,
                                tr("循环执行已停止:第%1条指令\"%2\"未能发送(%3),请检查DALI总线后重试!")
                                        .arg(row + 1)
                                        .arg(SequenceEntry::text(entry, SequenceEntry::Name))
                                        .arg(int(failure)));
            }
            return;
        }
        if (answerExpected)
            ack = result == Port::Ack ? int(reply.data) & AnswerByteMask
                                      : SequenceEntry::AckTimeout;
    }
    entry.insert(QLatin1String(SequenceEntry::Ack), ack);
    model->array()[row] = entry;
    ui->InstructionTableView->viewport()->update();
    makeCurrent(ui, (row + 1) % model->rowCount());
}

void MainWindow::on_LoopExecute_toggled(bool checked)
{
    const int row = currentSequenceRow(ui);
    if (checked && row < 0) {
        // Nothing to start from: the button springs back, and nothing else changes.
        const QSignalBlocker blocker(ui->LoopExecute);
        ui->LoopExecute->setChecked(false);
        return;
    }
    QSharedPointer<Master> busMaster;
    if (checked && !selectedBusPort(&busMaster)) {
        // No bus to send to: said before the loop starts, not after passes that sent nothing.
        {
            const QSignalBlocker blocker(ui->LoopExecute);
            ui->LoopExecute->setChecked(false);
        }
        showMessage(this, MessageDialog::Failure, tr("指令序列执行"),
                    tr("无法执行:请先在设备树中选择总线或设备!"));
        return;
    }

    for (QWidget *widget :
         {static_cast<QWidget *>(ui->ExecuteCount), static_cast<QWidget *>(ui->InstructionManage),
          static_cast<QWidget *>(ui->InstructionEdit), static_cast<QWidget *>(ui->StepExecute),
          static_cast<QWidget *>(ui->InstructionSEQ_Load),
          static_cast<QWidget *>(ui->InstructionSEQ_Save),
          static_cast<QWidget *>(ui->BankToolButton), static_cast<QWidget *>(ui->RemoveInstruction),
          static_cast<QWidget *>(ui->ClearInstructions)})
        widget->setEnabled(!checked);
    ui->InstructSettingFrame->setVisible(!checked);

    if (!checked) {
        ui->LoopExecute->setIcon(QIcon(QLatin1String(StartIcon)));
        ui->LoopExecute->setText(tr("开始执行"));
        sequenceTimer.stop();
        disconnect(&sequenceTimer, &QTimer::timeout, this, &MainWindow::instructionSeqTimeout);
        return;
    }

    ui->LoopExecute->setIcon(QIcon(QLatin1String(PauseIcon)));
    ui->LoopExecute->setText(tr("停止执行"));
    loopStepIndex = row;
    loopPassesLeft = ui->ExecuteCount->value();
    loopPassesAsked = loopPassesLeft;
    connect(&sequenceTimer, &QTimer::timeout, this, &MainWindow::instructionSeqTimeout,
            Qt::UniqueConnection);
    sequenceTimer.start(SequenceEntry::delayMs(sequenceModel(ui)->entry(row)));
    on_StepExecute_clicked();
}

void MainWindow::instructionSeqTimeout()
{
    JsonModel *model = sequenceModel(ui);
    const int count = model->rowCount();
    const int row = currentSequenceRow(ui);
    if (count == 0 || row < 0) {
        ui->LoopExecute->setChecked(false);
        return;
    }

    const int delay = SequenceEntry::delayMs(model->entry(row));
    if (++loopStepIndex >= count) {
        // A pass has ended; the next one starts at the row now current. A count of 0 runs
        // until the user stops the loop.
        loopStepIndex = row;
        if (loopPassesLeft > 0) {
            --loopPassesLeft;
            if (loopPassesLeft == 0) {
                // The field shows what was asked for again: left at 0 it would make the next
                // start a loop without end.
                ui->ExecuteCount->setValue(loopPassesAsked);
                ui->LoopExecute->setChecked(false);
                return;
            }
            ui->ExecuteCount->setValue(loopPassesLeft);
        }
        sequenceTimer.setInterval(delay);
    } else {
        sequenceTimer.setInterval(qMax(0, delay - StepOverheadMs));
    }
    on_StepExecute_clicked();
}

void MainWindow::on_InstructionSEQ_Save_clicked()
{
    saveSequence(this, &sequencePath, sequenceModel(ui)->array(), tr("指令序列保存"));
}

void MainWindow::instructionSaveMenuTrigger(QAction *action)
{
    if (sequenceSaveActions.value(action, -1) == SaveAction)
        on_InstructionSEQ_Save_clicked();
    else
        saveSequence(this, &sequencePath, sequenceModel(ui)->array(), tr("另存为"));
}

void MainWindow::on_InstructionSEQ_Load_clicked()
{
    sequencePath = ::FilePrompt::openFileName(this, tr("加载"), QDir::currentPath(),
                                            tr("instruction seq File(*.seq)"));
    if (sequencePath.isEmpty()) {
        sequencePath = QDir::homePath();
        return;
    }
    const QSharedPointer<InstructSEQFileLoader> loader = sequenceLoader();
    if (!loader)
        return;
    const QString title = tr("指令序列加载");
    if (loader->load(FileLoader::SequenceFile, sequencePath) != FileLoader::Loaded) {
        showMessage(this, MessageDialog::Failure, title, tr("指令序列加载错误，请检查文件后重试!"));
        return;
    }
    QJsonArray entries;
    if (!loader->getData(entries)) {
        showMessage(this, MessageDialog::Failure, title,
                    tr("指令序列加载错误：文件中没有指令列表，请检查文件后重试!"));
        return;
    }
    // A row shows its command and address and sends its code: an entry whose fields tell
    // of another frame than the one it would send, or whose code is no frame, would show
    // one command and send another. Such a file is refused as a whole, naming the entry.
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries.at(i).isObject())
            continue; // a note: it shows nothing and sends nothing
        const QJsonObject entry = entries.at(i).toObject();
        const SequenceEntry::Agreement agreement = SequenceEntry::agreement(entry);
        if (agreement == SequenceEntry::Agreement::Agrees)
            continue;
        const QString name = SequenceEntry::text(entry, SequenceEntry::Name);
        const QString text = agreement == SequenceEntry::Agreement::NoFrame
                ? tr("指令序列加载错误：第%1条指令“%2”的代码不是可发送的帧，请检查文件后重试!")
                : tr("指令序列加载错误：第%1条指令“%2”的代码与其名称、寻址或数据不符，"
                     "请检查文件后重试!");
        showMessage(this, MessageDialog::Failure, title,
                    text.arg(QString::number(i + 1), name));
        return;
    }
    sequenceModel(ui)->setArray(entries);
    showMessage(this, MessageDialog::Success, title, tr("指令序列加载成功!"));
}
