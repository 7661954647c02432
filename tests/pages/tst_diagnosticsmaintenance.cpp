// Tests of the IEC 62386-253 page: measured values in their units with MASK/TMASK codes,
// failure rows, and the editable maintenance values with the limits of their fields.

#include "helper_pages.h"

#include "data/devicedata.h"
#include "pages/diagnosticsmaintenance.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QtTest>

// Exercises the diagnostics and maintenance page with Qt Test, with a fresh page for each test.
// Data rows pair stored parameters with expected texts, check states and enabled flags. They cover
// unit conversions and the top codes of 8, 16, 24 and 32 bit fields, which read MASK or TMASK.
// Editing tests either set spin boxes and emit editingFinished, or show the page and type keys
// into a focused box; then they read what was stored and what is shown. The last test watches Qt's
// warnings while the page is first drawn.
class TestDiagnosticsMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_page = new DiagnosticsMaintenance; }
    void cleanup() { delete m_page; }

    void loadShowsStoredValues_data();
    void loadShowsStoredValues();
    void maskedResettableBoxIsEnabledAgainForNextUnit();
    void editStoresFieldValue_data();
    void editStoresFieldValue();
    void leavingResettableBoxUnchangedStoresNothing();
    void editedBoxShowsWhatIsStored_data();
    void editedBoxShowsWhatIsStored();
    void showingOpensNoFileWithoutName();

private:
    DiagnosticsMaintenance *m_page = nullptr;
};

