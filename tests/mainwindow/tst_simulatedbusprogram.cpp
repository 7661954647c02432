// Tests of the simulated-bus program: it starts, comes up connected to the demo bus and
// ends cleanly when its window is closed.

#include "simulatedbusprogram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTimer>
#include <QtTest>

namespace {

const int StartTimeoutMs = 15000;
const int PollMs = 50;

struct Observation
{
    bool connected = false;
    QString firmware;
    int windows = 0;
};

Observation observed;
QDeadlineTimer deadline;

QWidget *mainWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("MainWindow"))
            return top;
    }
    return nullptr;
}

QString labelText(QWidget *window, const char *name)
{
    auto *label = window ? window->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label ? label->text() : QString();
}

// Watches the running program like a user: waits until the interface has reported in (the
// firmware version shows), then presses the window's close button; also when that never
// happens, so the program always ends.
void watch()
{
    QWidget *window = mainWindow();
    const QString firmware = labelText(window, "DeviceFirmwareVersion");
    const bool connected = labelText(window, "StatusText") == QStringLiteral("设备已连接")
            && !firmware.isEmpty() && firmware != QStringLiteral("-");
    if (!connected && !deadline.hasExpired()) {
        QTimer::singleShot(PollMs, watch);
        return;
    }
    observed.connected = connected;
    observed.firmware = firmware;
    if (window)
        window->findChild<QAbstractButton *>(QStringLiteral("CloseButton"))->click();
}

// Runs as each application object of the program is made.
void onApplicationStart()
{
    ++observed.windows;
    deadline = QDeadlineTimer(StartTimeoutMs);
    QTimer::singleShot(0, watch);
}

} // namespace

class tst_SimulatedBusProgram : public QObject
{
    Q_OBJECT

private slots:
    void startsOnTheDemoBusAndEndsWhenClosed();
};

void tst_SimulatedBusProgram::startsOnTheDemoBusAndEndsWhenClosed()
{
    qAddPreRoutine(onApplicationStart);
    QByteArray program("lumora-sim");
    char *argv[] = {program.data(), nullptr};

    QCOMPARE(runSimulatedBusProgram(1, argv), 0);
    QCOMPARE(observed.windows, 1);
    QVERIFY(observed.connected);
    QVERIFY(!observed.firmware.isEmpty());
    QVERIFY(observed.firmware != QStringLiteral("-"));
    QVERIFY(!QCoreApplication::instance());
}

QTEST_APPLESS_MAIN(tst_SimulatedBusProgram)
#include "tst_simulatedbusprogram.moc"
