// Tests of the IEC 62386-102 page: what it shows for stored parameters on both dimming
// curves, and what its level, fade and scene editors store.

#include "helper_pages.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "pages/basicdevicepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

namespace {

// A stored colour value: a list of a colour type and its value.
QVariantList colour(int type, int value)
{
    return {type, value};
}

// The colour value a colour unit's scene is expected to hold when no colour is stored, on or off;
// in colourCaption a value of 65535 with type 32 also reads MASK.
const QVariantList MaskColour {255, 65535};

} // namespace

// Widget tests of BasicDevicePage: each test binds a unit built from a parameter hash, loads it,
// drives the page's sliders, boxes, check boxes and combo box, and checks both the stored
// parameters and what the widgets show.
class TestBasicDevicePage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadShowsStoredValues_data();
    void loadShowsStoredValues();
    void loadAnnouncesLevelLimits();
    void loadWithoutParameterSetChangesNothing();
    void editorsDoNothingBeforeFirstLoad();

    void levelSliderIsClampedAndStored_data();
    void levelSliderIsClampedAndStored();
    void typedPercentMovesSlider();
    void leavingLevelBoxUntypedKeepsLevel_data();
    void leavingLevelBoxUntypedKeepsLevel();
    void maskCheckBoxStoresMaskOrLevel();
    void levelTypedAfterTickingMaskIsStored_data();
    void levelTypedAfterTickingMaskIsStored();

    void fadeEditorsStoreCodes();
    void extendedFadeKeepsUnlistedMultiplier();

    void sceneSwitchedOnAndOff_data();
    void sceneSwitchedOnAndOff();
    void sceneLevelAtMinimum_data();
    void sceneLevelAtMinimum();
    void typedSceneLevelIsStoredOnUnitsCurve_data();
    void typedSceneLevelIsStoredOnUnitsCurve();
    void typedLevelOnColourOnlySceneKeepsTypedLevel();
    void typedSceneLevelCountsWhenTypingEnds_data();
    void typedSceneLevelCountsWhenTypingEnds();
    void sceneWithoutColourAtMinimumIsSwitchedOff_data();
    void sceneWithoutColourAtMinimumIsSwitchedOff();

    void colourCaption_data();
    void colourCaption();

private:
    // Shows the page as the active window, so that its boxes take and lose focus as a
    // user's clicks and Tab keys move it.
    void showActive();
    // Selects the box's text, types text and ends the edit with Return, as a user does.
    void typeInto(const char *box, const QString &text);

    // Finds a page child by object name and type; Q_ASSERT stops a debug build when the name or
    // the type does not match.
    template<typename T> T *widget(const char *name)
    {
        T *w = m_page->findChild<T *>(QString::fromLatin1(name));
        Q_ASSERT(w);
        return w;
    }

    // Created fresh in init and deleted in cleanup, so no widget state passes from one test
    // function or data row to the next.
    BasicDevicePage *m_page = nullptr;
};

void TestBasicDevicePage::init()
{
    // The page is built without a parameter set; updatePage fails until bindPage gives it one.
    m_page = new BasicDevicePage;
}

void TestBasicDevicePage::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

void TestBasicDevicePage::showActive()
{
    m_page->show();
    // Focus and focus-out events only reach widgets of an active window, so tests that Tab out of
    // a box or type into it need this first.
    QApplication::setActiveWindow(m_page);
    QVERIFY(QTest::qWaitForWindowActive(m_page));
}

void TestBasicDevicePage::typeInto(const char *name, const QString &text)
{
    auto box = widget<QAbstractSpinBox>(name);
    box->setFocus(Qt::MouseFocusReason);
    // Ctrl+A selects the box's whole text, so the typed keys replace it instead of being inserted
    // into it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    // Return ends the edit, so the box emits editingFinished after the last keystroke and not only
    // after each key.
    QTest::keyClick(box, Qt::Key_Return);
}

