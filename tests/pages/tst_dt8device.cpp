// Tests of the IEC 62386-209 page: the four colour-temperature limits in Kelvin and mirek,
// the bounds they set on each other and on the main window's colour slider, and the status
// bytes.

#include "helper_pages.h"

#include "data/devicedata.h"
#include "pages/dt8device.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

// Limits are stored in mirek and shown as kelvin followed by the mirek in brackets, with kelvin =
// 1000000 / mirek truncated: 153 mirek shows 6535K and 370 mirek shows 2702K.
class TestDT8Device : public QObject
{
    Q_OBJECT

private slots:
    // A new page for each test function, so bounds that one test's unit sets on the sliders never
    // reach the next test.
    void init() { m_page = new DT8Device; }
    void cleanup() { delete m_page; }

    void loadShowsStoredValues_data();
    void loadShowsStoredValues();
    void loadAnnouncesColourSliderBounds_data();
    void loadAnnouncesColourSliderBounds();
    void limitSliderStoresAndBoundsOtherLimit();
    void typedKelvinShowsWhatIsStored_data();
    void typedKelvinShowsWhatIsStored();
    void automaticActivationKeepsOtherBits();

private:
    // Converts the name to a QString for findChild, which returns null when no child of type T has
    // that name. Only typedKelvinShowsWhatIsStored checks the result.
    template<typename T> T *widget(const char *name)
    {
        return m_page->findChild<T *>(QString::fromLatin1(name));
    }

    DT8Device *m_page = nullptr;
};

void TestDT8Device::loadShowsStoredValues_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QVariantMap>("expected");

    // With no keys, both warmest limits default to 1000 mirek (1000K) and both coolest limits to
    // 50 mirek (20000K). The flag rows show "-" and the automatic box is unticked.
    QTest::newRow("no colour-temperature keys")
            << QVariantHash() << QVariantMap {{"TcPHYWarmestLimitValue", "1000K [1000]"},
                                              {"TcWarmestLimitValue", "1000K [1000]"},
                                              {"TcPHYCoolestLimitValue", "20000K [50]"},
                                              {"TcCoolestLimitValue", "20000K [50]"},
                                              {"gearFeaturesStatusBit_0.checked", false},
                                              {"ColorStatus_1", "-"},
                                              {"ColourTypeFeaturesBit_1", "-"}};
    // Each mirek value is shown with its truncated kelvin, for example 200 → 5000K and 300 →
    // 3333K.
    QTest::newRow("limits inside the physical ones")
            << QVariantHash {{"colourTcPHYCoolest", 153},
                             {"colourTcPHYWarmest", 370},
                             {"colourTcCoolest", 200},
                             {"colourTcWarmest", 300}}
            << QVariantMap {{"TcPHYCoolestLimitValue", "6535K [153]"},
                            {"TcPHYWarmestLimitValue", "2702K [370]"},
                            {"TcCoolestLimitValue", "5000K [200]"},
                            {"TcWarmestLimitValue", "3333K [300]"}};
    // 65535 is not converted, since that would give 15K. It shows the 1000K kelvin text with the
    // raw 65535 in brackets.
    QTest::newRow("physical warmest MASK")
            << QVariantHash {{"colourTcPHYWarmest", 65535}}
            << QVariantMap {{"TcPHYWarmestLimitValue", "1000K [65535]"}};
    // An all-ones 32-bit value shows exactly like 65535, with 65535 in brackets.
    QTest::newRow("limits that failed to read")
            << QVariantHash {{"colourTcPHYWarmest", 4294967295u}, {"colourTcCoolest", 4294967295u}}
            << QVariantMap {{"TcPHYWarmestLimitValue", "1000K [65535]"},
                            {"TcCoolestLimitValue", "1000K [65535]"}};
    // 0x41 has bit 0 set, so gearFeaturesStatusBit_0 is ticked. 0x22 sets bits 1 and 5, and
    // ColorStatus_1 and ColorStatus_6 read "Yes". 0x02 sets only bit 1 of the colour type byte.
    QTest::newRow("status bytes") << QVariantHash {{"gearFeaturesStatus", 0x41},
                                                   {"colourStatus", 0x22},
                                                   {"colourTypeFeatures", 0x02}}
                                  << QVariantMap {{"gearFeaturesStatusBit_0.checked", true},
                                                  {"ColorStatus_1", "Yes"},
                                                  {"ColorStatus_6", "Yes"},
                                                  {"ColourTypeFeaturesBit_0", "No"},
                                                  {"ColourTypeFeaturesBit_1", "Yes"},
                                                  {"ColourTypeFeaturesBit_2", "No"},
                                                  {"ColourTypeFeaturesBit_5", "No"}};
    // ColourTypeFeaturesBit_2 and ColourTypeFeaturesBit_5 show counts rather than flags. 0x46 is
    // 0100 0110: bits 2 to 4 hold 1 and bits 5 to 7 hold 2.
    QTest::newRow("primaries and channels") << QVariantHash {{"colourTypeFeatures", 0x46}}
                                            << QVariantMap {{"ColourTypeFeaturesBit_0", "No"},
                                                            {"ColourTypeFeaturesBit_1", "Yes"},
                                                            {"ColourTypeFeaturesBit_2", "1"},
                                                            {"ColourTypeFeaturesBit_5", "2"}};
    // 0x62 is 0110 0010: bits 2 to 4 hold 0, which shows "No" rather than "0", and bits 5 to 7
    // hold 3.
    QTest::newRow("three RGBWAF channels")
            << QVariantHash {{"colourTypeFeatures", 0x62}}
            << QVariantMap {{"ColourTypeFeaturesBit_2", "No"}, {"ColourTypeFeaturesBit_5", "3"}};
}

