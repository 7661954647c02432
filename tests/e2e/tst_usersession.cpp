// A user's whole session with the simulated-bus program, in a real X display, on the demo
// installation. Each step is what the user does, followed by a look at what the window
// shows and at the simulated units' own state. Screenshots of the main screens go to the
// build folder (tests/e2e/screenshots).

#include "helper_session.h"

#include "sim/buspresets.h"
#include "sim/controlgear.h"
#include "sim/simbus.h"
#include "sim/simusbinterface.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

const char FirmwareOfTheInterface[] = "DALI-USB 1.0";
// Level 229 is 50 % on the logarithmic dimming curve.
const char HalfLightPercent[] = "50";
const int HalfLightLevel = 229;
const int MaxArcLevel = 254;

bool everyUnit(sim::SimBus &bus, const std::function<bool(const sim::ControlGear &)> &holds)
{
    for (int i = 0; i < bus.gearCount(); ++i) {
        if (!holds(*bus.gear(i)))
            return false;
    }
    return true;
}

} // namespace

class tst_UserSession : public QObject
{
    Q_OBJECT

private slots:
    void aUsersWholeSession();

private:
    using Step = ProgramSession::Step;
    Step step(const char *name, void (tst_UserSession::*action)())
    {
        return {QString::fromLatin1(name), [this, action]() {
                    (this->*action)();
                }};
    }

    // The user's steps, in the order of the session.
    void seeTheProgramConnectedToTheInterface();
    void dimAllUnitsFromTheQuickDimmingDialog();
    void switchTheLanguageToEnglish();
    void seeTheRestartedProgramInEnglish();
    void closeTheProgram();

    std::unique_ptr<ProgramSession> m_session;
};

void tst_UserSession::aUsersWholeSession()
{
    const ProgramSession::Pass firstStart {
            step("see the program connected to the interface",
                 &tst_UserSession::seeTheProgramConnectedToTheInterface),
            step("dim all units from the quick-dimming dialog",
                 &tst_UserSession::dimAllUnitsFromTheQuickDimmingDialog),
            step("switch the language to English", &tst_UserSession::switchTheLanguageToEnglish),
    };
    const ProgramSession::Pass afterTheRestart {
            step("see the restarted program in English",
                 &tst_UserSession::seeTheRestartedProgramInEnglish),
            step("close the program", &tst_UserSession::closeTheProgram),
    };

    m_session = std::make_unique<ProgramSession>(sim::BusPresets::demoBus());
    QCOMPARE(m_session->run({firstStart, afterTheRestart}), 0);
    QCOMPARE(m_session->passesRun(), 2);
}

void tst_UserSession::seeTheProgramConnectedToTheInterface()
{
    auto *status = m_session->widget<QLabel>("StatusText");
    auto *firmware = m_session->widget<QLabel>("DeviceFirmwareVersion");
    QVERIFY(status && firmware);
    QVERIFY2(ProgramSession::waitFor([&]() {
                 return status->text() == QStringLiteral("设备已连接")
                         && firmware->text() == QLatin1String(FirmwareOfTheInterface);
             }),
             qPrintable(status->text() + QLatin1Char(' ') + firmware->text()));
    QVERIFY(m_session->interface().isPlugged());
    m_session->screenshot(QStringLiteral("connected"));
}

void tst_UserSession::dimAllUnitsFromTheQuickDimmingDialog()
{
    ProgramSession::click(m_session->widget<QToolButton>("QuickDimming"));
    QWidget *dialog = nullptr;
    QVERIFY(ProgramSession::waitFor([&]() {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("QuickDimming") && top->isVisible())
                dialog = top;
        }
        return dialog != nullptr;
    }));

    // It opens on broadcast: every unit on the bus follows.
    ProgramSession::click(ProgramSession::findIn<QAbstractButton>(dialog, "MaxLightLevel"));
    QVERIFY(ProgramSession::waitFor([&]() {
        return everyUnit(m_session->bus(), [](const sim::ControlGear &unit) {
            return unit.actualLevel() == unit.variables().maxLevel;
        });
    }));

    ProgramSession::typeInto(ProgramSession::findIn<QDoubleSpinBox>(dialog, "LightValue"),
                             QLatin1String(HalfLightPercent));
    QVERIFY(ProgramSession::waitFor([&]() {
        return everyUnit(m_session->bus(), [](const sim::ControlGear &unit) {
            const sim::ControlGear::Variables v = unit.variables();
            return unit.actualLevel() == std::clamp<int>(HalfLightLevel, v.minLevel, v.maxLevel);
        });
    }));
    auto *slider = ProgramSession::findIn<QAbstractSlider>(dialog, "LightSlider");
    QVERIFY(slider);
    QCOMPARE(slider->value(), HalfLightLevel);
    QVERIFY(HalfLightLevel < MaxArcLevel);
    m_session->screenshot(QStringLiteral("quick-dimming"));

    ProgramSession::click(ProgramSession::findIn<QAbstractButton>(dialog, "ExitButton"));
    QVERIFY(ProgramSession::waitFor([&]() { return !dialog->isVisible(); }));
}

void tst_UserSession::switchTheLanguageToEnglish()
{
    auto *language = m_session->widget<QToolButton>("ToolBar_language");
    QVERIFY(language);
    m_session->onNextPopup(
            [](QMenu *menu) { ProgramSession::chooseMenuEntry(menu, QStringLiteral("English")); });
    // The arrow part of the button opens the language menu.
    ProgramSession::click(language, QPoint(language->width() - 4, language->height() / 2));
}

void tst_UserSession::seeTheRestartedProgramInEnglish()
{
    seeTheProgramConnectedToTheInterface();
    auto *language = m_session->widget<QToolButton>("ToolBar_language");
    QVERIFY(language && language->menu());
    QStringList checked;
    for (QAction *action : language->menu()->actions()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    QCOMPARE(checked, QStringList {QStringLiteral("English")});
    // Every pass opens the interface anew.
    QVERIFY(m_session->interface().openCount() >= 2);
}

void tst_UserSession::closeTheProgram()
{
    ProgramSession::click(m_session->widget<QToolButton>("CloseButton"));
}

QTEST_APPLESS_MAIN(tst_UserSession)
#include "tst_usersession.moc"
