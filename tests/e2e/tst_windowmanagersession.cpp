// The simulated-bus program on a laptop-sized screen (1366 x 768) under a stacking window
// manager, as on a user's desktop: the window opens within the screen, and the keyboard comes
// back to it after every dialog, also after the short bus jobs whose synchronisation dialog
// closes before the window manager has mapped it.

#include "helper_session.h"

#include "sim/buspresets.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// The size of the main window's form, larger than the screen.
const QSize FormSize(1432, 892);
// Enough short jobs for a late activation of their dialog to show.
const int BankReads = 10;
// A window manager's activation of a dialog it had not mapped yet comes this long after the
// dialog closed at most, unless the machine is very busy (the check then finds nothing).
const int LateActivationMs = 300;
const int KeyboardBackTimeoutMs = 10000;
const char Connected[] = "设备已连接";
const char FirmwareOfTheInterface[] = "DALI-USB 1.0";

} // namespace

class tst_WindowManagerSession : public QObject
{
    Q_OBJECT

private slots:
    void aSessionOnALaptopScreen();

private:
    using Step = ProgramSession::Step;
    Step step(const char *name, void (tst_WindowManagerSession::*action)())
    {
        return {QString::fromLatin1(name), [this, action]() {
                    (this->*action)();
                }};
    }

    void seeTheWholeWindowOnTheScreen();
    void readAMemoryBankTenTimes();
    void openAndCloseTheAboutDialog();
    void closeTheProgram();

    // Fails unless the main window has the keyboard again after what happened.
    void seeTheKeyboardBackOnTheWindow(const QString &after);

    std::unique_ptr<ProgramSession> m_session;
};

void tst_WindowManagerSession::aSessionOnALaptopScreen()
{
    const ProgramSession::Pass pass {
            step("see the whole window on the screen",
                 &tst_WindowManagerSession::seeTheWholeWindowOnTheScreen),
            step("read a memory bank ten times", &tst_WindowManagerSession::readAMemoryBankTenTimes),
            step("open and close the about dialog",
                 &tst_WindowManagerSession::openAndCloseTheAboutDialog),
            step("close the program", &tst_WindowManagerSession::closeTheProgram),
    };
    m_session = std::make_unique<ProgramSession>(sim::BusPresets::demoBus());
    QCOMPARE(m_session->run({pass}), 0);
}

void tst_WindowManagerSession::seeTheKeyboardBackOnTheWindow(const QString &after)
{
    QWidget *window = m_session->window();
    QVERIFY(window);
    QTest::qWait(LateActivationMs);
    const bool back = ProgramSession::waitFor(
            [&]() { return QGuiApplication::focusWindow() == window->windowHandle(); },
            KeyboardBackTimeoutMs);
    if (!back)
        m_session->screenshot(QStringLiteral("keyboard-lost"));
    QVERIFY2(back,
             qPrintable(QStringLiteral("after %1 the keyboard goes to %2")
                                .arg(after,
                                     QGuiApplication::focusWindow()
                                             ? QGuiApplication::focusWindow()->objectName()
                                             : QStringLiteral("no window"))));
}

void tst_WindowManagerSession::seeTheWholeWindowOnTheScreen()
{
    QWidget *window = m_session->window();
    QVERIFY(window);
    const QRect available = window->screen()->availableGeometry();
    QVERIFY2(available.width() < FormSize.width() || available.height() < FormSize.height(),
             "the screen must be smaller than the form");

    // The window manager activates the new window.
    seeTheKeyboardBackOnTheWindow(QStringLiteral("the start"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
    for (const char *name : {"CloseButton", "MaxButton", "MinButton", "StatusBar"}) {
        auto *part = m_session->widget<QWidget>(name);
        QVERIFY(part);
        const QRect onScreen(part->mapToGlobal(QPoint(0, 0)), part->size());
        QVERIFY2(available.contains(onScreen), name);
    }
    // Connected once the interface has answered the handshake with its firmware version.
    auto *status = m_session->widget<QLabel>("StatusText");
    auto *firmware = m_session->widget<QLabel>("DeviceFirmwareVersion");
    QVERIFY(status && firmware);
    QVERIFY2(ProgramSession::waitFor([&]() {
                 return status->text() == QString::fromUtf8(Connected)
                         && firmware->text() == QLatin1String(FirmwareOfTheInterface);
             }),
             qPrintable(status->text() + QLatin1Char(' ') + firmware->text()));
    m_session->screenshot(QStringLiteral("whole-window"));
}

void tst_WindowManagerSession::readAMemoryBankTenTimes()
{
    // With the bus selected the editor reads the unit at the address it is given (0).
    ProgramSession::click(m_session->widget<QAbstractButton>("ToolBar_debug"));
    ProgramSession::click(m_session->widget<QAbstractButton>("BankToolButton"));
    auto *read = m_session->widget<QToolButton>("BankRead");
    QVERIFY(read);
    for (int i = 0; i < BankReads; ++i) {
        const QStringList errors = ProgramSession::clickJob(read);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        seeTheKeyboardBackOnTheWindow(QStringLiteral("bank read %1").arg(i + 1));
        if (QTest::currentTestFailed())
            return;
    }
    m_session->screenshot(QStringLiteral("after-bank-reads"));
}

void tst_WindowManagerSession::openAndCloseTheAboutDialog()
{
    m_session->onNextModal<QDialog>([](QDialog *dialog) {
        QVERIFY(dialog->inherits("About"));
        QVERIFY(ProgramSession::waitFor([dialog]() { return dialog->isActiveWindow(); }));
        ProgramSession::click(ProgramSession::findIn<QToolButton>(dialog, "CloseButton"));
    });
    ProgramSession::click(m_session->widget<QAbstractButton>("ToolBar_about"));
    QVERIFY(!QTest::currentTestFailed());
    seeTheKeyboardBackOnTheWindow(QStringLiteral("the about dialog"));
}

void tst_WindowManagerSession::closeTheProgram()
{
    ProgramSession::click(m_session->widget<QToolButton>("CloseButton"));
}

QTEST_APPLESS_MAIN(tst_WindowManagerSession)
#include "tst_windowmanagersession.moc"
