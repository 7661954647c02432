// Tests of the IEC 62386-207 page: the fast fade time scale, the dimming curve and the
// feature and failure flags.

#include "helper_pages.h"

#include "data/devicedata.h"
#include "pages/dt6device.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

class TestDT6Device : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and cleanup after it, so each one starts from a
    // page that no earlier unit or click has touched.
    void init() { m_page = new DT6Device; }
    void cleanup() { delete m_page; }

    void positionsAndCodes_data();
    void positionsAndCodes();
    void loadShowsStoredValues_data();
    void loadShowsStoredValues();
    void enablingFastFadeStartsAtMinimum_data();
    void enablingFastFadeStartsAtMinimum();
    void releasedSliderStoresCode_data();
    void releasedSliderStoresCode();
    void sliderMovedByKeyboardStoresCode_data();
    void sliderMovedByKeyboardStoresCode();
    void disablingFastFadeStoresZero();
    void disabledSliderLeavesTimeBox();
    void curveButtonsStoreCurve();

private:
    // findChild returns null when no child of that type has the name, so renaming one of these
    // widgets in the page breaks every test that uses the helper.
    QSlider *slider() { return m_page->findChild<QSlider *>("FastFadeTimeSlider"); }
    QCheckBox *enable() { return m_page->findChild<QCheckBox *>("FastFadeTimeEnable"); }

    DT6Device *m_page = nullptr;
};

// Each row gives a stored code, the slider position it loads as, and the code that position stores
// back. Codes 1 to 5 share position 1 and store 2, and codes 6 to 9 share position 2 and store 6.
// In every row with a position p above 0, the stored code is 4p − 2; for example, position 6
// stores 22.
void TestDT6Device::positionsAndCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("codeOfPosition");

    QTest::newRow("off") << 0 << 0 << 0;
    QTest::newRow("1") << 1 << 1 << 2;
    QTest::newRow("5") << 5 << 1 << 2;
    QTest::newRow("6") << 6 << 2 << 6;
    QTest::newRow("9") << 9 << 2 << 6;
    QTest::newRow("13") << 13 << 3 << 10;
    QTest::newRow("14") << 14 << 4 << 14;
    QTest::newRow("25") << 25 << 6 << 22;
    QTest::newRow("26") << 26 << 7 << 26;
    QTest::newRow("27") << 27 << 7 << 26;
}

void TestDT6Device::positionsAndCodes()
{
    QFETCH(int, code);
    QFETCH(int, position);
    QFETCH(int, codeOfPosition);

    QCOMPARE(DT6Device::fastFadeCodeToPosition(code), position);
    QCOMPARE(DT6Device::fastFadePositionToCode(position), codeOfPosition);
    // Round trip: the code that a position stores must load back as that same position.
    QCOMPARE(DT6Device::fastFadeCodeToPosition(codeOfPosition), position);
    // Position 8 lies past the slider's last position, 7, and converts to code 0.
    QCOMPARE(DT6Device::fastFadePositionToCode(8), 0);
}

