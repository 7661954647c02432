/*
 * Runs the real program against a simulated installation and plays scripted passes of steps in it.
 * run() starts the program's entry point with the USB port creator bound to the installation's
 * backend. A Qt pre-routine then calls startPass on the session held in s_session each time an
 * application object is built, and each start plays the next Pass once the main window shows. A
 * failed step takes a screenshot and closes popups, modal dialogs and windows. The helpers click,
 * type, drag, and answer dialogs and menus through polling timers, and a precise timer measures
 * the longest event-loop stall within a step.
 */
#include "helper_session.h"

#include "mainwindow/programentry.h"
#include "port/port_usb.h"
#include "port/portregistry.h"
#include "sim/siminstallation.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QtTest>

namespace {

// The session whose program is running; the start-up hook of the application objects finds
// it here.
ProgramSession *s_session = nullptr;

// How long playPass waits for the main window, and the timeout onNextMessage gives armModal.
constexpr int WindowTimeoutMs = 20000;
// Poll period of the modal, popup and job-dialog watchers.
constexpr int ModalPollMs = 20;
// Tick period of the stall watch; longestStallMs subtracts it so an undisturbed loop reads 0.
constexpr int WatchPeriodMs = 10;
// A pass that has not ended by then has hung: the program is ended, the test fails.
constexpr int PassTimeoutMs = 5 * 60 * 1000;
// How long after its last step a pass may take to end.
constexpr int PassEndGraceMs = 3000;
// Caps how many popups and modal dialogs endAfterFailure closes one after another, so a window
// that keeps reopening cannot keep it looping.
constexpr int MaxWindowsToClose = 10;
// The synchronisation dialog's page with the failure's explanation.
constexpr int ErrorPage = 1;

// One monotonic clock, started on first use, for the stall watch and all poll deadlines; every
// stored time is in milliseconds since that start.
QElapsedTimer &steadyClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}

} // namespace

ProgramSession::ProgramSession(std::unique_ptr<sim::SimBus> bus)
    : m_installation(std::make_unique<sim::SimInstallation>(std::move(bus)))
{
    // One folder per test program.
    const QString program = QFileInfo(QString::fromLocal8Bit(QTest::currentAppName())).fileName();
    // The folder is named after the test executable's file name, so each test program keeps its
    // own screenshots. The old contents are removed so the numbering starts afresh.
    m_shotDir = QStringLiteral(LUMORA_SCREENSHOT_DIR "/%1").arg(program);
    QDir(m_shotDir).removeRecursively();
    QDir().mkpath(m_shotDir);
}

ProgramSession::~ProgramSession() = default;

sim::SimBus &ProgramSession::bus()
{
    return m_installation->bus();
}

sim::SimUsbInterface &ProgramSession::interface()
{
    return m_installation->interface();
}

int ProgramSession::run(const QList<Pass> &passes)
{
    m_passes = passes;
    m_passIndex = 0;
    s_session = this;
    // qAddPreRoutine adds another entry on every call, so a second registration would run
    // startPass twice per application start.
    static bool hooked = false;
    if (!hooked) {
        qAddPreRoutine(&ProgramSession::onApplicationStart);
        hooked = true;
    }

    // As the simulated-bus program does: port type 0 reaches the installation.
    const std::shared_ptr<sim::SimUsbBackend> backend = m_installation->backend();
    // argv points into this QByteArray, so it has to live until ProgramEntry::run returns; the
    // array ends with a null pointer, as C's argv convention requires.
    QByteArray program("lumora-sim");
    char *argv[] = {program.data(), nullptr};
    // The callback registers a UsbPortType creator that builds a Port_USB on the installation's
    // backend instead of a real device.
    const int code = ProgramEntry::run(1, argv, [backend]() {
        PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, [backend]() -> Port * {
            return new Port_USB(nullptr, backend);
        });
    });
    // Once the program has returned, the ordinary USB creator is registered again.
    PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, createUsbPort);
    // Cleared so the pre-routine and pending timers find no session after run returns.
    s_session = nullptr;
    return code;
}

void ProgramSession::onApplicationStart()
{
    // Qt calls this while each application object is being built; it does nothing when no session
    // is running.
    if (s_session)
        s_session->startPass();
}