void TestDT8Device::loadShowsStoredValues()
{
    QFETCH(QVariantHash, params);
    QFETCH(QVariantMap, expected);

    verifyLoadShows(m_page, params, expected);
}

// After the page has shown a first unit, loading a second must announce the second unit's own
// limits through valueChanged, warmest first and then coolest. Those limits must not be pulled
// into the bounds the first unit set on the sliders.
void TestDT8Device::loadAnnouncesColourSliderBounds_data()
{
    QTest::addColumn<QVariantHash>("first");
    QTest::addColumn<QVariantHash>("second");
    QTest::addColumn<int>("warmest");
    QTest::addColumn<int>("coolest");

    const QVariantHash wide {{"colourTcPHYCoolest", 153},
                             {"colourTcPHYWarmest", 500},
                             {"colourTcCoolest", 400},
                             {"colourTcWarmest", 450}};
    const QVariantHash narrow {{"colourTcPHYCoolest", 153},
                               {"colourTcPHYWarmest", 500},
                               {"colourTcCoolest", 160},
                               {"colourTcWarmest", 250}};
    // wide's coolest, 400, lies above narrow's warmest, 250, yet narrow's 250 and 160 come through
    // unchanged. The next row checks the reverse order.
    QTest::newRow("second warmest below first coolest") << wide << narrow << 250 << 160;
    QTest::newRow("second coolest above first warmest") << narrow << wide << 450 << 400;
    // An empty second unit announces the defaults: 1000 for the warmest limit and 50 for the
    // coolest.
    QTest::newRow("no limits") << wide << QVariantHash() << 1000 << 50;
    // 65535 in both limits is announced as 1000 for each, the warmest end of the range.
    QTest::newRow("MASK limits stay in the slider's range")
            << wide << QVariantHash {{"colourTcCoolest", 65535}, {"colourTcWarmest", 65535}} << 1000
            << 1000;
}

void TestDT8Device::loadAnnouncesColourSliderBounds()
{
    QFETCH(QVariantHash, first);
    QFETCH(QVariantHash, second);
    QFETCH(int, warmest);
    QFETCH(int, coolest);

    const auto a = unitWith(first);
    bindPage(m_page, a);
    QVERIFY(m_page->updatePage());
    // The spy starts after the first load, so only the second load's signals are counted.
    QSignalSpy spy(m_page, &DevicePage::valueChanged);
    const auto b = unitWith(second);
    bindPage(m_page, b);
    QVERIFY(m_page->updatePage());

    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0), (QVariantList {"colourTcWarmest", warmest}));
    QCOMPARE(spy.at(1), (QVariantList {"colourTcCoolest", coolest}));
    // Neither unit's stored params change. The bounds applied while loading are shown and
    // announced but not written back, so an empty unit stays empty.
    QCOMPARE(a->params(), first);
    QCOMPARE(b->params(), second);
}