// Each row loads params into a unit and lists the texts and widget properties the page must then
// show, plus the slider position. Across these rows, position 0 reads "No Fade" and position p
// reads p×100ms.
void TestDT6Device::loadShowsStoredValues_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<int>("position");

    // With no keys at all, the switch is off, the slider is disabled, the curve button is selected
    // and every flag row shows "-".
    QTest::newRow("no part-207 keys") << QVariantHash()
                                      << QVariantMap {{"FastFadeTimeEnable.checked", false},
                                                      {"FastFadeTimeSlider.enabled", false},
                                                      {"FastFadeTimeText", "No Fade"},
                                                      {"CurveDimming.checked", true},
                                                      {"Features_1", "-"},
                                                      {"Failure_8", "-"}}
                                      << 0;
    // A query that got no answer tells nothing either; a read 0 is "No".
    QTest::newRow("failure status unanswered")
            << QVariantHash {{"failureStatus", QVariant()}, {"dt6DeviceFeatures", 0}}
            << QVariantMap {{"Failure_2", "-"}, {"Failure_8", "-"}, {"Features_2", "No"}} << 0;
    // Code 13 loads as position 3, so the text shows that position's "300ms". Code 27 likewise
    // shows position 7's "700ms".
    QTest::newRow("fast fade 13") << QVariantHash {{"fastFadeTime", 13}}
                                  << QVariantMap {{"FastFadeTimeEnable.checked", true},
                                                  {"FastFadeTimeSlider.enabled", true},
                                                  {"FastFadeTimeText", "300ms"}}
                                  << 3;
    QTest::newRow("fast fade 27") << QVariantHash {{"fastFadeTime", 27}}
                                  << QVariantMap {{"FastFadeTimeText", "700ms"}} << 7;
    QTest::newRow("linear curve") << QVariantHash {{"dimmingCurve", 1}}
                                  << QVariantMap {{"LineDimming.checked", true},
                                                  {"CurveDimming.checked", false}}
                                  << 0;
    // Features_n shows bit n−1. 0xB4 is 1011 0100, so bits 2 and 5 make Features_3 and Features_6
    // read "Yes". Bits 4 and 7 are set too, but none of the rows listed here reads them.
    QTest::newRow("features 0xB4, bits without a row ignored")
            << QVariantHash {{"dt6DeviceFeatures", 0xB4}}
            << QVariantMap {{"Features_1", "No"}, {"Features_2", "No"},  {"Features_3", "Yes"},
                            {"Features_4", "No"}, {"Features_6", "Yes"}, {"Features_7", "No"}}
            << 0;
    // Failure_n likewise shows bit n−1: 0x80 sets only bit 7, so only Failure_8 reads "Yes".
    QTest::newRow("failure 0x80") << QVariantHash {{"failureStatus", 0x80}}
                                  << QVariantMap {{"Failure_1", "No"},
                                                  {"Failure_7", "No"},
                                                  {"Failure_8", "Yes"}}
                                  << 0;
    // 0x23 is 0010 0011, so bits 0, 1 and 5 make Failure_1, Failure_2 and Failure_6 read "Yes".
    QTest::newRow("failure 0x23") << QVariantHash {{"failureStatus", 0x23}}
                                  << QVariantMap {{"Failure_1", "Yes"},
                                                  {"Failure_2", "Yes"},
                                                  {"Failure_6", "Yes"},
                                                  {"Failure_8", "No"}}
                                  << 0;
}

void TestDT6Device::loadShowsStoredValues()
{
    QFETCH(QVariantHash, params);
    QFETCH(QVariantMap, expected);
    QFETCH(int, position);

    verifyLoadShows(m_page, params, expected);
    // The position is read from the slider itself, because the expected maps in these rows hold no
    // slider value.
    QCOMPARE(slider()->value(), position);
}

// Ticking the switch enables the slider at the position of minFastFadeTime and stores that
// position's code. Minimum 7 falls in position 2 (codes 6 to 9), which shows "200ms" and stores 6,
// not 7. An absent or zero minimum leaves position 0, "No Fade" and code 0.
void TestDT6Device::enablingFastFadeStartsAtMinimum_data()
{
    QTest::addColumn<QVariant>("minimum");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");

    QTest::newRow("no minimum") << QVariant() << "No Fade" << 0;
    QTest::newRow("minimum 0") << QVariant(0) << "No Fade" << 0;
    QTest::newRow("minimum 7") << QVariant(7) << "200ms" << 6;
}

void TestDT6Device::enablingFastFadeStartsAtMinimum()
{
    QFETCH(QVariant, minimum);
    QFETCH(QString, shown);
    QFETCH(int, stored);

    QVariantHash params;
    // An invalid QVariant gives a unit with no minFastFadeTime key at all, as opposed to one that
    // holds 0.
    if (minimum.isValid())
        params.insert("minFastFadeTime", minimum);
    const auto data = unitWith(params);
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    // The unit loads with no fastFadeTime, so the switch starts off and this click turns it on.
    enable()->click();
    QVERIFY(slider()->isEnabled());
    QCOMPARE(shownText(m_page, "FastFadeTimeText"), shown);
    QCOMPARE(data->value("fastFadeTime").toInt(), stored);
}

