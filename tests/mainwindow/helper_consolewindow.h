#ifndef HELPER_CONSOLEWINDOW_H
#define HELPER_CONSOLEWINDOW_H

// A main window on the simulated demo installation with its interface linked up: the
// fixture of the console, sequence and dimming tests. It sets the console's inputs as a user
// does and reads back the requests that reached the interface.

#include "mainwindow/fileprompt.h"
#include "mainwindow/mainwindow.h"
#include "sentrequests.h"
#include "simbusfixture.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class JsonModel;
class QComboBox;
class NodeItem;
class TreeModel;
class TreeView;

class ConsoleWindow
{
public:
    // Console tabs.
    enum Tab { Tab16 = 0, Tab24 = 1 };

    ConsoleWindow();
    ~ConsoleWindow();

    // Waits until the interface has reported in; transfers work from then on.
    bool waitForLink(int timeoutMs = 10000) const;

    template<class T> T *widget(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }

    TreeView *tree() const;
    TreeModel *treeModel() const;
    QModelIndex indexOf(NodeItem *node) const;
    JsonModel *sequence() const;
    sim::SimUsbInterface &interface() { return bus->installation.interface(); }

    // The requests written to the interface since the last call.
    SentRequests takeRequests();

    // The console's inputs. chooseCommand sets the command up afresh, with the inputs its
    // descriptor gives; false when the list of the device type does not hold the command.
    bool chooseCommand(int tab, int deviceType, const QString &name);
    // Types the text over the name in the tab's command chooser, as a user does, and returns
    // the chooser.
    QComboBox *typeCommandName(int tab, const QString &text);
    void setAddressing(int addressing, int address);
    // The DTR input of the register gets the value, its box the check.
    void setRegister(int dtr, bool checked, int value);
    quint32 composedFrame() const;
    // The answer field as it reads.
    QString answerText() const;

    void click(const char *buttonName);
    // Makes the sequence row current, as a click on it does.
    void selectRow(int row);
    int currentRow() const;

    std::unique_ptr<SimBusFixture> bus;
    std::unique_ptr<MainWindow> window;
};

// Answers the window's file prompts from a list, in order, and records what was asked; an
// empty answer is a cancel. The dialogs come back when it goes.
class PromptAnswers
{
public:
    PromptAnswers();
    ~PromptAnswers();

    QStringList answers;
    QList<FilePrompt::Request> asked;
};

// Closes every message box the window shows with its OK button and records its title and
// text, while it lives.
class MessageCatcher : public QObject
{
public:
    MessageCatcher();

    struct Message
    {
        QString title;
        QString text;
    };
    QList<Message> messages;

protected:
    void timerEvent(QTimerEvent *event) override;
};

#endif // HELPER_CONSOLEWINDOW_H
