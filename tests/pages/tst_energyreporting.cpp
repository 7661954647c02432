// Tests of the IEC 62386-252 page: measured values with their scales and MASK/TMASK codes,
// and the automatic refresh switch.

#include "helper_pages.h"

#include "data/devicedata.h"
#include "pages/energyreporting.h"

#include <QCheckBox>
#include <QtTest>

namespace {

// All 48 bits set, which the page shows as "MASK". One less shows "TMASK".
constexpr qulonglong Mask48 = 0xFFFFFFFFFFFFull;
// The same two codes for 32-bit values such as the powers.
constexpr qulonglong Mask32 = 0xFFFFFFFFull;

} // namespace

// Each slot gets a new page that is never shown, which refreshEndsWhenPageIsHidden relies on.
class TestEnergyReporting : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_page = new EnergyReporting; }
    void cleanup() { delete m_page; }

    void loadShowsMeasuredValues_data();
    void loadShowsMeasuredValues();
    void loadAppliesEachUnitsRefreshSwitch();
    void switchStoresAndStartsRefresh();
    void refreshEndsWhenPageIsHidden();

private:
    QCheckBox *autoFlush() { return m_page->findChild<QCheckBox *>("autoFlush"); }

    EnergyReporting *m_page = nullptr;
};

void TestEnergyReporting::loadShowsMeasuredValues_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QVariantMap>("expected");

    // A page that has loaded no values shows TMASK for every reading and leaves the refresh switch
    // off.
    QTest::newRow("never loaded") << QVariantHash() << QVariantMap {{"ActiveEnergy", "TMASK"},
                                                                    {"ActivePower", "TMASK"},
                                                                    {"ApparentEnergy", "TMASK"},
                                                                    {"ApparentPower", "TMASK"},
                                                                    {"LoadSideEnergy", "TMASK"},
                                                                    {"LoadSidePower", "TMASK"},
                                                                    {"autoFlush.checked", false}};
    // Mask48 − 2 is the first ordinary value below the two codes. With scale 0 it is printed to
    // six significant digits as 2.81475e+14Wh. The LoadEnergy key is shown in the LoadSideEnergy
    // label.
    QTest::newRow("48-bit codes") << QVariantHash {{"ActiveEnergy", Mask48},
                                                   {"ApparentEnergy", Mask48 - 1},
                                                   {"LoadEnergy", Mask48 - 2},
                                                   {"LoadEnergyScale", 0}}
                                  << QVariantMap {{"ActiveEnergy", "MASK"},
                                                  {"ApparentEnergy", "TMASK"},
                                                  {"LoadSideEnergy", "2.81475e+14Wh"}};
    QTest::newRow("32-bit codes") << QVariantHash {{"ActivePower", Mask32},
                                                   {"ApparentPower", Mask32 - 1}}
                                  << QVariantMap {{"ActivePower", "MASK"},
                                                  {"ApparentPower", "TMASK"}};
    // The low 8 bits of each scale are read as a signed byte and applied as a power of ten. 254 is
    // −2, so 95 gives 0.95W. 259 keeps 3, so 2 gives 2000VAh. 255 is −1, so 1234 gives 123.4VA.
    QTest::newRow("scales") << QVariantHash {{"ActiveEnergy", 1234},  {"ActiveEnergyScale", 0},
                                             {"ActivePower", 95},     {"ActivePowerScale", 254},
                                             {"ApparentEnergy", 2},   {"ApparentEnergyScale", 259},
                                             {"ApparentPower", 1234}, {"ApparentPowerScale", 255},
                                             {"LoadPower", 2000000},  {"LoadPowerScale", 0}}
                            << QVariantMap {{"ActiveEnergy", "1234Wh"},
                                            {"ActivePower", "0.95W"},
                                            {"ApparentEnergy", "2000VAh"},
                                            {"ApparentPower", "123.4VA"},
                                            {"LoadSidePower", "2e+06W"}};
    // Without a scale key, ActiveEnergy uses 10^0 (5Wh) while LoadEnergy uses 10^−2 (0.05Wh).
    QTest::newRow("missing scales")
            << QVariantHash {{"ActiveEnergy", 5}, {"LoadEnergy", 5}}
            << QVariantMap {{"ActiveEnergy", "5Wh"}, {"LoadSideEnergy", "0.05Wh"}};
}

void TestEnergyReporting::loadShowsMeasuredValues()
{
    QFETCH(QVariantHash, params);
    QFETCH(QVariantMap, expected);

    verifyLoadShows(m_page, params, expected);
}

// Each unit's own autoFlush sets the box and the refresh when that unit is loaded. Loading a unit
// without the key neither carries over the previous unit's true nor writes false into it.
void TestEnergyReporting::loadAppliesEachUnitsRefreshSwitch()
{
    const auto on = unitWith({{"autoFlush", true}});
    const auto off = unitWith({});
    bindPage(m_page, on);
    QVERIFY(m_page->updatePage());
    QVERIFY(autoFlush()->isChecked());
    QVERIFY(m_page->isRefreshing());

    bindPage(m_page, off);
    QVERIFY(m_page->updatePage());
    QVERIFY(!autoFlush()->isChecked());
    QVERIFY(!m_page->isRefreshing());
    QVERIFY(!off->contains("autoFlush"));
    QCOMPARE(on->value("autoFlush"), QVariant(true));
}

// Each click writes autoFlush into the unit at once, true and then false, and starts or stops the
// refresh with it.
void TestEnergyReporting::switchStoresAndStartsRefresh()
{
    const auto data = unitWith({});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    autoFlush()->click();
    QCOMPARE(data->value("autoFlush"), QVariant(true));
    QVERIFY(m_page->isRefreshing());
    autoFlush()->click();
    QCOMPARE(data->value("autoFlush"), QVariant(false));
    QVERIFY(!m_page->isRefreshing());
}

void TestEnergyReporting::refreshEndsWhenPageIsHidden()
{
    const auto data = unitWith({{"autoFlush", true}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    QVERIFY(m_page->isRefreshing());
    // Not shown: the next tick ends the refresh. Generous: a busy machine delays the tick.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isRefreshing(), 20000);
    // Nothing waiting in the queue starts it again.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!m_page->isRefreshing());
}

QTEST_MAIN(TestEnergyReporting)
#include "tst_energyreporting.moc"