// On release the slider stores the code of its position, not the loaded code: 13 sits at position
// 3 and stores 10, and 27 sits at position 7 and stores 26.
void TestDT6Device::releasedSliderStoresCode_data()
{
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("stored");

    QTest::newRow("13 stores 10") << 13 << 10;
    QTest::newRow("27 stores 26") << 27 << 26;
}

void TestDT6Device::releasedSliderStoresCode()
{
    QFETCH(int, loaded);
    QFETCH(int, stored);

    const auto data = unitWith({{"fastFadeTime", loaded}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    // Emitting sliderReleased directly acts as a mouse release with no drag, so the slider is
    // still where loading put it.
    emit slider()->sliderReleased();
    QCOMPARE(data->value("fastFadeTime").toInt(), stored);

    // The text follows setValue at once. The release that follows stores 18, the code of position
    // 5, which lies between 14 (position 4) and 22 (position 6).
    slider()->setValue(5);
    QCOMPARE(shownText(m_page, "FastFadeTimeText"), QString("500ms"));
    emit slider()->sliderReleased();
    QCOMPARE(data->value("fastFadeTime").toInt(), 18);
}

// Each key press moves the slider from position 3, one step for the arrow keys and to the last
// position, 7, for End. Every move stores its code without a release: position 4 stores 14,
// position 2 stores 6 and position 7 stores 26.
void TestDT6Device::sliderMovedByKeyboardStoresCode_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");

    QTest::newRow("right arrow") << int(Qt::Key_Right) << "400ms" << 14;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << "200ms" << 6;
    QTest::newRow("end") << int(Qt::Key_End) << "700ms" << 26;
}

void TestDT6Device::sliderMovedByKeyboardStoresCode()
{
    QFETCH(int, key);
    QFETCH(QString, shown);
    QFETCH(int, stored);

    const auto data = unitWith({{"fastFadeTime", 13}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    QCOMPARE(slider()->value(), 3);

    QTest::keyClick(slider(), Qt::Key(key));
    QCOMPARE(shownText(m_page, "FastFadeTimeText"), shown);
    QCOMPARE(data->value("fastFadeTime").toInt(), stored);
}

// A unit loaded with code 13 has the switch on, so this click turns it off, which stores 0 and
// disables the slider.
void TestDT6Device::disablingFastFadeStoresZero()
{
    const auto data = unitWith({{"fastFadeTime", 13}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    enable()->click();
    QCOMPARE(data->value("fastFadeTime").toInt(), 0);
    QCOMPARE(shownText(m_page, "FastFadeTimeText"), QString("No Fade"));
    QVERIFY(!slider()->isEnabled());
}

// The page first shows a unit with fast fade on, then one with code 0. The second load must turn
// the switch off. After that, a value set on the disabled slider must neither change the text nor
// write to the second unit.
void TestDT6Device::disabledSliderLeavesTimeBox()
{
    const auto first = unitWith({{"fastFadeTime", 13}});
    bindPage(m_page, first);
    QVERIFY(m_page->updatePage());
    const auto second = unitWith({{"fastFadeTime", 0}});
    bindPage(m_page, second);
    QVERIFY(m_page->updatePage());
    QVERIFY(!enable()->isChecked());
    QCOMPARE(shownText(m_page, "FastFadeTimeText"), QString("No Fade"));

    slider()->setValue(6);
    QCOMPARE(shownText(m_page, "FastFadeTimeText"), QString("No Fade"));
    QCOMPARE(second->value("fastFadeTime").toInt(), 0);
}

// Loading dimmingCurve 1 selects LineDimming, so the first click really changes the selection.
// CurveDimming stores 0 and LineDimming stores 1.
void TestDT6Device::curveButtonsStoreCurve()
{
    const auto data = unitWith({{"dimmingCurve", 1}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    m_page->findChild<QRadioButton *>("CurveDimming")->click();
    QCOMPARE(data->value("dimmingCurve").toInt(), 0);
    m_page->findChild<QRadioButton *>("LineDimming")->click();
    QCOMPARE(data->value("dimmingCurve").toInt(), 1);
}

QTEST_MAIN(TestDT6Device)
#include "tst_dt6device.moc"
