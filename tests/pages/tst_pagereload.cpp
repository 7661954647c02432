// Showing a unit on a page never changes what is stored for it: not on the first show, not
// after another unit was shown on the same page, and not for the codes (MASK, out of range)
// the page shows differently from how they are stored.

#include "helper_pages.h"

#include "data/devicedata.h"
#include "data/virtual102data.h"
#include "pages/basicdevicepage.h"
#include "pages/buspowersupply.h"
#include "pages/diagnosticsmaintenance.h"
#include "pages/dt6device.h"
#include "pages/dt7device.h"
#include "pages/dt8device.h"
#include "pages/energyreporting.h"
#include "pages/lampinfomation.h"

#include <QtTest>

#include <functional>

using PageFactory = std::function<DevicePage *()>;
// Registers the factory type so it can be a QTest data column; QFETCH needs it to be a known
// metatype.
Q_DECLARE_METATYPE(PageFactory)

namespace {

// Returns the params of a Virtual102Data made with 0, so rows can show a unit holding that data's
// defaults.
QVariantHash groupDefaults()
{
    return Virtual102Data(0).params();
}

} // namespace

class TestPageReload : public QObject
{
    Q_OBJECT

private slots:
    void reloadStoresNothing_data();
    void reloadStoresNothing();
};

// Each row gives a factory for the page and the params of two units. The two units differ, so
// showing one after the other leaves widget state that could be written over the unit shown next.
void TestPageReload::reloadStoresNothing_data()
{
    QTest::addColumn<PageFactory>("makePage");
    QTest::addColumn<QVariantHash>("first");
    QTest::addColumn<QVariantHash>("second");

    const PageFactory basic = [] {
        return new BasicDevicePage;
    };
    // The limits are out of order (physical minimum 100 above minimum 50 above maximum 40) and two
    // levels are 255. None of these may be stored back in a corrected form, and neither may the
    // scene level or the colour value.
    QTest::newRow("basic, MASK levels and out-of-range limits")
            << basic << QVariantHash {{"minPHYLevel", 100},
                                      {"minLevel", 50},
                                      {"maxLevel", 40},
                                      {"systemFailureLevel", 255},
                                      {"poweronLevel", 255},
                                      {"fadeTime&Rate", 0x00},
                                      {"extendFadeTime", 0x7F},
                                      {"deviceTypes", QVariantList {8}},
                                      {"scene.0.level", 40},
                                      {"scene.1.colorValue", QVariantList {32, 300}}}
            << QVariantHash {{"minLevel", 170},           {"maxLevel", 254},
                             {"systemFailureLevel", 200}, {"poweronLevel", 180},
                             {"fadeTime&Rate", 0x35},     {"extendFadeTime", 0x12},
                             {"scene.0.level", 200},      {"dimmingCurve", 1}};
    // A group-default unit is followed by an empty one, so showing the empty unit must not add any
    // key to it.
    QTest::newRow("basic, group defaults") << basic << groupDefaults() << QVariantHash();
    QTest::newRow("DT6") << PageFactory([] {
        return new DT6Device;
    }) << QVariantHash {{"minFastFadeTime", 20}, {"fastFadeTime", 3}, {"dimmingCurve", 7}}
                         << QVariantHash {{"fastFadeTime", 0}, {"dimmingCurve", 0}};
    QTest::newRow("DT7") << PageFactory([] { return new DT7Device; }) << QVariantHash {{"x", 1}}
                         << QVariantHash();
    // The first unit has its physical coolest above its warmest and 65535 as its coolest; the
    // second holds them in the usual order.
    QTest::newRow("DT8, limits in reverse and MASK") << PageFactory([] { return new DT8Device; })
                                                     << QVariantHash {{"colourTcPHYCoolest", 400},
                                                                      {"colourTcPHYWarmest", 100},
                                                                      {"colourTcCoolest", 65535},
                                                                      {"colourTcWarmest", 20},
                                                                      {"gearFeaturesStatus", 0x1FF}}
                                                     << QVariantHash {{"colourTcPHYCoolest", 153},
                                                                      {"colourTcPHYWarmest", 370},
                                                                      {"colourTcCoolest", 153},
                                                                      {"colourTcWarmest", 370}};
    // Group defaults come first here, then real values for the same fields. The next row swaps the
    // two, so the change is checked in both directions.
    QTest::newRow("luminaire, MASK codes")
            << PageFactory([] { return new LampInfomation; }) << groupDefaults()
            << QVariantHash {{"LampManufactureYY", 21},    {"LampManufactureWW", 7},
                             {"MinNomialAC", 220},         {"CCT", 0xFFFE},
                             {"LightDistributionType", 0}, {"CRI", 90}};
    QTest::newRow("luminaire, values after codes") << PageFactory([] { return new LampInfomation; })
                                                   << QVariantHash {{"LampManufactureYY", 21},
                                                                    {"LampManufactureWW", 7},
                                                                    {"MinNomialAC", 220},
                                                                    {"CCT", 3000},
                                                                    {"LightDistributionType", 2}}
                                                   << groupDefaults();
    QTest::newRow("bus power") << PageFactory([] { return new BusPowerSupply; })
                               << QVariantHash {{"BusPowerStatus", true}}
                               << QVariantHash {{"BusPowerMinCurrent", 60}};
    QTest::newRow("energy") << PageFactory([] { return new EnergyReporting; })
                            << QVariantHash {{"autoFlush", true}} << QVariantHash();
    // Each diagnostics value sits at or near the top of its width (8, 16, 24 and 32 bits), where
    // the boxes cannot show it.
    QTest::newRow("diagnostics, codes the boxes cannot show")
            << PageFactory([] { return new DiagnosticsMaintenance; })
            << QVariantHash {{"lampLife", 255},
                             {"lampInternalTemperature", 254},
                             {"lampRatedStartCnt", 65535},
                             {"lampStartCntResettable", 16777214},
                             {"lampOnTimeResettable", 4294967295u}}
            << QVariantHash {{"lampLife", 40},
                             {"lampInternalTemperature", 20},
                             {"lampRatedStartCnt", 100},
                             {"lampStartCntResettable", 5},
                             {"lampOnTimeResettable", 7200}};
}

// Shows a, b, a, b on one page, so each unit is shown both fresh and after the other; any write
// while loading would change a's or b's params. Comparing whole hashes catches added keys as well
// as changed values. updatePage's result is not checked, since only the stored params matter here.
void TestPageReload::reloadStoresNothing()
{
    QFETCH(PageFactory, makePage);
    QFETCH(QVariantHash, first);
    QFETCH(QVariantHash, second);

    // The scoped pointer deletes the page when the row ends, including when a failed comparison
    // returns early.
    QScopedPointer<DevicePage> page(makePage());
    const auto a = unitWith(first);
    const auto b = unitWith(second);
    for (const auto &data : {a, b, a, b}) {
        bindPage(page.data(), data);
        page->updatePage();
    }
    QCOMPARE(a->params(), first);
    QCOMPARE(b->params(), second);
}

QTEST_MAIN(TestPageReload)
#include "tst_pagereload.moc"
