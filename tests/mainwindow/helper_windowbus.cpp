/*
 * Runs a MainWindow over a simulated bus that the caller supplies, and answers whatever the window
 * asks along the way. DialogAnswerer filters Show events across the application. It records
 * message boxes and accepts them, records the title of each synchronisation run, and calls a
 * handler registered by class name on the next event-loop turn. A separate 20 ms timer closes the
 * synchronisation dialog when it is on its error page. WindowBus owns the fixture and the window
 * and installs a file-prompt answerer fed from promptAnswers. Its addDevice registers a unit and
 * then waits until the master is idle, so loading finishes before it returns.
 */
#include "helper_windowbus.h"

#include "data/devicedata.h"
#include "lumoraresources.h"
#include "mainwindow/softwaresettings.h"
#include "master/corestartup.h"
#include "master/master.h"
#include "master/operationlevel.h"
#include "sim/buspresets.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

// Generous: under the sanitizers, with other tests beside, the handshake can take long.
const int LinkTimeoutMs = 30000;
// This is the longest that addDevice waits for the master to stop being busy.
const int JobTimeoutMs = 20000;
const int ErrorWatchMs = 20;
// This is the index of the page in the synchronisation dialog's stackedWidget that closeErrorPage
// treats as the error page.
const int ErrorPage = 1;

} // namespace

DialogAnswerer::DialogAnswerer()
{
    // The filter is installed on the application, so it sees the Show event of every dialog,
    // including ones created later.
    qApp->installEventFilter(this);
    // A failed job leaves its error page up in the dialog's run until the user closes it.
    connect(&m_errorWatch, &QTimer::timeout, this, &DialogAnswerer::closeErrorPage);
    m_errorWatch.start(ErrorWatchMs);
}

void DialogAnswerer::closeErrorPage()
{
    QWidget *modal = QApplication::activeModalWidget();
    // The class name is compared exactly, so a subclass of the synchronisation dialog is not
    // matched.
    if (!modal || qstrcmp(modal->metaObject()->className(), "DeviceSyncDialog") != 0)
        return;
    const auto *pages = modal->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    // A synchronisation dialog on any other page is left to run.
    if (!pages || pages->currentIndex() != ErrorPage)
        return;
    const auto *title = modal->findChild<QLabel *>(QStringLiteral("TitleText"));
    // The title and the explanation are appended together, so syncErrors[i] and syncErrorTexts[i]
    // describe the same failure.
    syncErrors.append(title ? title->text() : QString());
    const auto *text = modal->findChild<QLabel *>(QStringLiteral("ErrorHnt"));
    syncErrorTexts.append(text ? text->text() : QString());
    modal->close();
}

DialogAnswerer::~DialogAnswerer()
{
    qApp->removeEventFilter(this);
}

void DialogAnswerer::answer(const char *className, std::function<void(QDialog *)> handler)
{
    // insert replaces any handler already given for the same class name.
    m_handlers.insert(QByteArray(className), std::move(handler));
}

bool DialogAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    // Only Show events of widgets continue past this point. The filter returns false on every
    // path, so every event is still delivered as usual.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog)
        return false;
    const QByteArray className = dialog->metaObject()->className();
    if (className == "MessageDialog") {
        const auto *title = dialog->findChild<QLabel *>(QStringLiteral("TitleText"));
        const auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MessageText"));
        messages.append(
                {title ? title->text() : QString(), text ? text->toPlainText() : QString()});
        // Closed from the dialog's own run, which has not begun yet.
        QTimer::singleShot(0, dialog, &QDialog::accept);
    } else if (className == "DeviceSyncDialog") {
        const auto *title = dialog->findChild<QLabel *>(QStringLiteral("TitleText"));
        syncRuns.append(title ? title->text() : QString());
    }
    // value() returns an empty function for a class with no handler, so that dialog is left open.
    const std::function<void(QDialog *)> handler = m_handlers.value(className);
    if (handler)
        QTimer::singleShot(0, dialog, [handler, dialog]() { handler(dialog); });
    return false;
}

WindowBus::WindowBus(std::unique_ptr<sim::SimBus> bus)
    : m_fixture(std::move(bus))
{
    initCoreLibrary();
    initLumoraResources();
    // The settings file is removed so that each window starts from settings it writes afresh,
    // whatever earlier runs left behind.
    QFile::remove(SoftwareSettings::DefaultPath);
    m_fixture.registerAsUsbPort();
    FilePrompt::setAnswerer([this](const FilePrompt::Request &request) {
        prompts.append(request);
        return promptAnswers.isEmpty() ? QString() : promptAnswers.takeFirst();
    });
    openWindow();
}

