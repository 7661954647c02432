#ifndef HELPER_WINDOWBUS_H
#define HELPER_WINDOWBUS_H

// The main window over a small simulated installation, for the tests of its device page:
// port type 0 reaches the installation, "AutoLoading" is off, the units the test names are
// in the bus master's table and the tree, and the window's dialogs are answered.

#include "mainwindow/fileprompt.h"
#include "mainwindow/mainwindow.h"
#include "sentrequests.h"
#include "simbusfixture.h"

#include <QJsonObject>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class DeviceData;
class Master;
class NodeItem;
class QDialog;
class TreeModel;
class TreeView;

// The "data" object of the control gear entry at the short address in a saved project file;
// empty when the file holds none.
QJsonObject projectEntryData(const QString &path, int address);

// Answers the modal dialogs of the window as they open: message boxes are recorded and
// closed, other dialogs go to the handler a test sets (left open without one).
class DialogAnswerer : public QObject
{
    Q_OBJECT

public:
    struct Message
    {
        QString title;
        QString text;
    };

    DialogAnswerer();
    ~DialogAnswerer() override;

    QList<Message> messages;
    // Titles of the synchronisation dialog's runs, in order, and of the failures it showed
    // (each closed as a user would).
    QStringList syncRuns;
    QStringList syncErrors;
    QStringList syncErrorTexts; // the explanations shown with them
    // Given every other dialog of the class name when it is shown.
    void answer(const char *className, std::function<void(QDialog *)> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeErrorPage();

    QHash<QByteArray, std::function<void(QDialog *)>> m_handlers;
    QTimer m_errorWatch;
};

class WindowBus
{
public:
    // Shows the window on the bus and waits until the interface is connected.
    explicit WindowBus(std::unique_ptr<sim::SimBus> bus);
    ~WindowBus();

    WindowBus(const WindowBus &) = delete;
    WindowBus &operator=(const WindowBus &) = delete;

    // The user closes the program, and starts it again on the same bus: whatever the
    // program held in memory (its records, what its port had left to do) is gone. Opening
    // waits until the interface is connected, as the constructor does.
    void closeWindow();
    void openWindow();

    // LED unit at 0, tunable white at 1, multi-part luminaire at 2, plain unit at 3.
    static std::unique_ptr<sim::SimBus> fourUnits();

    // Puts the addressed unit into the master's table with its device types and identity,
    // as a search would, and rebuilds the tree.
    QSharedPointer<DeviceData> addDevice(int address);

    sim::SimBus &bus() { return m_fixture.bus(); }
    sim::SimUsbInterface &usbInterface() { return m_fixture.installation.interface(); }
    // The requests written to the interface since the last call.
    SentRequests takeRequests();
    sim::ControlGear &gear(int address);
    MainWindow *window() const { return m_window.get(); }
    TreeView *tree() const;
    TreeModel *model() const;
    QSharedPointer<Master> master() const;

    QModelIndex indexOf(NodeItem *node) const;
    void select(NodeItem *node);
    // The node of the device under the devices folder, or under group `group`.
    NodeItem *deviceNode(int address) const;
    NodeItem *deviceNodeInGroup(int group, int address) const;
    NodeItem *groupNode(int group) const;

    template<class T> T *widget(const char *name) const
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no widget %s", name);
        return found;
    }

    // Answers the window's file prompts: the next answers in order, then empty (cancelled).
    QStringList promptAnswers;
    QList<FilePrompt::Request> prompts;

    DialogAnswerer dialogs;

private:
    SimBusFixture m_fixture;
    std::unique_ptr<MainWindow> m_window;
};

#endif // HELPER_WINDOWBUS_H
