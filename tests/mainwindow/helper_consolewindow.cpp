/*
 * Builds a main window on the simulated demo installation, clicks ToolBar_debug, and then drives
 * the console's inputs by looking up widgets by object name through widget<T>, which stops the
 * test on a name it cannot find. takeRequests reads the requests that reached the simulated
 * interface and then clears them, so each call returns only what was sent after the previous one.
 * PromptAnswers and MessageCatcher are scoped helpers. PromptAnswers replaces the process-wide
 * file-prompt answerer while it lives and restores the default one when it is destroyed.
 * MessageCatcher checks for a modal message box every 5 ms, records it and closes it.
 */
#include "helper_consolewindow.h"

#include "console/instructionstable.h"
#include "console/jsonmodel.h"
#include "lumoraresources.h"
#include "mainwindow/softwaresettings.h"
#include "master/corestartup.h"
#include "sim/buspresets.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

ConsoleWindow::ConsoleWindow()
{
    initCoreLibrary();
    initLumoraResources();
    // The settings file is removed so that each window starts from settings it writes afresh,
    // whatever earlier runs left behind.
    QFile::remove(SoftwareSettings::DefaultPath);
    bus = std::make_unique<SimBusFixture>(sim::BusPresets::demoBus());
    bus->registerAsUsbPort();
    window = std::make_unique<MainWindow>();
    window->show();
    // In toolPagesSwitchTheWorkPages this button moves the tool page to 1 and the work page to 2.
    widget<QAbstractButton>("ToolBar_debug")->click();
}

ConsoleWindow::~ConsoleWindow()
{
    // The window's port talks to the installation: it goes first.
    window.reset();
    bus.reset();
}

bool ConsoleWindow::waitForLink(int timeoutMs) const
{
    // Both labels are needed. The status text changes as soon as the port opens, but the firmware
    // label stays empty or "-" until the interface sends its report after the handshake.
    auto *status = widget<QLabel>("StatusText");
    auto *firmware = widget<QLabel>("DeviceFirmwareVersion");
    return QTest::qWaitFor(
            [&]() {
                return status->text() == QStringLiteral("设备已连接") && !firmware->text().isEmpty()
                        && firmware->text() != QStringLiteral("-");
            },
            timeoutMs);
}

TreeView *ConsoleWindow::tree() const
{
    return widget<TreeView>("treeView");
}

TreeModel *ConsoleWindow::treeModel() const
{
    // This is null if the view's model is not a TreeModel.
    return qobject_cast<TreeModel *>(tree()->model());
}

QModelIndex ConsoleWindow::indexOf(NodeItem *node) const
{
    // The index is built from the root down by recursing up the parent chain, and a null node or
    // the root maps to the root index. For example, a device at row 2 under a folder at row 0
    // becomes index(2, 0, index(0, 0, root)).
    if (!node || node->type() == NodeItem::RootNode)
        return treeModel()->rootIndex();
    return treeModel()->index(node->row(), 0, indexOf(node->parentNode()));
}

JsonModel *ConsoleWindow::sequence() const
{
    return widget<InstructionsTable>("InstructionTableView")->sequenceModel();
}

SentRequests ConsoleWindow::takeRequests()
{
    // The requests are read first and then cleared, so a request that arrives between two calls is
    // returned exactly once.
    const SentRequests requests = sentRequests(interface());
    interface().clearReceivedReports();
    return requests;
}

bool ConsoleWindow::chooseCommand(int tab, int deviceType, const QString &name)
{
    // The tab is set first and the device type second, because findText below searches the
    // chooser's current items. Tab16 uses ControlGearSelect and Instructions102Select; any other
    // tab uses InputDeviceSelect and Instructions103Select.
    widget<QTabWidget>("InstructionTabView")->setCurrentIndex(tab);
    widget<QComboBox>(tab == Tab16 ? "ControlGearSelect" : "InputDeviceSelect")
            ->setCurrentIndex(deviceType);
    auto *chooser
            = widget<QComboBox>(tab == Tab16 ? "Instructions102Select" : "Instructions103Select");
    // findText gives -1 when the name is absent. The chooser is then left at -1 and false is
    // returned.
    const int item = chooser->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Through no command, so that choosing the command already chosen sets it up afresh.
    chooser->setCurrentIndex(-1);
    chooser->setCurrentIndex(item);
    return item >= 0;
}