// Each row gives stored values and, per widget name, the expected text; keys ending in .checked or
// .enabled compare that widget property instead.
void TestDiagnosticsMaintenance::loadShowsStoredValues_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QVariantMap>("expected");

    // With no parameters the boxes show zero forms. The temperature reads -60 because stored
    // values sit 60 above °C. Useful life reads 000H because it is kept in thousands of hours, and
    // rated starts read 00 because they are kept in hundreds. Failure counts read MASK.
    QTest::newRow("never loaded") << QVariantHash()
                                  << QVariantMap {{"GearOperatingTime", "0H"},
                                                  {"GearMainsVoltage", "0V"},
                                                  {"GearCurTemperature", "-60"},
                                                  {"LightCurrent", "0mA"},
                                                  {"GearOverallFailureCnt", "MASK"},
                                                  {"GearOverallFailure.checked", false},
                                                  {"LightThermalShutdownCnt", "MASK"},
                                                  {"LightStartResettableCnt", "0"},
                                                  {"LightOntimeResettable", "0.0H"},
                                                  {"LuminaireUsefulLife", "000H"},
                                                  {"LuminaireStartCnt", "00"}};
    // Seconds become hours cut, not rounded, to tenths: 3599 s is 0.9997 h and shows 0.9H, while
    // 360000 s shows 100H.
    QTest::newRow("hours cut down to tenths")
            << QVariantHash {{"gearOperatingTime", 3599}, {"lampOnTime", 360000}}
            << QVariantMap {{"GearOperatingTime", "0.9H"}, {"LightOntime", "100H"}};
    // In a 32-bit field the top value 4294967295 reads MASK and the one below it reads TMASK.
    // 4294967293 s is about 1193046.5 h and shows as 1.19305e+06H. The resettable box stays
    // enabled on TMASK.
    QTest::newRow("32-bit values") << QVariantHash {{"gearOperatingTime", 4294967293u},
                                                    {"lampOnTime", 4294967295u},
                                                    {"lampOnTimeResettable", 4294967294u}}
                                   << QVariantMap {{"GearOperatingTime", "1.19305e+06H"},
                                                   {"LightOntime", "MASK"},
                                                   {"LightOntimeResettable", "TMASK"},
                                                   {"LightOntimeResettable.enabled", true}};
    // The 24-bit counters use 16777215 for MASK and 16777214 for TMASK, so 65535 in the gear start
    // counter is still a plain count.
    QTest::newRow("24-bit values") << QVariantHash {{"gearStartCnt", 65535},
                                                    {"lampStartCnt", 16777215},
                                                    {"lampStartCntResettable", 16777214}}
                                   << QVariantMap {{"GearStartCounter", "65535"},
                                                   {"LightStartCnt", "MASK"},
                                                   {"LightStartResettableCnt", "TMASK"}};
    // Supply voltage is kept in tenths of a volt, so 2305 shows 230.5V; 65535 and 65534 are the
    // 16-bit MASK and TMASK, and 123 rated starts show 12300.
    QTest::newRow("16-bit values") << QVariantHash {{"extSupplyVoltage", 2305},
                                                    {"lampVoltage", 65535},
                                                    {"lampCurrent", 65534},
                                                    {"lampRatedStartCnt", 123}}
                                   << QVariantMap {{"GearMainsVoltage", "230.5V"},
                                                   {"LightVoltage", "MASK"},
                                                   {"LightCurrent", "TMASK"},
                                                   {"LuminaireStartCnt", "12300"}};
    // Power factor is kept in hundredths, temperatures sit 60 above °C (85 shows 25), and useful
    // life is in thousands of hours; in these 8-bit fields 255 reads MASK and 254 reads TMASK.
    QTest::newRow("8-bit values") << QVariantHash {{"powerFactor", 95},
                                                   {"extSupplyFreq", 50},
                                                   {"gearTemperature", 85},
                                                   {"lampTemperature", 254},
                                                   {"outputCurrentPercent", 255},
                                                   {"lampLife", 50},
                                                   {"lampInternalTemperature", 85}}
                                  << QVariantMap {{"GearPowerFactor", "0.95"},
                                                  {"GearMainsFreq", "50Hz"},
                                                  {"GearCurTemperature", "25"},
                                                  {"LightCurrentTemperature", "TMASK"},
                                                  {"GearOutputCurrentPercent", "MASK"},
                                                  {"LuminaireUsefulLife", "50000H"},
                                                  {"LuminaireInternalRefTemperature", "25"}};
    // A power factor of 100 shows 1, with no trailing decimals.
    QTest::newRow("power factor 1")
            << QVariantHash {{"powerFactor", 100}} << QVariantMap {{"GearPowerFactor", "1"}};
    QTest::newRow("resettable on time") << QVariantHash {{"lampOnTimeResettable", 5400}}
                                        << QVariantMap {{"LightOntimeResettable", "1.5H"}};
    QTest::newRow("luminaire codes") << QVariantHash {{"lampLife", 255},
                                                      {"lampInternalTemperature", 254},
                                                      {"lampRatedStartCnt", 65535}}
                                     << QVariantMap {{"LuminaireUsefulLife", "MASK"},
                                                     {"LuminaireInternalRefTemperature", "TMASK"},
                                                     {"LuminaireStartCnt", "MASK"}};
    // Stored 0 is the lowest reference temperature and shows -60.
    QTest::newRow("reference temperature below 0 °C")
            << QVariantHash {{"lampInternalTemperature", 0}}
            << QVariantMap {{"LuminaireInternalRefTemperature", "-60"}};
    // Flags of 1 tick their box. A flag at 255 or 254 makes its count show MASK or TMASK whatever
    // the count holds: over-voltage count 0 shows MASK and lamp thermal derating count 2 shows
    // TMASK. A missing count shows MASK.
    QTest::newRow("failure rows")
            << QVariantHash {{"overallFailureCondition", 1}, {"overallFailureConditionCnt", 3},
                             {"extSupplyUnderVoltage", 0},   {"extSupplyUnderVoltageCnt", 0},
                             {"extSupplyOverVoltage", 255},  {"extSupplyOverVoltageCnt", 0},
                             {"thermalDerating", 1},         {"lampShortCircuit", 0},
                             {"lampShortCircuitCnt", 255},   {"lampOpenCircuit", 0},
                             {"lampOpenCircuitCnt", 254},    {"lampThermalDerating", 254},
                             {"lampThermalDeratingCnt", 2}}
            << QVariantMap {{"GearOverallFailure.checked", true},
                            {"GearOverallFailureCnt", "3"},
                            {"GearExtMainUnderVoltage.checked", false},
                            {"GearExtMainUnderVoltageCnt", "0"},
                            {"GearExtMainOverVoltageCnt", "MASK"},
                            {"GearThermalDeratingCnt", "MASK"},
                            {"LightShortCircuitCnt", "MASK"},
                            {"LightOpenCircuitCnt", "TMASK"},
                            {"LightThermalDeratingCnt", "TMASK"},
                            {"LightThermalDerating.checked", false}};
}

