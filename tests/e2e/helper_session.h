#ifndef HELPER_SESSION_H
#define HELPER_SESSION_H

// A user's session with the simulated-bus program: the program runs in this process the way
// lumora-sim runs it (its passes, the real main window and bus master, a Port_USB over the
// simulated USB-to-DALI interface), over an installation the test can look into and break.
// The test hands over the user's steps, one list per pass of the program (its start and
// every restart), and the session plays them inside the running program's event loop.
//
// What a step does is what a user does: click, type, drag, answer the dialog that opens.
// Modal dialogs and menus run event loops of their own, so a step says beforehand what it
// will do in the next one (onNextModal, onNextPopup) and then makes the click that opens it.

#include <QApplication>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QAbstractItemView;
class QMenu;
class QModelIndex;

namespace sim {
class SimBus;
class SimInstallation;
class SimUsbInterface;
} // namespace sim

class ProgramSession
{
public:
    struct Step
    {
        QString name;
        std::function<void()> run;
    };
    using Pass = QList<Step>;

    explicit ProgramSession(std::unique_ptr<sim::SimBus> bus);
    ~ProgramSession();
    ProgramSession(const ProgramSession &) = delete;
    ProgramSession &operator=(const ProgramSession &) = delete;

    // Runs the program; pass n of the program plays passes[n]. Each pass must end the
    // program's pass itself (closing the window, or a restart). Gives the exit code.
    int run(const QList<Pass> &passes);
    // How many passes the program made.
    int passesRun() const { return m_passIndex; }

    sim::SimBus &bus();
    sim::SimUsbInterface &interface();

    // --- The program as the user sees it ---
    // The main window of the running pass, or null.
    QWidget *window() const;
    // A widget of the main window by object name; null (with a test failure) when missing.
    template<class T> T *widget(const char *name) const
    {
        T *found = findIn<T>(window(), name);
        if (!found)
            failMissing(name);
        return found;
    }
    template<class T> static T *findIn(QWidget *parent, const char *name)
    {
        return parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
    }

    // --- What the user does ---
    // A left click at the middle of the widget. A click that opens a modal dialog returns
    // when that dialog has closed.
    static void click(QWidget *widget, const QPoint &at = QPoint());
    // A click on a row of an item view (scrolled into sight first).
    static void clickItem(QAbstractItemView *view, const QModelIndex &index);
    // Selects what a line edit or spin box holds, types the text and presses Enter.
    static void typeInto(QWidget *editor, const QString &text);
    // Runs the handler inside the next modal window of class T, once it shows; fails the
    // test when none shows in time. A window the handler leaves open after a failure is
    // closed, so that the click that opened it returns.
    template<class T> void onNextModal(std::function<void(T *)> handler, int timeoutMs = 20000)
    {
        armModal([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                 [handler](QWidget *w) { handler(qobject_cast<T *>(w)); }, timeoutMs,
                 T::staticMetaObject.className());
    }
    // The same for the next popup menu.
    void onNextPopup(std::function<void(QMenu *)> handler, int timeoutMs = 5000);
    // Clicks the menu entry with the text.
    static void chooseMenuEntry(QMenu *menu, const QString &text);

    // Keeps the event loop running until the condition holds; false on a time-out.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000);

    // --- Looking at the program ---
    // The whole X screen into the screenshot folder as <number>-<name>.png.
    void screenshot(const QString &name);
    // The longest time the GUI thread left a 10 ms timer waiting, since the last reset.
    int longestStallMs() const;
    void resetStallWatch();

private:
    void armModal(std::function<bool(QWidget *)> matches, std::function<void(QWidget *)> handler,
                  int timeoutMs, const char *what);
    void startPass();
    void playPass(int index);
    void endAfterFailure(const QString &step);
    static void failMissing(const char *name);
    static void onApplicationStart();

    std::unique_ptr<sim::SimInstallation> m_installation;
    QList<Pass> m_passes;
    int m_passIndex = 0;
    int m_shots = 0;
    QString m_shotDir;

    // Created anew for every pass of the program (its application object).
    std::unique_ptr<QTimer> m_watch;
    qint64 m_lastTickMs = 0;
    qint64 m_longestGapMs = 0;
};

#endif // HELPER_SESSION_H