void ProgramSession::startPass()
{
    // Post-increment: the first start plays pass 0, the second pass 1.
    const int index = m_passIndex++;
    QCoreApplication *application = QCoreApplication::instance();

    // A new watch for each pass; assigning it destroys the previous pass's watch, if any.
    m_watch = std::make_unique<QTimer>();
    m_watch->setTimerType(Qt::PreciseTimer);
    m_watch->setInterval(WatchPeriodMs);
    // Each tick records the time since the previous tick. With a 10 ms period, a gap of 250 ms
    // means the event loop was blocked for about 240 ms.
    QObject::connect(m_watch.get(), &QTimer::timeout, [this]() {
        const qint64 now = steadyClock().elapsed();
        m_longestGapMs = qMax(m_longestGapMs, now - m_lastTickMs);
        m_lastTickMs = now;
    });
    resetStallWatch();
    m_watch->start();
    // The watch goes with the pass: nothing of it may outlive the application object.
    QObject::connect(application, &QCoreApplication::aboutToQuit, [this]() { m_watch.reset(); });

    // Parented to the application, so it is dropped along with that object if the pass ends first.
    QTimer::singleShot(PassTimeoutMs, application, []() {
        QTest::qFail("the program's pass did not end in time", __FILE__, __LINE__);
        QCoreApplication::exit(-1);
    });
    // Deferred to the event loop, because startPass runs while the application object is still
    // being built.
    QTimer::singleShot(0, application, [this, index]() { playPass(index); });
}

void ProgramSession::playPass(int index)
{
    // The program was started more often than the session has passes.
    if (index >= m_passes.size()) {
        QTest::qFail("the program started once more than the session expected", __FILE__, __LINE__);
        endAfterFailure(QStringLiteral("extra pass"));
        return;
    }
    // waitFor keeps processing events, so the program can build and show its window meanwhile.
    if (!waitFor([this]() { return window() && window()->isVisible(); }, WindowTimeoutMs)) {
        QTest::qFail("the main window did not show", __FILE__, __LINE__);
        endAfterFailure(QStringLiteral("start"));
        return;
    }
    for (const Step &step : m_passes.at(index)) {
        qInfo("pass %d, step: %s", index + 1, qPrintable(step.name));
        // Reset before every step, so longestStallMs reports only the current step.
        resetStallWatch();
        step.run();
        // A step records failures through QTest rather than by returning them, so the pass stops
        // after the first step that failed.
        if (QTest::currentTestFailed()) {
            endAfterFailure(step.name);
            return;
        }
    }
    // The last step ended the pass: the event loop returns before this fires.
    QTimer::singleShot(PassEndGraceMs, QCoreApplication::instance(), [this]() {
        QTest::qFail("the steps of the pass did not end it", __FILE__, __LINE__);
        endAfterFailure(QStringLiteral("end of pass"));
    });
}

void ProgramSession::endAfterFailure(const QString &step)
{
    // Taken before anything is closed, so the picture shows the state the step failed in.
    screenshot(QStringLiteral("failed-at-%1").arg(step));
    // Closes the active popup first, then the active modal dialog, repeating because closing one
    // may uncover another. Dialogs are rejected rather than closed.
    for (int i = 0; i < MaxWindowsToClose; ++i) {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        } else {
            break;
        }
    }
    QApplication::closeAllWindows();
}

QWidget *ProgramSession::window() const
{
    // Matched by meta-object class name, so no header of the program's window class is needed; the
    // first match wins.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("MainWindow"))
            return top;
    }
    return nullptr;
}

void ProgramSession::failMissing(const char *name)
{
    QTest::qFail(
            qPrintable(
                    QStringLiteral("the window has no widget %1").arg(QString::fromLatin1(name))),
            __FILE__, __LINE__);
}