void TestDiagnosticsMaintenance::loadShowsStoredValues()
{
    QFETCH(QVariantHash, params);
    QFETCH(QVariantMap, expected);

    verifyLoadShows(m_page, params, expected);
}

// The same spin box serves each bound unit: a MASK value disables it, and binding a unit with 0
// must enable it again.
void TestDiagnosticsMaintenance::maskedResettableBoxIsEnabledAgainForNextUnit()
{
    const auto masked = unitWith({{"lampStartCntResettable", 16777215}});
    bindPage(m_page, masked);
    QVERIFY(m_page->updatePage());
    auto box = m_page->findChild<QSpinBox *>("LightStartResettableCnt");
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->text(), QString("MASK"));

    const auto zero = unitWith({{"lampStartCntResettable", 0}});
    bindPage(m_page, zero);
    QVERIFY(m_page->updatePage());
    QVERIFY(box->isEnabled());
    QCOMPARE(box->text(), QString("0"));
}

void TestDiagnosticsMaintenance::editStoresFieldValue_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("stored");

    QTest::newRow("useful life") << "LuminaireUsefulLife" << 60.0 << "lampLife" << 60.0;
    QTest::newRow("rated starts") << "LuminaireStartCnt" << 500.0 << "lampRatedStartCnt" << 500.0;
    // The reference temperature stores 60 above the entered value: 25 stores 85, -60 stores 0, 500
    // stops at 253 just below TMASK, and -100, below the range, stores 255 (MASK).
    QTest::newRow("reference temperature")
            << "LuminaireInternalRefTemperature" << 25.0 << "lampInternalTemperature" << 85.0;
    QTest::newRow("reference temperature -60")
            << "LuminaireInternalRefTemperature" << -60.0 << "lampInternalTemperature" << 0.0;
    QTest::newRow("reference temperature highest")
            << "LuminaireInternalRefTemperature" << 500.0 << "lampInternalTemperature" << 253.0;
    QTest::newRow("reference temperature none")
            << "LuminaireInternalRefTemperature" << -100.0 << "lampInternalTemperature" << 255.0;
    QTest::newRow("resettable starts")
            << "LightStartResettableCnt" << 1234.0 << "lampStartCntResettable" << 1234.0;
    // Too large a count stops at 16777213, one below the 24-bit TMASK.
    QTest::newRow("resettable starts beyond the field")
            << "LightStartResettableCnt" << 999999999.0 << "lampStartCntResettable" << 16777213.0;
    // On time is entered in hours and stored in seconds, so 2.5 h stores 9000. Too large a value
    // stops at 1193046.4 h, which is 4294967040 s, under the 32-bit codes.
    QTest::newRow("resettable on time")
            << "LightOntimeResettable" << 2.5 << "lampOnTimeResettable" << 9000.0;
    QTest::newRow("resettable on time beyond the field")
            << "LightOntimeResettable" << 1e20 << "lampOnTimeResettable" << 1193046.4 * 3600;
}