void WindowBus::openWindow()
{
    m_window = std::make_unique<MainWindow>();
    // The checkbox is cleared before the window is shown. With it checked, selecting a unit would
    // read that unit from the bus through a modal dialog.
    widget<QCheckBox>("AutoLoading")->setChecked(false);
    m_window->show();
    // An open interface shows as connected at once; its report after the handshake brings
    // the firmware version, and only then does it carry frames.
    auto *status = widget<QLabel>("StatusText");
    auto *firmware = widget<QLabel>("DeviceFirmwareVersion");
    // A timeout only produces a warning. The constructor and openWindow still return, and the
    // test's own checks will show the missing link.
    if (!QTest::qWaitFor(
                [status, firmware]() {
                    return status->text() == QStringLiteral("设备已连接")
                            && !firmware->text().isEmpty()
                            && firmware->text() != QStringLiteral("-");
                },
                LinkTimeoutMs)) {
        qWarning("the simulated interface did not connect");
    }
}

void WindowBus::closeWindow()
{
    // Only the window goes; the fixture and bus stay as they are, so openWindow starts a new
    // window on the same installation.
    m_window.reset();
}

WindowBus::~WindowBus()
{
    // The window is destroyed before the answerer is reset, so nothing it does while closing
    // reaches the default file prompt.
    m_window.reset();
    FilePrompt::setAnswerer(FilePrompt::Answerer());
}

std::unique_ptr<sim::SimBus> WindowBus::fourUnits()
{
    auto bus = std::make_unique<sim::SimBus>();
    sim::BusPresets::addLedUnit(*bus, 0);
    sim::BusPresets::addColourTemperatureUnit(*bus, 1);
    sim::BusPresets::addMultiPartUnit(*bus, 2);
    sim::BusPresets::addPlainUnit(*bus, 3);
    return bus;
}

QSharedPointer<DeviceData> WindowBus::addDevice(int address)
{
    const QSharedPointer<Master> busMaster = master();
    const QSharedPointer<DeviceData> device
            = busMaster->createDevice(DeviceData::Class102, address);
    if (!device)
        return device;
    busMaster->setOperationLevel(QueryDeviceTypes);
    // Loading runs while the event loop turns. The wait polls isBusy for up to JobTimeoutMs, and
    // on timeout it only warns before the tree is rebuilt.
    busMaster->load(device, 0, -1);
    if (!QTest::qWaitFor([&busMaster]() { return !busMaster->isBusy(); }, JobTimeoutMs))
        qWarning("the device did not load");
    // Rebuilds the tree from the master's table, so the new device gets a node.
    tree()->updateDevices();
    return device;
}

SentRequests WindowBus::takeRequests()
{
    sim::SimUsbInterface &interface = m_fixture.installation.interface();
    const SentRequests requests = sentRequests(interface);
    interface.clearReceivedReports();
    return requests;
}

sim::ControlGear &WindowBus::gear(int address)
{
    // The pointer is dereferenced without a check, so the caller must name an address that has a
    // unit.
    return *bus().gearAtShortAddress(quint8(address));
}

TreeView *WindowBus::tree() const
{
    return widget<TreeView>("treeView");
}

TreeModel *WindowBus::model() const
{
    return tree()->treeModel();
}

QSharedPointer<Master> WindowBus::master() const
{
    // The model holds the master weakly, so this is null once the master is gone.
    return model()->busNode()->objectAs<Master>().toStrongRef();
}

// Uses the same recursive root-down construction as ConsoleWindow::indexOf.
QModelIndex WindowBus::indexOf(NodeItem *node) const
{
    if (!node || node->type() == NodeItem::RootNode)
        return model()->rootIndex();
    return model()->index(node->row(), 0, indexOf(node->parentNode()));
}

void WindowBus::select(NodeItem *node)
{
    tree()->setCurrentIndex(indexOf(node));
}

NodeItem *WindowBus::deviceNode(int address) const
{
    const QModelIndex found = tree()->findDeviceIndex(indexOf(model()->devicesFolder()), address);
    return TreeModel::nodeOf(found);
}

NodeItem *WindowBus::deviceNodeInGroup(int group, int address) const
{
    // groupNode returns nullptr for a missing group, and indexOf maps that to the root index, so
    // the search then starts from the root.
    const QModelIndex found = tree()->findDeviceIndex(indexOf(groupNode(group)), address);
    return TreeModel::nodeOf(found);
}

NodeItem *WindowBus::groupNode(int group) const
{
    // This is a linear scan of the groups folder by tag, and the first match wins.
    for (NodeItem *node : model()->groupsFolder()->children()) {
        if (node->tag() == group)
            return node;
    }
    return nullptr;
}

QJsonObject projectEntryData(const QString &path, int address)
{
    QFile file(path);
    // A file that cannot be opened gives an empty object, the same result as having no matching
    // entry.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray units = QJsonDocument::fromJson(file.readAll())
                                     .object()
                                     .value(QLatin1String("dali102"))
                                     .toArray();
    for (const QJsonValue &unit : units) {
        const QJsonObject entry = unit.toObject();
        // toInt(-1) makes an entry without an address read as -1, so it never matches address 0.
        // Only entries of class 102 are considered.
        if (entry.value(QLatin1String("deviceclass")).toInt() == DeviceData::Class102
            && entry.value(QLatin1String("address")).toInt(-1) == address)
            return entry.value(QLatin1String("data")).toObject();
    }
    return {};
}