// A null point means the centre, so a click at exactly (0,0) cannot be asked for and lands on the
// centre instead.
void ProgramSession::click(QWidget *widget, const QPoint &at)
{
    if (!widget) {
        QTest::qFail("nothing to click", __FILE__, __LINE__);
        return;
    }
    // The user clicks only what the window shows.
    if (!widget->isVisible() || !widget->isEnabled()) {
        QTest::qFail(
                qPrintable(
                        QStringLiteral("%1 is not there to be clicked").arg(widget->objectName())),
                __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      at.isNull() ? widget->rect().center() : at);
}

void ProgramSession::clickItem(QAbstractItemView *view, const QModelIndex &index)
{
    if (!view || !index.isValid() || !view->isVisible() || !view->isEnabled()) {
        QTest::qFail("no such row to click", __FILE__, __LINE__);
        return;
    }
    // Scrolling first keeps visualRect inside the viewport; a row off screen would give a point
    // outside it, and the click would miss.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(index).center());
}

void ProgramSession::typeInto(QWidget *editor, const QString &text)
{
    if (!editor || !editor->isVisible() || !editor->isEnabled()) {
        QTest::qFail("nothing to type into", __FILE__, __LINE__);
        return;
    }
    editor->setFocus();
    // Ctrl+A selects the existing text, so the typed text replaces it, and Return then commits it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

void ProgramSession::armModal(std::function<bool(QWidget *)> matches,
                              std::function<void(QWidget *)> handler, int timeoutMs,
                              const char *what)
{
    // Parented to the application and freed with deleteLater once it has matched or timed out, so
    // the handler runs at most once.
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(ModalPollMs);
    // An absolute deadline on steadyClock, compared at each poll.
    const qint64 deadline = steadyClock().elapsed() + timeoutMs;
    const QString name = QString::fromLatin1(what);
    QObject::connect(poll, &QTimer::timeout, [poll, matches, handler, deadline, name]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !matches(modal)) {
            if (steadyClock().elapsed() > deadline) {
                poll->stop();
                poll->deleteLater();
                if (s_session)
                    s_session->screenshot(QStringLiteral("no-%1").arg(name));
                QTest::qFail(qPrintable(QStringLiteral("no %1 opened").arg(name)), __FILE__,
                             __LINE__);
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        // The handler may close or delete the dialog, so the QPointer tells whether it is still
        // there before it is touched.
        const QPointer<QWidget> guard(modal);
        handler(modal);
        // After a failed handler, a dialog still showing is rejected, so the program is not left
        // waiting in its modal loop.
        if (guard && guard->isVisible() && QTest::currentTestFailed()) {
            if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
                dialog->reject();
            else
                guard->close();
        }
    });
    poll->start();
}

void ProgramSession::onNextPopup(std::function<void(QMenu *)> handler, int timeoutMs)
{
    // Works like armModal, but for the active popup menu, and takes no screenshot on timeout.
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(ModalPollMs);
    const qint64 deadline = steadyClock().elapsed() + timeoutMs;
    QObject::connect(poll, &QTimer::timeout, [poll, handler, deadline]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            if (steadyClock().elapsed() > deadline) {
                poll->stop();
                poll->deleteLater();
                QTest::qFail("no menu opened", __FILE__, __LINE__);
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        const QPointer<QMenu> guard(menu);
        handler(menu);
        if (guard && guard->isVisible() && QTest::currentTestFailed())
            guard->close();
    });
    poll->start();
}

void ProgramSession::chooseMenuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        // Exact, case-sensitive text match; the click lands on the centre of the entry's geometry.
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(action).center());
            return;
        }
    }
    QTest::qFail(qPrintable(QStringLiteral("the menu has no entry %1").arg(text)), __FILE__,
                 __LINE__);
}

QStringList ProgramSession::clickJob(QWidget *button)
{
    return runJobs([button]() { click(button); });
}

// The watch lives on the stack and captures errors by reference. It fires only while action and
// waitFor process events, and it is stopped before errors is returned.
QStringList ProgramSession::runJobs(const std::function<void()> &action)
{
    QStringList errors;
    QTimer watch;
    watch.setInterval(ModalPollMs);
    QObject::connect(&watch, &QTimer::timeout, [&errors]() {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->inherits("DeviceSyncDialog") || !top->isVisible())
                continue;
            // A DeviceSyncDialog counts only when its stacked widget shows the error page; its
            // hint text is then recorded and OK is clicked to dismiss it.
            auto *pages = findIn<QStackedWidget>(top, "stackedWidget");
            auto *text = findIn<QLabel>(top, "ErrorHnt");
            if (!pages || !text || pages->currentIndex() != ErrorPage)
                continue;
            errors.append(text->text());
            if (s_session)
                s_session->screenshot(QStringLiteral("error-page"));
            click(findIn<QPushButton>(top, "OK_pushbutton"));
        }
    });
    watch.start();
    action();
    // A job's dialog may still be on its way: the click returns when the first one closed.
    waitFor([]() {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("DeviceSyncDialog") && top->isVisible())
                return false;
        }
        return true;
    });
    watch.stop();
    return errors;
}