void TestDiagnosticsMaintenance::editStoresFieldValue()
{
    QFETCH(QString, box);
    QFETCH(double, value);
    QFETCH(QString, key);
    QFETCH(double, stored);

    // Starting from stored 100, the reference temperature box shows 40, which differs from every
    // row's target.
    const auto data = unitWith({{"lampInternalTemperature", 100}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    if (auto spin = m_page->findChild<QSpinBox *>(box)) {
        // The value is bounded before the cast because doubles outside the int range cannot be
        // converted to int; 999999999 passes through unchanged.
        spin->setValue(int(qBound(-1e9, value, 1e9)));
        emit spin->editingFinished();
    } else {
        auto doubleSpin = m_page->findChild<QDoubleSpinBox *>(box);
        QVERIFY(doubleSpin);
        doubleSpin->setValue(value);
        emit doubleSpin->editingFinished();
    }
    QCOMPARE(data->value(key).toDouble(), stored);
    // Besides the exact number, nothing written may reach the 32-bit TMASK or MASK.
    QVERIFY(data->value(key).toULongLong() < 0xFFFFFFFEull);
}

// Emitting editingFinished while the boxes still show TMASK must leave the set exactly as given,
// so the untouched codes are not written back as numbers.
void TestDiagnosticsMaintenance::leavingResettableBoxUnchangedStoresNothing()
{
    const QVariantHash params {{"lampStartCntResettable", 16777214},
                               {"lampOnTimeResettable", 4294967294u}};
    const auto data = unitWith(params);
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    emit m_page->findChild<QSpinBox *>("LightStartResettableCnt")->editingFinished();
    emit m_page->findChild<QDoubleSpinBox *>("LightOntimeResettable")->editingFinished();
    QCOMPARE(data->params(), params);
}

void TestDiagnosticsMaintenance::editedBoxShowsWhatIsStored_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("before");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");

    QTestEventList upDown;
    upDown.addKeyClick(Qt::Key_Up);
    upDown.addKeyClick(Qt::Key_Down);
    // Each entry selects all the box text with Ctrl+A, types the entry and confirms with Return,
    // so several entries are stored one after another.
    auto typed = [](std::initializer_list<const char *> entries) {
        QTestEventList keys;
        for (const char *text : entries) {
            keys.addKeyClick(Qt::Key_A, Qt::ControlModifier);
            keys.addKeyClicks(QString::fromLatin1(text));
            keys.addKeyClick(Qt::Key_Return);
        }
        return keys;
    };
    QTestEventList tabOut;
    tabOut.addKeyClick(Qt::Key_Tab);
    QTestEventList returnOnly;
    returnOnly.addKeyClick(Qt::Key_Return);

    // From a code, Up then Down does not land back on the code: useful life and rated starts end
    // stored as 0, while the reference temperature ends at 255, shown as MASK.
    QTest::newRow("useful life from TMASK, up and down")
            << "lampLife" << 254.0 << "LuminaireUsefulLife" << upDown << 0.0 << "000H";
    QTest::newRow("rated starts from MASK, up and down")
            << "lampRatedStartCnt" << 65535.0 << "LuminaireStartCnt" << upDown << 0.0 << "00";
    QTest::newRow("reference temperature from TMASK, up and down")
            << "lampInternalTemperature" << 254.0 << "LuminaireInternalRefTemperature" << upDown
            << 255.0 << "MASK";
    // Return confirms what the box shows, a MASK or TMASK included.
    QTest::newRow("useful life MASK, Return")
            << "lampLife" << 255.0 << "LuminaireUsefulLife" << returnOnly << 255.0 << "MASK";
    QTest::newRow("useful life TMASK, Return")
            << "lampLife" << 254.0 << "LuminaireUsefulLife" << returnOnly << 254.0 << "TMASK";
    QTest::newRow("useful life 0, Return")
            << "lampLife" << 0.0 << "LuminaireUsefulLife" << returnOnly << 0.0 << "000H";
    QTest::newRow("rated starts MASK, Return")
            << "lampRatedStartCnt" << 65535.0 << "LuminaireStartCnt" << returnOnly << 65535.0
            << "MASK";
    QTest::newRow("rated starts TMASK, Return")
            << "lampRatedStartCnt" << 65534.0 << "LuminaireStartCnt" << returnOnly << 65534.0
            << "TMASK";
    QTest::newRow("reference temperature TMASK, Return")
            << "lampInternalTemperature" << 254.0 << "LuminaireInternalRefTemperature"
            << returnOnly << 254.0 << "TMASK";
    // Typing 60 over MASK stores 60, shown as 60000H in thousands of hours.
    QTest::newRow("useful life MASK, 60 typed")
            << "lampLife" << 255.0 << "LuminaireUsefulLife" << typed({"60"}) << 60.0 << "60000H";
    QTest::newRow("resettable starts from TMASK, reset to 0")
            << "lampStartCntResettable" << 16777214.0 << "LightStartResettableCnt" << typed({"0"})
            << 0.0 << "0";
    // Entering 5 and then 0 checks that 0 is still stored once the box has already left TMASK.
    QTest::newRow("resettable starts from TMASK, 5 then 0")
            << "lampStartCntResettable" << 16777214.0 << "LightStartResettableCnt"
            << typed({"5", "0"}) << 0.0 << "0";
    // Tabbing out without typing keeps the TMASK code stored and shown.
    QTest::newRow("resettable starts from TMASK, left untyped")
            << "lampStartCntResettable" << 16777214.0 << "LightStartResettableCnt" << tabOut
            << 16777214.0 << "TMASK";
    QTest::newRow("resettable on time from TMASK, reset to 0")
            << "lampOnTimeResettable" << 4294967294.0 << "LightOntimeResettable" << typed({"0"})
            << 0.0 << "0.0H";
    QTest::newRow("resettable on time from TMASK, 2.5 then 0")
            << "lampOnTimeResettable" << 4294967294.0 << "LightOntimeResettable"
            << typed({"2.5", "0"}) << 0.0 << "0.0H";
    QTest::newRow("resettable on time from TMASK, left untyped")
            << "lampOnTimeResettable" << 4294967294.0 << "LightOntimeResettable" << tabOut
            << 4294967294.0 << "TMASK";
}

void TestDiagnosticsMaintenance::editedBoxShowsWhatIsStored()
{
    QFETCH(QString, key);
    QFETCH(double, before);
    QFETCH(QString, box);
    QFETCH(QTestEventList, keys);
    QFETCH(double, stored);
    QFETCH(QString, shown);

    // The value is stored as an unsigned integer, so a 32-bit code such as 4294967294 keeps its
    // exact value.
    const auto data = unitWith({{key, qulonglong(before)}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    // The page is shown and made active so that the key clicks reach the focused spin box.
    m_page->show();
    QApplication::setActiveWindow(m_page);
    QVERIFY(QTest::qWaitForWindowActive(m_page));
    auto spin = m_page->findChild<QAbstractSpinBox *>(box);
    spin->setFocus(Qt::MouseFocusReason);
    QVERIFY(spin->hasFocus());

    keys.simulate(spin);
    QCOMPARE(data->value(key).toDouble(), stored);
    QCOMPARE(spin->text(), shown);
}

namespace {

// What Qt's file access says when asked to open an empty path.
const char NoFileName[] = "No file name specified";

// Messages containing the empty-path phrase, gathered while the handler is installed.
QStringList s_emptyPathWarnings;
QtMessageHandler s_previousHandler = nullptr;

// Keeps matching messages and passes every message on to the handler that was installed before.
void keepEmptyPathWarning(QtMsgType type, const QMessageLogContext &context,
                          const QString &message)
{
    if (message.contains(QLatin1String(NoFileName)))
        s_emptyPathWarnings << message;
    s_previousHandler(type, context, message);
}

} // namespace

void TestDiagnosticsMaintenance::showingOpensNoFileWithoutName()
{
    // The failure boxes show no picture while unticked; asking for that by an empty file
    // name made Qt try to open it, once for each box, the first time the page was drawn.
    s_emptyPathWarnings.clear();
    // The handler is put back before the checks, because a failing QVERIFY returns from the test
    // at once and would otherwise leave it installed.
    s_previousHandler = qInstallMessageHandler(keepEmptyPathWarning);
    m_page->show();
    const bool exposed = QTest::qWaitForWindowExposed(m_page);
    // grab renders the whole page, so every failure box is drawn at least once while warnings are
    // being watched.
    m_page->grab();
    qInstallMessageHandler(s_previousHandler);

    QVERIFY(exposed);
    // A single empty-path warning is enough to fail the test.
    QCOMPARE(s_emptyPathWarnings.size(), 0);
}

QTEST_MAIN(TestDiagnosticsMaintenance)
#include "tst_diagnosticsmaintenance.moc"
