// The basic page's colour buttons: what the colour dialog is given (the stored colour and
// the unit's colour-temperature limits), what is stored from its answer, and how a scene row
// follows a colour choice.

#include "helper_pages.h"
#include "modalwait.h"

#include "data/devicedata.h"
#include "pages/basicdevicepage.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

namespace {

// ColourOn and ColourOff tick or untick the dialog's colour group before OK is pressed; Ok changes
// nothing and submits whatever the dialog already shows.
enum class Answer { Ok, Cancel, ColourOn, ColourOff };

// Touches the ColourState group only for ColourOn and ColourOff, then presses Cancel for Cancel
// and OK for each of the other three answers.
void answer(QDialog *dialog, Answer how)
{
    auto state = dialog->findChild<QGroupBox *>(QStringLiteral("ColourState"));
    if (how == Answer::ColourOn)
        state->setChecked(true);
    if (how == Answer::ColourOff)
        state->setChecked(false);
    auto buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    buttons->button(how == Answer::Cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)
            ->click();
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestBasicDevicePageColours : public QObject
{
    Q_OBJECT

private slots:
    void levelColourRunsDialog_data();
    void levelColourRunsDialog();
    void sceneFollowsColourChoice_data();
    void sceneFollowsColourChoice();
};

void TestBasicDevicePageColours::levelColourRunsDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("stored");
    QTest::addColumn<Answer>("how");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QVariantList>("result");
    QTest::addColumn<QString>("caption");

    // 250 mirek is 1,000,000 / 250 = 4000 K, which is why the first two rows expect the caption
    // "Tc:4000K".
    const QVariantList tc250 {32, 250};
    QTest::newRow("power-on colour within the unit's limits")
            << "PoweronColorSetting"
            << "poweronColourValue" << tc250 << Answer::Ok << "153-370" << tc250 << "Tc:4000K";
    QTest::newRow("cancel keeps the colour")
            << "PoweronColorSetting"
            << "poweronColourValue" << tc250 << Answer::Cancel << "153-370" << tc250 << "Tc:4000K";
    // A colour switched off is stored as the single value 255 and captioned MASK, whatever colour
    // temperature was stored before it.
    QTest::newRow("failure colour switched off")
            << "FailureColorSetting"
            << "systemFailureColourValue" << QVariantList {32, 300} << Answer::ColourOff
            << "153-370" << QVariantList {255} << "MASK";
    // An empty range string makes the test skip the slider-range check for this row, and the
    // caption is only checked for its "Tc:" prefix.
    QTest::newRow("MASK colour switched on")
            << "FailureColorSetting"
            << "systemFailureColourValue" << QVariantList {255} << Answer::ColourOn << ""
            << QVariantList {32} << "Tc:";
}

void TestBasicDevicePageColours::levelColourRunsDialog()
{
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QVariantList, stored);
    QFETCH(Answer, how);
    QFETCH(QString, range);
    QFETCH(QVariantList, result);
    QFETCH(QString, caption);

    BasicDevicePage page;
    // Device type 8 with coolest and warmest limits 153 and 370, which the checked rows expect as
    // the dialog slider's minimum and maximum.
    const auto data = unitWith({{"deviceTypes", QVariantList {8}},
                                {"colourTcCoolest", 153},
                                {"colourTcWarmest", 370},
                                {key, stored}});
    bindPage(&page, data);
    QVERIFY(page.updatePage());

    // Keeps this text if the dialog never opens, so the range comparison then fails visibly
    // instead of comparing an empty value.
    QString seenRange = QStringLiteral("not shown");
    // The handler has to be armed before the click, because the click blocks in the modal dialog
    // until answer() closes it.
    whenModalShown(&page, [&](QDialog *dialog) {
        auto slider = dialog->findChild<QSlider *>(QStringLiteral("ColorTempSlider"));
        seenRange = QStringLiteral("%1-%2").arg(slider->minimum()).arg(slider->maximum());
        answer(dialog, how);
    });
    page.findChild<QPushButton *>(button)->click();

    if (!range.isEmpty())
        QCOMPARE(seenRange, range);
    // Only the leading result.size() entries are compared, so a one-element expected list checks
    // just the stored colour type.
    const QVariantList now = data->value(key).toList();
    // Switching a colour on keeps the slider's own value; only its type is fixed.
    QCOMPARE(now.mid(0, result.size()), result);
    QVERIFY(shownText(&page, button).startsWith(caption));
}

void TestBasicDevicePageColours::sceneFollowsColourChoice_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("enabled");

    // Level 255 is expected to disable the scene's colour button and level box and leave its state
    // box unchecked; any other level keeps them enabled and checked.
    QTest::newRow("scene with MASK level") << 255 << false;
    QTest::newRow("scene at half light") << 229 << true;
}

void TestBasicDevicePageColours::sceneFollowsColourChoice()
{
    QFETCH(int, level);
    QFETCH(bool, enabled);

    BasicDevicePage page;
    const auto data = unitWith({{"deviceTypes", QVariantList {8}},
                                {"scene.4.level", level},
                                {"scene.4.colorValue", QVariantList {32, 370}}});
    bindPage(&page, data);
    QVERIFY(page.updatePage());

    // Switching the colour off must leave the stored scene level untouched, which the last
    // comparison checks.
    whenModalShown(&page, [](QDialog *dialog) { answer(dialog, Answer::ColourOff); });
    page.findChild<QPushButton *>("Scene_4_Color")->click();

    QCOMPARE(data->value("scene.4.colorValue").toList(), QVariantList {255});
    QCOMPARE(shownText(&page, "Scene_4_Color"), QString("MASK"));
    QCOMPARE(page.findChild<QPushButton *>("Scene_4_Color")->isEnabled(), enabled);
    QCOMPARE(page.findChild<QDoubleSpinBox *>("Scene_4_Level")->isEnabled(), enabled);
    QCOMPARE(page.findChild<QCheckBox *>("Scene_4_State")->isChecked(), enabled);
    QCOMPARE(data->value("scene.4.level").toInt(), level);
}

QTEST_MAIN(TestBasicDevicePageColours)
#include "tst_basicdevicepage_colours.moc"
