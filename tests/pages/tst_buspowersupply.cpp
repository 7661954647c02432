// Tests of the IEC 62386-250 page: supply currents with their MASK range and the status
// switch.

#include "helper_pages.h"

#include "data/devicedata.h"
#include "pages/buspowersupply.h"

#include <QCheckBox>
#include <QtTest>

// Checks the bus power supply page with Qt Test, building a new page before each test and deleting
// it after. The load rows pair stored parameters with the texts and check state the page should
// show. Currents under 50 mA read MASK, and 50 and 250 mA read as milliamps. Above 250 the minimum
// of 255 still reads 255mA, while a maximum of 251 reads MASK. The status test binds an empty unit
// and checks that clicking the switch stores nothing until the page has been updated, and that
// after that each click stores the switch's new state.
class TestBusPowerSupply : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_page = new BusPowerSupply; }
    void cleanup() { delete m_page; }

    void loadShowsStoredValues_data();
    void loadShowsStoredValues();
    void statusSwitchStoresOnceLoaded();

private:
    BusPowerSupply *m_page = nullptr;
};

void TestBusPowerSupply::loadShowsStoredValues_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QVariantMap>("expected");

    // A status never read is not known, which is not the same as off.
    QTest::newRow("no part-250 keys")
            << QVariantHash()
            << QVariantMap {{"BUSPowerStatus.checkState", int(Qt::PartiallyChecked)},
                            {"MinCurrent", "MASK"},
                            {"MaxCurrent", "MASK"}};
    // The expected map names only the switch, so this row checks just that a stored false shows
    // Unchecked rather than the partial, not-known state.
    QTest::newRow("supply off") << QVariantHash {{"BusPowerStatus", false}}
                                << QVariantMap {{"BUSPowerStatus.checkState", int(Qt::Unchecked)}};
    QTest::newRow("below 50 mA") << QVariantHash {{"BusPowerMinCurrent", 49},
                                                  {"BusPowerMaxCurrent", 49}}
                                 << QVariantMap {{"MinCurrent", "MASK"}, {"MaxCurrent", "MASK"}};
    QTest::newRow("50 and 250 mA") << QVariantHash {{"BusPowerMinCurrent", 50},
                                                    {"BusPowerMaxCurrent", 250},
                                                    {"BusPowerStatus", true}}
                                   << QVariantMap {{"MinCurrent", "50mA"},
                                                   {"MaxCurrent", "250mA"},
                                                   {"BUSPowerStatus.checkState",
                                                    int(Qt::Checked)}};
    QTest::newRow("above 250 mA") << QVariantHash {{"BusPowerMinCurrent", 255},
                                                   {"BusPowerMaxCurrent", 251}}
                                  << QVariantMap {{"MinCurrent", "255mA"}, {"MaxCurrent", "MASK"}};
}

void TestBusPowerSupply::loadShowsStoredValues()
{
    QFETCH(QVariantHash, params);
    QFETCH(QVariantMap, expected);

    verifyLoadShows(m_page, params, expected);
}

void TestBusPowerSupply::statusSwitchStoresOnceLoaded()
{
    // With no parameters and no update yet, a click must leave the status key absent from the set.
    const auto data = unitWith({});
    bindPage(m_page, data);
    auto box = m_page->findChild<QCheckBox *>("BUSPowerStatus");
    box->click();
    QVERIFY(!data->contains("BusPowerStatus"));

    // From Unchecked the next click goes to Checked, so the later clicks alternate between storing
    // true and false.
    box->setChecked(false);
    for (int i = 0; i < 10; ++i)
        QVERIFY(m_page->updatePage());
    box->click();
    QCOMPARE(data->value("BusPowerStatus"), QVariant(true));
    box->click();
    QCOMPARE(data->value("BusPowerStatus"), QVariant(false));
    // Once set, the status never goes back to not known.
    box->click();
    QCOMPARE(box->checkState(), Qt::Checked);
    QCOMPARE(data->value("BusPowerStatus"), QVariant(true));
}

QTEST_MAIN(TestBusPowerSupply)
#include "tst_buspowersupply.moc"