QComboBox *ConsoleWindow::typeCommandName(int tab, const QString &text)
{
    auto *chooser
            = widget<QComboBox>(tab == Tab16 ? "Instructions102Select" : "Instructions103Select");
    QLineEdit *editor = chooser->lineEdit();
    // Everything is selected first, so the typed text replaces the old name instead of adding to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    return chooser;
}

void ConsoleWindow::setAddressing(int addressing, int address)
{
    widget<QComboBox>("AddressingSelect")->setCurrentIndex(addressing);
    widget<QSpinBox>("AddressInput")->setValue(address);
}

void ConsoleWindow::setRegister(int dtr, bool checked, int value)
{
    // The register number builds the widget names. For example, dtr 2 gives DTR2Input and
    // DTR2Checked.
    const QByteArray index = QByteArray::number(dtr);
    widget<QSpinBox>(("DTR" + index + "Input").constData())->setValue(value);
    widget<QCheckBox>(("DTR" + index + "Checked").constData())->setChecked(checked);
}

quint32 ConsoleWindow::composedFrame() const
{
    // The frame comes from the code box of whichever tab is current: Instruction102Code on Tab16,
    // Instruction103Code otherwise.
    const bool tab16 = widget<QTabWidget>("InstructionTabView")->currentIndex() == Tab16;
    return quint32(widget<QSpinBox>(tab16 ? "Instruction102Code" : "Instruction103Code")->value());
}

QString ConsoleWindow::answerText() const
{
    // text() is read rather than value(), so the result matches what the field shows on screen.
    return widget<QSpinBox>("InstructionACK")->text();
}

void ConsoleWindow::click(const char *buttonName)
{
    widget<QAbstractButton>(buttonName)->click();
}

void ConsoleWindow::selectRow(int row)
{
    auto *table = widget<InstructionsTable>("InstructionTableView");
    // The current index is set in column 0 of the sequence model's row.
    table->setCurrentIndex(sequence()->index(row, 0));
}

int ConsoleWindow::currentRow() const
{
    const QModelIndex current = widget<InstructionsTable>("InstructionTableView")->currentIndex();
    // Returns -1 when the table has no current index.
    return current.isValid() ? current.row() : -1;
}

PromptAnswers::PromptAnswers()
{
    // Each request is recorded, and the answers are handed out first in, first out. Once the list
    // is empty, an empty string is returned, which the window treats as a cancel.
    FilePrompt::setAnswerer([this](const FilePrompt::Request &request) {
        asked.append(request);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
}

PromptAnswers::~PromptAnswers()
{
    // A default-constructed Answerer puts back the default prompt, so the lambda that captures
    // this is never called after destruction.
    FilePrompt::setAnswerer(FilePrompt::Answerer());
}

MessageCatcher::MessageCatcher()
{
    // Polled, because the message box runs its own event loop.
    startTimer(5);
}

void MessageCatcher::timerEvent(QTimerEvent *)
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    // Only a visible modal dialog that inherits MessageDialog is handled; any other modal dialog
    // is left open.
    if (!dialog || !dialog->isVisible() || !dialog->inherits("MessageDialog"))
        return;
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("TitleText"));
    auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MessageText"));
    // A label that cannot be found is recorded as an empty string, so the entry is still added.
    messages.append({title ? title->text() : QString(), text ? text->toPlainText() : QString()});
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // The box is closed with its OK button when it has one; otherwise it is rejected.
    if (QAbstractButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr)
        ok->click();
    else
        dialog->reject();
}