void TestBasicDevicePage::loadShowsStoredValues_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QVariantMap>("expected");

    // With nothing stored the page shows the full range 0 to 254, MASK for failure, power-on and
    // scene levels with their editors disabled, extended fade selected, and no colour buttons,
    // since no device type is listed.
    QTest::newRow("empty set") << QVariantHash()
                               << QVariantMap {{"MinLevelValue", "0.00% [0]"},
                                               {"MaxLevelValue", "100.00% [254]"},
                                               {"FailureLevelValue", "MASK"},
                                               {"FailureLevelCheck.checked", false},
                                               {"FailureLevelSilder.enabled", false},
                                               {"FailureLevelValue.enabled", false},
                                               {"PoweronLevelValue", "MASK"},
                                               {"PoweronLevelCheck.checked", false},
                                               {"FailureColorSetting.shown", false},
                                               {"PoweronColorSetting.shown", false},
                                               {"FadeTimeValue", "Extended fade"},
                                               {"ExtendedFadeTime.enabled", true},
                                               {"FadeTimeBase", "1"},
                                               {"FadeTimeMultiplier", "0ms"},
                                               {"FadeRateValue", "357.8[1]"},
                                               {"Scene_0_Level", "MASK"},
                                               {"Scene_0_Level.enabled", false},
                                               {"Scene_0_State.checked", false},
                                               {"Scene_15_Level", "MASK"},
                                               {"Scene_15_Color.shown", false}};
    // The same level 128 reads 50.25% on the linear curve and 3.21% on the standard curve in the
    // next row, so the shown percentage follows dimmingCurve.
    QTest::newRow("level 128 on the linear curve")
            << QVariantHash {{"dimmingCurve", 1}, {"minLevel", 128}, {"maxLevel", 200}}
            << QVariantMap {{"MinLevelValue", "50.25% [128]"}, {"MaxLevelValue", "78.68% [200]"}};
    QTest::newRow("level 128 on the standard curve")
            << QVariantHash {{"dimmingCurve", 0}, {"minLevel", 128}}
            << QVariantMap {{"MinLevelValue", "3.21% [128]"}};
    // On the standard curve, which also applies when dimmingCurve is absent, level 229 reads
    // 50.53%; a level below 255 ticks the check box and enables its slider.
    QTest::newRow("failure and power-on levels")
            << QVariantHash {{"systemFailureLevel", 229}, {"poweronLevel", 254}}
            << QVariantMap {{"FailureLevelValue", "50.53% [229]"},
                            {"FailureLevelCheck.checked", true},
                            {"FailureLevelSilder.enabled", true},
                            {"PoweronLevelValue", "100.00% [254]"}};
    // Colour buttons appear only when deviceTypes holds 8, as the next row without 8 shows; 370
    // mirek reads Tc:2702K since 1000000 / 370 is 2702.7, cut to 2702.
    QTest::newRow("colour unit") << QVariantHash {{"deviceTypes", QVariantList {6, 8}},
                                                  {"systemFailureColourValue", colour(32, 370)},
                                                  {"poweronColourValue", QVariantList {255}}}
                                 << QVariantMap {{"FailureColorSetting.shown", true},
                                                 {"FailureColorSetting", "Tc:2702K"},
                                                 {"PoweronColorSetting", "MASK"},
                                                 {"Scene_4_Color.shown", true},
                                                 {"Scene_4_Color", "MASK"}};
    QTest::newRow("unit without colour")
            << QVariantHash {{"deviceTypes", QVariantList {6}}}
            << QVariantMap {{"FailureColorSetting.shown", false}, {"Scene_4_Color.shown", false}};
    // The high nibble is the fade time and the low one the rate: 0x07 is time 0, which reads
    // Extended fade, and rate 7.
    QTest::newRow("fade time extended, rate 7")
            << QVariantHash {{"fadeTime&Rate", 0x07}}
            << QVariantMap {{"FadeTimeValue", "Extended fade"}, {"FadeRateValue", "44.7[7]"}};
    // 0x13 is fade time 1 and rate 3; any fade time above 0 disables the extended fade editors.
    QTest::newRow("fade time 1, rate 3") << QVariantHash {{"fadeTime&Rate", 0x13}}
                                         << QVariantMap {{"FadeTimeValue", "0.7[1]"},
                                                         {"ExtendedFadeTime.enabled", false},
                                                         {"FadeRateValue", "178.9[3]"}};
    QTest::newRow("fade time 15, rate 15")
            << QVariantHash {{"fadeTime&Rate", 0xFF}}
            << QVariantMap {{"FadeTimeValue", "90.5[15]"}, {"FadeRateValue", "2.8[15]"}};
    // 0x4F holds the multiplier index 4 (1min) above the low nibble 15, shown as base 16, giving
    // 16 x 1min.
    QTest::newRow("extended 16 x 1min") << QVariantHash {{"extendFadeTime", 0x4F}}
                                        << QVariantMap {{"FadeTimeBase", "16"},
                                                        {"FadeTimeMultiplier", "1min"},
                                                        {"FadeTimeRes", "16.0min"}};
    // 0x19 is multiplier 1 (100ms) with base 10, so 1.0s; 0x18 in the next row is base 9, so
    // 900.0ms.
    QTest::newRow("extended 10 x 100ms")
            << QVariantHash {{"extendFadeTime", 0x19}} << QVariantMap {{"FadeTimeRes", "1.0s"}};
    QTest::newRow("extended 9 x 100ms")
            << QVariantHash {{"extendFadeTime", 0x18}} << QVariantMap {{"FadeTimeRes", "900.0ms"}};
    // Multiplier index 6 has no combo entry: the combo shows no text and the total reads 0.0ms,
    // while the base 3 + 1 = 4 still shows.
    QTest::newRow("extended multiplier without entry")
            << QVariantHash {{"extendFadeTime", 0x63}}
            << QVariantMap {
                       {"FadeTimeMultiplier", ""}, {"FadeTimeBase", "4"}, {"FadeTimeRes", "0.0ms"}};
    // Scene boxes show only the percentage, without the bracketed level; 255 leaves the scene
    // unticked.
    QTest::newRow("scenes without colour")
            << QVariantHash {{"scene.2.level", 229}, {"scene.3.level", 255}}
            << QVariantMap {{"Scene_2_Level", "50.53%"},
                            {"Scene_2_State.checked", true},
                            {"Scene_2_Level.enabled", true},
                            {"Scene_3_Level", "MASK"},
                            {"Scene_3_State.checked", false}};
    // Level 40 lies below 1%, the box's minimum, so the box shows MASK while the scene stays
    // ticked.
    QTest::newRow("scene below 1 percent reads MASK")
            << QVariantHash {{"scene.1.level", 40}}
            << QVariantMap {{"Scene_1_Level", "MASK"}, {"Scene_1_State.checked", true}};
    // A scene with a colour but a MASK level counts as in use and keeps its editors enabled; a
    // scene with both level and colour at MASK is off.
    QTest::newRow("colour scenes")
            << QVariantHash {{"deviceTypes", QVariantList {8}},
                             {"scene.3.level", 255},
                             {"scene.3.colorValue", colour(32, 370)},
                             {"scene.5.level", 255},
                             {"scene.5.colorValue", QVariantList {255}}}
            << QVariantMap {{"Scene_3_State.checked", true}, {"Scene_3_Level", "MASK"},
                            {"Scene_3_Level.enabled", true}, {"Scene_3_Color", "Tc:2702K"},
                            {"Scene_3_Color.enabled", true}, {"Scene_5_State.checked", false},
                            {"Scene_5_Color", "MASK"},       {"Scene_5_Color.enabled", false}};
}

