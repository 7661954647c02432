#include "helper_session.h"

#include "port/port_usb.h"
#include "port/portregistry.h"
#include "programentry.h"
#include "sim/siminstallation.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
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

constexpr int WindowTimeoutMs = 20000;
constexpr int ModalPollMs = 20;
constexpr int WatchPeriodMs = 10;
// A pass that has not ended by then has hung: the program is ended, the test fails.
constexpr int PassTimeoutMs = 5 * 60 * 1000;
// How long after its last step a pass may take to end.
constexpr int PassEndGraceMs = 3000;
constexpr int MaxWindowsToClose = 10;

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
    static bool hooked = false;
    if (!hooked) {
        qAddPreRoutine(&ProgramSession::onApplicationStart);
        hooked = true;
    }

    // As the simulated-bus program does: port type 0 reaches the installation.
    const std::shared_ptr<sim::SimUsbBackend> backend = m_installation->backend();
    QByteArray program("lumora-sim");
    char *argv[] = {program.data(), nullptr};
    const int code = ProgramEntry::run(1, argv, [backend]() {
        PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, [backend]() -> Port * {
            return new Port_USB(nullptr, backend);
        });
    });
    PortRegistry::instance().registerCreator(PortRegistry::UsbPortType, createUsbPort);
    s_session = nullptr;
    return code;
}

void ProgramSession::onApplicationStart()
{
    if (s_session)
        s_session->startPass();
}

void ProgramSession::startPass()
{
    const int index = m_passIndex++;
    QCoreApplication *application = QCoreApplication::instance();

    m_watch = std::make_unique<QTimer>();
    m_watch->setTimerType(Qt::PreciseTimer);
    m_watch->setInterval(WatchPeriodMs);
    QObject::connect(m_watch.get(), &QTimer::timeout, [this]() {
        const qint64 now = steadyClock().elapsed();
        m_longestGapMs = qMax(m_longestGapMs, now - m_lastTickMs);
        m_lastTickMs = now;
    });
    resetStallWatch();
    m_watch->start();
    // The watch goes with the pass: nothing of it may outlive the application object.
    QObject::connect(application, &QCoreApplication::aboutToQuit, [this]() { m_watch.reset(); });

    QTimer::singleShot(PassTimeoutMs, application, []() {
        QTest::qFail("the program's pass did not end in time", __FILE__, __LINE__);
        QCoreApplication::exit(-1);
    });
    QTimer::singleShot(0, application, [this, index]() { playPass(index); });
}

void ProgramSession::playPass(int index)
{
    if (index >= m_passes.size()) {
        QTest::qFail("the program started once more than the session expected", __FILE__, __LINE__);
        endAfterFailure(QStringLiteral("extra pass"));
        return;
    }
    if (!waitFor([this]() { return window() && window()->isVisible(); }, WindowTimeoutMs)) {
        QTest::qFail("the main window did not show", __FILE__, __LINE__);
        endAfterFailure(QStringLiteral("start"));
        return;
    }
    for (const Step &step : m_passes.at(index)) {
        qInfo("pass %d, step: %s", index + 1, qPrintable(step.name));
        resetStallWatch();
        step.run();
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
    screenshot(QStringLiteral("failed-at-%1").arg(step));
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

void ProgramSession::click(QWidget *widget, const QPoint &at)
{
    if (!widget) {
        QTest::qFail("nothing to click", __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      at.isNull() ? widget->rect().center() : at);
}

void ProgramSession::clickItem(QAbstractItemView *view, const QModelIndex &index)
{
    if (!view || !index.isValid()) {
        QTest::qFail("no such row to click", __FILE__, __LINE__);
        return;
    }
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(index).center());
}

void ProgramSession::typeInto(QWidget *editor, const QString &text)
{
    if (!editor) {
        QTest::qFail("nothing to type into", __FILE__, __LINE__);
        return;
    }
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

void ProgramSession::armModal(std::function<bool(QWidget *)> matches,
                              std::function<void(QWidget *)> handler, int timeoutMs,
                              const char *what)
{
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(ModalPollMs);
    const qint64 deadline = steadyClock().elapsed() + timeoutMs;
    const QString name = QString::fromLatin1(what);
    QObject::connect(poll, &QTimer::timeout, [poll, matches, handler, deadline, name]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !matches(modal)) {
            if (steadyClock().elapsed() > deadline) {
                poll->stop();
                poll->deleteLater();
                QTest::qFail(qPrintable(QStringLiteral("no %1 opened").arg(name)), __FILE__,
                             __LINE__);
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        const QPointer<QWidget> guard(modal);
        handler(modal);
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
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(action).center());
            return;
        }
    }
    QTest::qFail(qPrintable(QStringLiteral("the menu has no entry %1").arg(text)), __FILE__,
                 __LINE__);
}

bool ProgramSession::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void ProgramSession::screenshot(const QString &name)
{
    // Let what the last step changed reach the screen first.
    QTest::qWait(50);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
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
    return int(qMax<qint64>(0, qMax(m_longestGapMs, sinceLastTick) - WatchPeriodMs));
}

void ProgramSession::resetStallWatch()
{
    m_lastTickMs = steadyClock().elapsed();
    m_longestGapMs = 0;
}