// Moving a limit slider stores its mirek, emits valueChanged once, and makes the value the other
// limit slider's bound, which keeps coolest ≤ warmest in mirek.
void TestDT8Device::limitSliderStoresAndBoundsOtherLimit()
{
    const auto data = unitWith({{"colourTcPHYCoolest", 153},
                                {"colourTcPHYWarmest", 500},
                                {"colourTcCoolest", 200},
                                {"colourTcWarmest", 400}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    QSignalSpy spy(m_page, &DevicePage::valueChanged);

    widget<QSlider>("TcWarmestLimitSlider")->setValue(300);
    QCOMPARE(data->value("colourTcWarmest").toInt(), 300);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList {"colourTcWarmest", 300}));
    // Warmest 300 becomes the coolest slider's maximum, so the coolest limit cannot be set warmer
    // than 300 mirek.
    QCOMPARE(widget<QSlider>("TcCoolestLimitSlider")->maximum(), 300);
    QCOMPARE(shownText(m_page, "TcWarmestLimitValue"), QString("3333K [300]"));

    // The warmest limit cannot go past the physical warmest one.
    widget<QSlider>("TcWarmestLimitSlider")->setValue(800);
    // 800 is past the physical warmest limit of 500, so 500 is stored.
    QCOMPARE(data->value("colourTcWarmest").toInt(), 500);

    spy.clear();
    widget<QSlider>("TcCoolestLimitSlider")->setValue(250);
    QCOMPARE(data->value("colourTcCoolest").toInt(), 250);
    QCOMPARE(spy.count(), 1);
    // Coolest 250 in turn becomes the warmest slider's minimum.
    QCOMPARE(widget<QSlider>("TcWarmestLimitSlider")->minimum(), 250);
}

// Typing kelvin into a Value box stores the mirek it converts to, kept within the limits, and
// rewrites the box with what was stored. For example, 2700K is 370 mirek, shown back as 2702K.
void TestDT8Device::typedKelvinShowsWhatIsStored_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("warmest"); // stored before
    QTest::addColumn<int>("kelvin");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");

    // Physical limits 153 and 500, coolest limit 153: its slider stands at its end.
    const QString physicalWarmest = QStringLiteral("TcPHYWarmestLimitValue");
    const QString coolest = QStringLiteral("TcCoolestLimitValue");
    const QString warmest = QStringLiteral("TcWarmestLimitValue");
    QTest::newRow("2700 K") << physicalWarmest << "colourTcPHYWarmest" << 400 << 2700 << 370
                            << "2702K [370]";
    // 10000K is 100 mirek, cooler than the physical coolest limit of 153, so 153 is stored.
    QTest::newRow("above the physical coolest temperature")
            << physicalWarmest << "colourTcPHYWarmest" << 400 << 10000 << 153 << "6535K [153]";
    QTest::newRow("coolest limit at its end, a cooler one typed")
            << coolest << "colourTcCoolest" << 400 << 10000 << 153 << "6535K [153]";
    // 6500K truncates to 153 mirek, the value already stored. The box is still rewritten to show
    // 6535K.
    QTest::newRow("coolest limit at its end, the same mirek typed")
            << coolest << "colourTcCoolest" << 400 << 6500 << 153 << "6535K [153]";
    // 1000K is 1000 mirek, which is kept at the physical warmest limit of 500 and shown as 2000K.
    QTest::newRow("warmest limit beyond the physical one")
            << warmest << "colourTcWarmest" << 400 << 1000 << 500 << "2000K [500]";
    // A MASK limit shows its slider at the end: a value that does not move it is refused.
    QTest::newRow("warmest limit MASK, its slider's end typed")
            << warmest << "colourTcWarmest" << 65535 << 2000 << 65535 << "1000K [65535]";
}

void TestDT8Device::typedKelvinShowsWhatIsStored()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(int, warmest);
    QFETCH(int, kelvin);
    QFETCH(int, stored);
    QFETCH(QString, shown);

    const auto data = unitWith({{"colourTcPHYCoolest", 153},
                                {"colourTcPHYWarmest", 500},
                                {"colourTcCoolest", 153},
                                {"colourTcWarmest", warmest}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    // The QByteArray from toLatin1 lives until the end of this statement, and widget copies it
    // into a QString before then.
    auto *spin = widget<QSpinBox>(box.toLatin1().constData());
    QVERIFY(spin);
    spin->setValue(kelvin);
    // setValue alone does not emit editingFinished, so the test emits it as the box does when the
    // user finishes typing.
    emit spin->editingFinished();
    QCOMPARE(data->value(key).toInt(), stored);
    // text() holds the whole string the box was rewritten with, so this checks both the kelvin and
    // the mirek.
    QCOMPARE(spin->text(), shown);
}

// 0x42 has bits 1 and 6 set. The box toggles bit 0 alone, giving 0x43 and then 0x42 again.
void TestDT8Device::automaticActivationKeepsOtherBits()
{
    const auto data = unitWith({{"gearFeaturesStatus", 0x42}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    auto check = widget<QCheckBox>("gearFeaturesStatusBit_0");
    check->click();
    QCOMPARE(data->value("gearFeaturesStatus").toUInt(), 0x43u);
    check->click();
    QCOMPARE(data->value("gearFeaturesStatus").toUInt(), 0x42u);
}

QTEST_MAIN(TestDT8Device)
#include "tst_dt8device.moc"