void TestBasicDevicePage::loadShowsStoredValues()
{
    QFETCH(QVariantHash, params);
    QFETCH(QVariantMap, expected);

    verifyLoadShows(m_page, params, expected);
}

void TestBasicDevicePage::loadAnnouncesLevelLimits()
{
    // Spied before the load so that the signals sent by updatePage itself are counted.
    QSignalSpy spy(m_page, &DevicePage::valueChanged);
    const auto data = unitWith({{"minLevel", 85}, {"maxLevel", 200}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    // Exactly two signals, for the minimum before the maximum.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0), (QVariantList {"minLevel", 85}));
    QCOMPARE(spy.at(1), (QVariantList {"maxLevel", 200}));
}

void TestBasicDevicePage::loadWithoutParameterSetChangesNothing()
{
    // Without a bound parameter set the load fails.
    QVERIFY(!m_page->updatePage());
    auto data = unitWith({{"minLevel", 128}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());

    // The unit is removed from the bus and the tree: the page keeps what it showed.
    data.reset();
    QVERIFY(!m_page->updatePage());
    // The caption still reads the level loaded before, on the standard curve as dimmingCurve was
    // not stored.
    QCOMPARE(shownText(m_page, "MinLevelValue"), QString("3.21% [128]"));
}

void TestBasicDevicePage::editorsDoNothingBeforeFirstLoad()
{
    // Bound but never loaded: the editors must not write to the unit.
    const auto data = unitWith({});
    bindPage(m_page, data);
    widget<QSlider>("MinLevelSlider")->setValue(100);
    widget<QCheckBox>("Scene_3_State")->click();
    // Neither the slider move nor the scene click may reach the parameter set before updatePage.
    QVERIFY(data->params().isEmpty());
}

void TestBasicDevicePage::levelSliderIsClampedAndStored_data()
{
    QTest::addColumn<QByteArray>("slider");
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("stored");

    // The minimum slider is held between minPHYLevel and maxLevel, the maximum slider between
    // minLevel and 254.
    const QVariantHash limits {{"minPHYLevel", 85}, {"minLevel", 100}, {"maxLevel", 200}};
    QTest::newRow("min below physical minimum")
            << QByteArray("MinLevelSlider") << limits << 10 << QByteArray("minLevel") << 85;
    QTest::newRow("min above max")
            << QByteArray("MinLevelSlider") << limits << 230 << QByteArray("minLevel") << 200;
    QTest::newRow("min inside") << QByteArray("MinLevelSlider") << limits << 150
                                << QByteArray("minLevel") << 150;
    QTest::newRow("max below min")
            << QByteArray("MaxLevelSlider") << limits << 50 << QByteArray("maxLevel") << 100;
    QTest::newRow("max inside") << QByteArray("MaxLevelSlider") << limits << 254
                                << QByteArray("maxLevel") << 254;
}

void TestBasicDevicePage::levelSliderIsClampedAndStored()
{
    QFETCH(QByteArray, slider);
    QFETCH(QVariantHash, params);
    QFETCH(int, moveTo);
    QFETCH(QByteArray, key);
    QFETCH(int, stored);

    const auto data = unitWith(params);
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    // Spied after the load, so only the signal from the slider move is counted.
    QSignalSpy spy(m_page, &DevicePage::valueChanged);

    // The page pulls the slider back to the clamped value, so the slider, the stored key and the
    // one signal all carry the same number.
    widget<QSlider>(slider.constData())->setValue(moveTo);
    QCOMPARE(widget<QSlider>(slider.constData())->value(), stored);
    QCOMPARE(data->value(key).toInt(), stored);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList {QString(key), stored}));
}

void TestBasicDevicePage::typedPercentMovesSlider()
{
    const auto data = unitWith({});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    auto box = widget<QDoubleSpinBox>("MinLevelValue");
    box->setValue(50);
    // setValue alone does not emit editingFinished, so it is emitted by hand as the end of a typed
    // edit.
    emit box->editingFinished();
    QCOMPARE(widget<QSlider>("MinLevelSlider")->value(), 229);
    QCOMPARE(data->value("minLevel").toInt(), 229);
    // The box then shows the stored level's own percentage, 50.53% for 229, not the 50 set.
    QCOMPARE(box->text(), QString("50.53% [229]"));
}

void TestBasicDevicePage::leavingLevelBoxUntypedKeepsLevel_data()
{
    QTest::addColumn<int>("curve");
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("level");

    // Levels whose two-decimal percentage maps back to the level below.
    QTest::newRow("linear, minimum 20") << 1 << QByteArray("MinLevelValue") << "minLevel" << 20;
    QTest::newRow("linear, maximum 100") << 1 << QByteArray("MaxLevelValue") << "maxLevel" << 100;
    QTest::newRow("linear, power-on 100")
            << 1 << QByteArray("PoweronLevelValue") << "poweronLevel" << 100;
    QTest::newRow("standard, minimum 38") << 0 << QByteArray("MinLevelValue") << "minLevel" << 38;
    QTest::newRow("standard, failure 38")
            << 0 << QByteArray("FailureLevelValue") << "systemFailureLevel" << 38;
}

void TestBasicDevicePage::leavingLevelBoxUntypedKeepsLevel()
{
    QFETCH(int, curve);
    QFETCH(QByteArray, box);
    QFETCH(QString, key);
    QFETCH(int, level);

    // Only the curve and the one level are stored, so any other key the page wrote would break the
    // comparison with params.
    const QVariantHash params {{"dimmingCurve", curve}, {key, level}};
    const auto data = unitWith(params);
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    showActive();
    auto levelBox = widget<QDoubleSpinBox>(box.constData());
    const QString shown = levelBox->text();

    // Into the box and out again with Tab, typing nothing.
    levelBox->setFocus(Qt::MouseFocusReason);
    QVERIFY(levelBox->hasFocus());
    QTest::keyClick(levelBox, Qt::Key_Tab);
    QVERIFY(!levelBox->hasFocus());

    QCOMPARE(data->params(), params);
    QCOMPARE(levelBox->text(), shown);
    // The sliders not under test keep their unloaded positions, 0 for the minimum and 254 for the
    // maximum.
    QCOMPARE(widget<QSlider>("MinLevelSlider")->value(), key == "minLevel" ? level : 0);
    QCOMPARE(widget<QSlider>("MaxLevelSlider")->value(), key == "maxLevel" ? level : 254);
}

void TestBasicDevicePage::maskCheckBoxStoresMaskOrLevel()
{
    // 255 stands for MASK here, as the check box starts unticked.
    const auto data = unitWith({{"minLevel", 120}, {"systemFailureLevel", 255}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    QCOMPARE(data->value("systemFailureLevel").toInt(), 255);

    auto check = widget<QCheckBox>("FailureLevelCheck");
    check->click();
    // The slider still stands for MASK: the level becomes the unit's minimum.
    QCOMPARE(data->value("systemFailureLevel").toInt(), 120);
    QVERIFY(widget<QSlider>("FailureLevelSilder")->isEnabled());
    QCOMPARE(shownText(m_page, "FailureLevelValue"), QString("2.58% [120]"));

    // Unticking stores MASK again.
    check->click();
    QCOMPARE(data->value("systemFailureLevel").toInt(), 255);
    QCOMPARE(shownText(m_page, "FailureLevelValue"), QString("MASK"));

    // Once the slider holds a real level, unticking and ticking brings that level back, 229,
    // instead of the unit's minimum.
    check->click();
    widget<QSlider>("FailureLevelSilder")->setValue(229);
    QCOMPARE(data->value("systemFailureLevel").toInt(), 229);
    check->click();
    check->click();
    QCOMPARE(data->value("systemFailureLevel").toInt(), 229);
}

void TestBasicDevicePage::levelTypedAfterTickingMaskIsStored_data()
{
    QTest::addColumn<QByteArray>("check");
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("key");

    QTest::newRow("failure level") << QByteArray("FailureLevelCheck")
                                   << QByteArray("FailureLevelValue") << "systemFailureLevel";
    QTest::newRow("power-on level")
            << QByteArray("PoweronLevelCheck") << QByteArray("PoweronLevelValue") << "poweronLevel";
}

void TestBasicDevicePage::levelTypedAfterTickingMaskIsStored()
{
    QFETCH(QByteArray, check);
    QFETCH(QByteArray, box);
    QFETCH(QString, key);

    // The unit's minimum 85 is where ticking puts the level, as in maskCheckBoxStoresMaskOrLevel.
    const auto data = unitWith({{"minLevel", 85}, {key, 255}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    showActive();
    widget<QCheckBox>(check.constData())->click();
    QCOMPARE(data->value(key).toInt(), 85);

    // 100 % is level 254, where the slider stood for MASK.
    typeInto(box.constData(), QStringLiteral("100"));
    QCOMPARE(data->value(key).toInt(), 254);
    QCOMPARE(shownText(m_page, box), QString("100.00% [254]"));

    // A second typed value, 50, reads back as level 229 with its own percentage.
    typeInto(box.constData(), QStringLiteral("50"));
    QCOMPARE(data->value(key).toInt(), 229);
    QCOMPARE(shownText(m_page, box), QString("50.53% [229]"));
}

void TestBasicDevicePage::fadeEditorsStoreCodes()
{
    // Fade time 1 and rate 3, with extended fade 16 x 1min stored.
    const auto data = unitWith({{"fadeTime&Rate", 0x13}, {"extendFadeTime", 0x4F}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());

    // Moving the fade time to 0 rewrites only the high nibble: 0x13 becomes 0x03, rate kept, and
    // the extended value is left as it was.
    widget<QSlider>("FadeTimeSlider")->setValue(0);
    QCOMPARE(data->value("fadeTime&Rate").toInt(), 0x03);
    QCOMPARE(shownText(m_page, "FadeTimeValue"), QString("Extended fade"));
    QVERIFY(widget<QWidget>("ExtendedFadeTime")->isEnabled());
    QCOMPARE(data->value("extendFadeTime").toInt(), 0x4F);

    // The rate slider writes only the low nibble: 0x03 becomes 0x07.
    widget<QSlider>("FadeRateSlider")->setValue(7);
    QCOMPARE(data->value("fadeTime&Rate").toInt(), 0x07);
    QCOMPARE(shownText(m_page, "FadeRateValue"), QString("44.7[7]"));

    // Index 1 replaces the multiplier bits and keeps base 16: 0x4F becomes 0x1F; base 9 then
    // stores low nibble 8, giving 0x18.
    widget<QComboBox>("FadeTimeMultiplier")->setCurrentIndex(1);
    QCOMPARE(data->value("extendFadeTime").toInt(), 0x1F);
    widget<QSpinBox>("FadeTimeBase")->setValue(9);
    QCOMPARE(data->value("extendFadeTime").toInt(), 0x18);
    QCOMPARE(shownText(m_page, "FadeTimeRes"), QString("900.0ms"));
}

void TestBasicDevicePage::extendedFadeKeepsUnlistedMultiplier()
{
    const auto data = unitWith({{"extendFadeTime", 0x63}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    // Base 2 stores low nibble 1 and keeps the unlisted multiplier 6: 0x63 becomes 0x61.
    widget<QSpinBox>("FadeTimeBase")->setValue(2);
    QCOMPARE(data->value("extendFadeTime").toInt(), 0x61);
}

void TestBasicDevicePage::sceneSwitchedOnAndOff_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QVariant>("colourWhenOn");
    QTest::addColumn<QVariant>("colourWhenOff");

    // An invalid QVariant means the page must not store a colorValue key for the scene.
    QTest::newRow("standard curve")
            << QVariantHash {{"dimmingCurve", 0}} << QVariant() << QVariant();
    QTest::newRow("linear curve") << QVariantHash {{"dimmingCurve", 1}} << QVariant() << QVariant();
    QTest::newRow("colour unit, no colour stored")
            << QVariantHash {{"deviceTypes", QVariantList {8}}} << QVariant(MaskColour)
            << QVariant(MaskColour);
    // Switching off and on keeps the colour value 370 but stores type 255 in its place, both
    // times.
    QTest::newRow("colour unit with colour and MASK level")
            << QVariantHash {{"deviceTypes", QVariantList {8}},
                             {"scene.3.colorValue", colour(32, 370)}}
            << QVariant(colour(255, 370)) << QVariant(colour(255, 370));
}

void TestBasicDevicePage::sceneSwitchedOnAndOff()
{
    QFETCH(QVariantHash, params);
    QFETCH(QVariant, colourWhenOn);
    QFETCH(QVariant, colourWhenOff);

    const auto data = unitWith(params);
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    auto state = widget<QCheckBox>("Scene_3_State");

    // A scene with a colour is in use; it is switched off first.
    const bool startsOn = state->isChecked();
    if (startsOn)
        state->click();
    // A QCOMPARE failing inside the lambda returns only from the lambda, not from the test.
    auto checkOff = [&] {
        QCOMPARE(data->value("scene.3.level").toInt(), 255);
        QCOMPARE(shownText(m_page, "Scene_3_Level"), QString("MASK"));
        QVERIFY(!widget<QDoubleSpinBox>("Scene_3_Level")->isEnabled());
        QCOMPARE(data->value("scene.3.colorValue"), colourWhenOff);
        if (colourWhenOff.isValid())
            QCOMPARE(shownText(m_page, "Scene_3_Color"), QString("MASK"));
    };
    if (startsOn)
        checkOff();

    // Switching on stores level 229 and shows 50.00% on both curves, not the percentage of 229 on
    // the unit's curve.
    state->click();
    QCOMPARE(data->value("scene.3.level").toInt(), 229);
    QCOMPARE(shownText(m_page, "Scene_3_Level"), QString("50.00%"));
    QVERIFY(widget<QDoubleSpinBox>("Scene_3_Level")->isEnabled());
    QCOMPARE(data->value("scene.3.colorValue"), colourWhenOn);

    state->click();
    checkOff();
}

void TestBasicDevicePage::sceneLevelAtMinimum_data()
{
    QTest::addColumn<QVariantList>("sceneColour");
    QTest::addColumn<bool>("staysOn");

    QTest::newRow("no colour") << QVariantList {255} << false;
    QTest::newRow("colour set") << colour(32, 370) << true;
}

void TestBasicDevicePage::sceneLevelAtMinimum()
{
    QFETCH(QVariantList, sceneColour);
    QFETCH(bool, staysOn);

    // The scene starts on with level 229; only its colour differs between rows.
    const auto data = unitWith({{"deviceTypes", QVariantList {8}},
                                {"scene.3.level", 229},
                                {"scene.3.colorValue", sceneColour}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    auto level = widget<QDoubleSpinBox>("Scene_3_Level");
    // The box's minimum stands for MASK: level 255 is stored, and the scene stays on only while it
    // has a colour.
    level->setValue(level->minimum());
    QCOMPARE(data->value("scene.3.level").toInt(), 255);
    QCOMPARE(widget<QCheckBox>("Scene_3_State")->isChecked(), staysOn);
    QCOMPARE(level->text(), QString("MASK"));
}

void TestBasicDevicePage::typedSceneLevelIsStoredOnUnitsCurve_data()
{
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("stored");

    // 30% is level 210 on the standard curve and 76 on the linear one (30% of 254 is 76.2).
    QTest::newRow("standard") << 0 << 210;
    QTest::newRow("linear") << 1 << 76;
}

void TestBasicDevicePage::typedSceneLevelIsStoredOnUnitsCurve()
{
    QFETCH(int, curve);
    QFETCH(int, stored);

    // The scene starts at 254 so that any change to it shows up in the stored value.
    const auto data = unitWith({{"dimmingCurve", curve}, {"scene.7.level", 254}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    widget<QDoubleSpinBox>("Scene_7_Level")->setValue(30);
    QCOMPARE(data->value("scene.7.level").toInt(), stored);
}

void TestBasicDevicePage::typedLevelOnColourOnlySceneKeepsTypedLevel()
{
    // A scene with a colour and a MASK level is in use; giving it a level must store the
    // level typed, not the half light a switched-on scene starts with.
    const auto data = unitWith({{"deviceTypes", QVariantList {8}},
                                {"scene.2.level", 255},
                                {"scene.2.colorValue", colour(32, 250)}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    auto state = widget<QCheckBox>("Scene_2_State");
    state->setChecked(false); // as left by a colour chosen for a scene that was off
    // Setting a level ticks the scene again, stores 210 for 30% on the standard curve, and leaves
    // the colour as it was.
    widget<QDoubleSpinBox>("Scene_2_Level")->setValue(30);
    QVERIFY(state->isChecked());
    QCOMPARE(shownText(m_page, "Scene_2_Level"), QString("30.00%"));
    QCOMPARE(data->value("scene.2.level").toInt(), 210);
    QCOMPARE(data->value("scene.2.colorValue"), QVariant(colour(32, 250)));
}

void TestBasicDevicePage::typedSceneLevelCountsWhenTypingEnds_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");

    // The first keystroke alone would be 1 %, the box's minimum, which stands for MASK.
    const QVariantHash colourUnit {{"deviceTypes", QVariantList {8}},
                                   {"scene.3.colorValue", QVariantList {255}}};
    // Values typed key by key, with Return at the end: 10% is 170 and 1.5% is 100 on the standard
    // curve, 15% is 38 on the linear one.
    QTest::newRow("standard, 10") << QVariantHash {{"dimmingCurve", 0}} << "10" << 170;
    QTest::newRow("linear, 15") << QVariantHash {{"dimmingCurve", 1}} << "15" << 38;
    QTest::newRow("colour unit without colour, 10") << colourUnit << "10" << 170;
    QTest::newRow("colour unit without colour, 1.5") << colourUnit << "1.5" << 100;
}

void TestBasicDevicePage::typedSceneLevelCountsWhenTypingEnds()
{
    QFETCH(QVariantHash, params);
    QFETCH(QString, typed);
    QFETCH(int, stored);

    // QFETCH gives a local copy, so inserting the scene level does not touch the data row; the
    // scene starts on at 229.
    params.insert("scene.3.level", 229);
    const auto data = unitWith(params);
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    showActive();

    typeInto("Scene_3_Level", typed);
    // The intermediate minimum must not have switched the scene off.
    QVERIFY(widget<QCheckBox>("Scene_3_State")->isChecked());
    QVERIFY(widget<QDoubleSpinBox>("Scene_3_Level")->isEnabled());
    QCOMPARE(data->value("scene.3.level").toInt(), stored);
}

void TestBasicDevicePage::sceneWithoutColourAtMinimumIsSwitchedOff_data()
{
    QTest::addColumn<QVariantHash>("shownBefore");

    // The unit shown before leaves captions on the colour buttons that this unit hides.
    QTest::newRow("first unit shown") << QVariantHash();
    QTest::newRow("after a colour unit with a colour scene")
            << QVariantHash {{"deviceTypes", QVariantList {8}},
                             {"scene.3.level", 229},
                             {"scene.3.colorValue", colour(32, 370)}};
    QTest::newRow("after a colour unit with a MASK scene")
            << QVariantHash {{"deviceTypes", QVariantList {8}}};
}

void TestBasicDevicePage::sceneWithoutColourAtMinimumIsSwitchedOff()
{
    QFETCH(QVariantHash, shownBefore);

    // The first row loads only the unit under test.
    if (!shownBefore.isEmpty()) {
        const auto before = unitWith(shownBefore);
        bindPage(m_page, before);
        QVERIFY(m_page->updatePage());
    }
    // Device type 6 alone, so this unit shows no colour buttons.
    const auto data = unitWith({{"deviceTypes", QVariantList {6}}, {"scene.3.level", 229}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    showActive();

    // 1 % is the box's minimum: no level.
    typeInto("Scene_3_Level", QStringLiteral("1"));
    // Typing the minimum stores MASK, switches the scene off and disables its box, whatever the
    // unit before left on the colour buttons.
    QCOMPARE(data->value("scene.3.level").toInt(), 255);
    QVERIFY(!widget<QCheckBox>("Scene_3_State")->isChecked());
    QVERIFY(!widget<QDoubleSpinBox>("Scene_3_Level")->isEnabled());
    QCOMPARE(shownText(m_page, "Scene_3_Level"), QString("MASK"));
}

void TestBasicDevicePage::colourCaption_data()
{
    QTest::addColumn<QVariantList>("value");
    QTest::addColumn<QString>("caption");

    // 370 mirek reads 2702K, 0 mirek reads 65535K, and 65535 mirek reads MASK.
    QTest::newRow("Tc 370 mirek") << colour(32, 370) << "Tc:2702K";
    QTest::newRow("Tc 0 mirek") << colour(32, 0) << "Tc:65535K";
    QTest::newRow("Tc MASK") << colour(32, 65535) << "MASK";
    QTest::newRow("MASK alone") << QVariantList {255} << "MASK";
    // Type 255 reads MASK whatever value follows it; any type other than 32 or 255 reads unknown.
    QTest::newRow("MASK with value") << colour(255, 370) << "MASK";
    QTest::newRow("other type") << colour(16, 5) << "unknown";
    // An empty list leaves the text as it was but, as the check below shows, still clears the
    // icon.
    QTest::newRow("empty keeps text") << QVariantList() << "before";
}

void TestBasicDevicePage::colourCaption()
{
    QFETCH(QVariantList, value);
    QFETCH(QString, caption);

    QPushButton button(QStringLiteral("before"));
    // An icon is set first so that the check that setColourCaption clears it can fail.
    button.setIcon(QIcon(QPixmap(4, 4)));
    BasicDevicePage::setColourCaption(&button, value);
    QCOMPARE(button.text(), caption);
    QVERIFY(button.icon().isNull());
}

// Creates the application object that the widget tests need, then runs each private slot in turn,
// calling init before it and cleanup after it.
QTEST_MAIN(TestBasicDevicePage)
#include "tst_basicdevicepage.moc"