void ProgramSession::onNextFileDialog(const QString &path)
{
    // Arms a wait for the next modal QFileDialog.
    onNextModal<QFileDialog>([path](QFileDialog *dialog) {
        auto *name = findIn<QLineEdit>(dialog, "fileNameEdit");
        if (!name) {
            QTest::qFail("the file dialog has no file name field", __FILE__, __LINE__);
            return;
        }
        // Pasted rather than typed: the field's completion list would take the Enter key.
        name->setFocus();
        // The path is set directly, then Return accepts the dialog.
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

// text is written when the dialog appears, later than this call, so the QString it points to has
// to outlive that moment.
void ProgramSession::onNextMessage(QString *text)
{
    armModal([](QWidget *w) { return w->inherits("MessageDialog"); },
             [text](QWidget *box) {
                 if (auto *message = findIn<QPlainTextEdit>(box, "MessageText"))
                     *text = message->toPlainText();
                 auto *buttons = findIn<QDialogButtonBox>(box, "buttonBox");
                 QAbstractButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
                 // A missing button box or OK button leaves ok null, and click then fails the
                 // test.
                 click(ok);
             },
             WindowTimeoutMs, "MessageDialog");
}

void ProgramSession::dragOnto(QAbstractItemView *view, const QModelIndex &from,
                              const QModelIndex &to)
{
    if (!view || !from.isValid() || !to.isValid()) {
        QTest::qFail("nothing to drag, or nowhere to drop it", __FILE__, __LINE__);
        return;
    }
    // A drag runs the platform's own event loop, which synthesised mouse events cannot
    // drive: the view gets the events that loop would give it.
    std::unique_ptr<QMimeData> payload(view->model()->mimeData({from}));
    view->scrollTo(to);
    const QPoint at = view->visualRect(to).center();
    QWidget *target = view->viewport();
    // Only the copy action is offered, so the view has to accept a copy at that row.
    const Qt::DropActions actions = Qt::CopyAction;
    QDragEnterEvent enter(at, actions, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // The drop is sent only when the move was accepted, just as a real drag would not drop on a
    // refusing target.
    if (!move.isAccepted()) {
        QTest::qFail("the view refused the drop there", __FILE__, __LINE__);
        return;
    }
    QDropEvent drop(at, actions, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

bool ProgramSession::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // QTest::qWaitFor processes events while polling and returns false when the timeout runs out
    // first.
    return QTest::qWaitFor(condition, timeoutMs);
}

void ProgramSession::screenshot(const QString &name)
{
    // Let what the last step changed reach the screen first.
    QTest::qWait(50);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Window id 0 grabs the whole primary screen, dialogs included.
    const QPixmap shot = screen->grabWindow(0);
    const QString file = QStringLiteral("%1/%2-%3.png")
                                 .arg(m_shotDir)
                                 .arg(++m_shots, 2, 10, QLatin1Char('0'))
                                 .arg(name);
    if (!shot.save(file))
        qWarning("could not save the screenshot %s", qPrintable(file));
}

int ProgramSession::longestStallMs() const
{
    const qint64 sinceLastTick = steadyClock().elapsed() - m_lastTickMs;
    // Takes the larger of the longest recorded gap and the still-open gap since the last tick,
    // minus one period, floored at 0. With gaps of 10, 12 and 260 ms and 5 ms since the last tick,
    // the result is 250.
    return int(qMax<qint64>(0, qMax(m_longestGapMs, sinceLastTick) - WatchPeriodMs));
}

void ProgramSession::resetStallWatch()
{
    // Starts a fresh measurement from now, dropping gaps recorded before.
    m_lastTickMs = steadyClock().elapsed();
    m_longestGapMs = 0;
}
