// A colour chosen on the basic page as it reaches a simulated colour unit: the colour dialog
// run from the page's colour buttons, what the page stores from it, and the frames its write
// buttons then send and the unit keeps.

#include "helper_pages.h"
#include "modalwait.h"

#include "data/devicedata.h"
#include "pages/basicdevicepage.h"
#include "sim/buspresets.h"
#include "simmasterfixture.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Short address of the simulated colour-temperature unit; load() aims the page at it and unit()
// looks it up.
constexpr quint8 ColourUnit = 5;
// All 32 bits set, the value the data rows give for a colour-temperature limit that could not be
// read.
constexpr quint32 FailedLimit = 0xFFFFFFFFu;
// Index in the dialog's ColourSettingWidget stack of the colour temperature page; a colour type
// the dialog does not edit shows index 1 instead.
constexpr int ColourTemperaturePage = 0;

// Where the unit keeps the colour a write button stores.
enum class Slot { Scene3, SystemFailure, PowerOn };

// Scene3 falls out of the switch to the trailing return, so every Slot yields a reference; callers
// write through it, as colourThePageCannotSendIsKept does before loading.
sim::GearColour &colourIn(sim::ControlGear::Variables &v, Slot slot)
{
    switch (slot) {
    case Slot::SystemFailure:
        return v.systemFailureColour;
    case Slot::PowerOn:
        return v.powerOnColour;
    case Slot::Scene3:
        break;
    }
    return v.sceneColours[3];
}

// Same mapping as colourIn, for the stored level instead of the colour.
int levelIn(const sim::ControlGear::Variables &v, Slot slot)
{
    switch (slot) {
    case Slot::SystemFailure:
        return v.systemFailureLevel;
    case Slot::PowerOn:
        return v.powerOnLevel;
    case Slot::Scene3:
        break;
    }
    return v.sceneLevels[3];
}

// Type 0x10 is 16, the first element of the page's stored xy colour lists, so a stored {16, x, y}
// and this value describe the same colour.
sim::GearColour xyColour(quint16 x, quint16 y)
{
    sim::GearColour c;
    c.type = 0x10;
    c.x = x;
    c.y = y;
    return c;
}

// Type 0x80 is 128, matching the page's stored {128, r, g, b}; the three channels the page does
// not store are filled with 0xFF.
sim::GearColour rgbwafColour(quint8 red, quint8 green, quint8 blue)
{
    sim::GearColour c;
    c.type = 0x80;
    c.rgbwaf = {{red, green, blue, 0xFF, 0xFF, 0xFF}};
    return c;
}

// What the colour dialog showed while it was open.
struct Shown
{
    // Stays -1 when the handler is passed no Shown, which also tells the test the dialog never
    // reported a page.
    int page = -1;
    int minimum = 0;
    int maximum = 0;
    int slider = 0;
};

// Ticks colour control on when asked, moves the slider to the given share of its range
// towards warm (negative: leaves it), notes what the dialog shows and presses OK.
void chooseAndAccept(QDialog *dialog, Shown *shown, bool colourOn = false, double warmer = -1)
{
    auto state = dialog->findChild<QGroupBox *>(QStringLiteral("ColourState"));
    auto slider = dialog->findChild<QSlider *>(QStringLiteral("ColorTempSlider"));
    if (colourOn)
        state->setChecked(true);
    if (warmer >= 0) {
        // Pressing the slider around the move makes the change arrive as a drag followed by a
        // release, as a user's would.
        slider->setSliderDown(true);
        // With the dialog's full range 85..1000 and warmer 0.75 this gives 85 + int(915 * 0.75) =
        // 85 + int(686.25) = 771.
        slider->setSliderPosition(slider->minimum()
                                  + int((slider->maximum() - slider->minimum()) * warmer));
        slider->setSliderDown(false);
    }
    // Read after any slider move, so slider holds the value that OK then submits.
    if (shown) {
        shown->page = dialog->findChild<QStackedWidget *>(QStringLiteral("ColourSettingWidget"))
                              ->currentIndex();
        shown->minimum = slider->minimum();
        shown->maximum = slider->maximum();
        shown->slider = slider->value();
    }
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
}

} // namespace

Q_DECLARE_METATYPE(Slot)
Q_DECLARE_METATYPE(sim::GearColour)

class TestBasicDevicePageColourWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void unreadTcLimitGivesDialogsFullRange_data();
    void unreadTcLimitGivesDialogsFullRange();
    void colourRunStartsFromItsOwnInput();
    void colourThePageCannotSendIsKept_data();
    void colourThePageCannotSendIsKept();

private:
    // Loads a colour unit holding params into the page, aimed at the simulated unit.
    QSharedPointer<DeviceData> load(BasicDevicePage *page, QVariantHash params);
    QList<quint32> sentFrames() const;
    // Looks the unit up by short address on each call rather than keeping a pointer.
    sim::ControlGear *unit() { return m_fixture->bus().gearAtShortAddress(ColourUnit); }

    std::unique_ptr<SimMasterFixture> m_fixture;
};

void TestBasicDevicePageColourWrites::initTestCase()
{
    // One colour-temperature unit serves the whole test case; the fixture takes the bus and must
    // connect before any test can write.
    auto bus = std::make_unique<sim::SimBus>();
    sim::BusPresets::addColourTemperatureUnit(*bus, ColourUnit);
    m_fixture = std::make_unique<SimMasterFixture>(std::move(bus));
    QVERIFY(m_fixture->connect());
}

void TestBasicDevicePageColourWrites::cleanupTestCase()
{
    m_fixture.reset();
}

void TestBasicDevicePageColourWrites::init()
{
    // Resets every scene, failure and power-on setting the tests write: scene levels 0xFF, failure
    // and power-on levels 254, default colours; the log is then cleared so each test sees only its
    // own traffic.
    unit()->editVariables([](sim::ControlGear::Variables &v) {
        v.sceneLevels.fill(0xFF);
        v.sceneColours.fill(sim::GearColour());
        v.systemFailureLevel = 254;
        v.systemFailureColour = sim::GearColour();
        v.powerOnLevel = 254;
        v.powerOnColour = sim::GearColour();
    });
    m_fixture->bus().clearLog();
}

QSharedPointer<DeviceData> TestBasicDevicePageColourWrites::load(BasicDevicePage *page,
                                                                 QVariantHash params)
{
    // Every page loaded here is told the unit has device type 8, whatever params holds.
    params.insert(QStringLiteral("deviceTypes"), QVariantList {8});
    const auto data = unitWith(params);
    bindPage(page, data, m_fixture->master);
    // An empty pointer tells the caller the page refused the data; each caller checks it with
    // QVERIFY.
    if (!page->updatePage())
        return {};
    // Way 0 with ColourUnit aims the write buttons at that single short address.
    page->setAddressing(0, ColourUnit);
    return data;
}

QList<quint32> TestBasicDevicePageColourWrites::sentFrames() const
{
    QList<quint32> sent;
    // Keeps only the frame of each logged entry, in the order sent.
    for (const sim::SimBus::LogEntry &entry : m_fixture->bus().log())
        sent.append(entry.frame);
    return sent;
}

void TestBasicDevicePageColourWrites::unreadTcLimitGivesDialogsFullRange_data()
{
    QTest::addColumn<QString>("colourButton");
    QTest::addColumn<QString>("writeButton");
    QTest::addColumn<QString>("colourKey");
    QTest::addColumn<QString>("levelKey");
    QTest::addColumn<QVariant>("coolest");
    QTest::addColumn<QVariant>("warmest");
    QTest::addColumn<Slot>("slot");
    QTest::addColumn<quint32>("store");

    // Each row loads a colour of 250 mirek and a level of 229; store is the frame expected twice
    // at the end, and it differs by slot.
    QTest::newRow("scene, warmest limit failed to read")
            << "Scene_3_Color"
            << "Scene_3_write"
            << "scene.3.colorValue"
            << "scene.3.level" << QVariant(153) << QVariant(FailedLimit) << Slot::Scene3
            << quint32(0x0B43);
    QTest::newRow("failure level, coolest limit failed to read")
            << "FailureColorSetting"
            << "FailureLevelWrite"
            << "systemFailureColourValue"
            << "systemFailureLevel" << QVariant(FailedLimit) << QVariant(370) << Slot::SystemFailure
            << quint32(0x0B2C);
    QTest::newRow("power-on level, both limits failed to read")
            << "PoweronColorSetting"
            << "PoweronLevelWrite"
            << "poweronColourValue"
            << "poweronLevel" << QVariant(FailedLimit) << QVariant(FailedLimit) << Slot::PowerOn
            << quint32(0x0B2D);
    // 0x100000172 has 370 in its low 32 bits, so cutting it to 32 bits would give a warmest end of
    // 370 instead of the expected 1000.
    QTest::newRow("scene, warmest limit beyond 32 bits")
            << "Scene_3_Color"
            << "Scene_3_write"
            << "scene.3.colorValue"
            << "scene.3.level" << QVariant(153) << QVariant(Q_UINT64_C(0x100000172)) << Slot::Scene3
            << quint32(0x0B43);
}

void TestBasicDevicePageColourWrites::unreadTcLimitGivesDialogsFullRange()
{
    QFETCH(QString, colourButton);
    QFETCH(QString, writeButton);
    QFETCH(QString, colourKey);
    QFETCH(QString, levelKey);
    QFETCH(QVariant, coolest);
    QFETCH(QVariant, warmest);
    QFETCH(Slot, slot);
    QFETCH(quint32, store);

    BasicDevicePage page;
    const auto data = load(&page,
                           {{"colourTcCoolest", coolest},
                            {"colourTcWarmest", warmest},
                            {colourKey, QVariantList {32, 250}},
                            {levelKey, 229}});
    QVERIFY(data);

    // The dialog's own full range, 85..1000 mirek: three quarters towards warm is 771.
    Shown shown;
    whenModalShown(&page, [&](QDialog *dialog) { chooseAndAccept(dialog, &shown, false, 0.75); });
    page.findChild<QPushButton *>(colourButton)->click();
    QCOMPARE(shown.minimum, 85);
    QCOMPARE(shown.maximum, 1000);
    // The 250 first loaded is replaced by the slider's 771.
    QCOMPARE(data->value(colourKey).toList(), (QVariantList {32, 771}));

    // Clearing here leaves only the write button's frames in the log.
    m_fixture->bus().clearLog();
    page.findChild<QPushButton *>(writeButton)->click();
    // 771 is 0x0303, so its low byte goes out in 0xA303 and its high byte in 0xC303; 0xC108 ends
    // in the device type 8 and 0xA3E5 in the level 229 (0xE5).
    QCOMPARE(sentFrames(), (QList<quint32> {0xA303, 0xC303, 0xC108, 0x0BE7, 0xA3E5, store, store}));
    sim::ControlGear::Variables v = unit()->variables();
    QCOMPARE(colourIn(v, slot), sim::GearColour::colourTemperature(771));
    QCOMPARE(levelIn(v, slot), 229);
}

void TestBasicDevicePageColourWrites::colourRunStartsFromItsOwnInput()
{
    BasicDevicePage page;

    // A colour temperature on one unit, then a colour the dialog does not edit on another:
    // the dialog's last run ends on its unsupported-type page.
    const auto first = load(&page,
                            {{"colourTcCoolest", 153},
                             {"colourTcWarmest", 370},
                             {"poweronColourValue", QVariantList {32, 370}}});
    QVERIFY(first);
    // Accepting without any change must keep the stored {32, 370}, checked next.
    whenModalShown(&page, [](QDialog *dialog) { chooseAndAccept(dialog, nullptr); });
    page.findChild<QPushButton *>("PoweronColorSetting")->click();
    QCOMPARE(first->value("poweronColourValue").toList(), (QVariantList {32, 370}));
    const auto second = load(
            &page, {{"scene.4.level", 229}, {"scene.4.colorValue", QVariantList {16, 1, 2}}});
    QVERIFY(second);
    Shown unsupported;
    whenModalShown(&page, [&](QDialog *dialog) { chooseAndAccept(dialog, &unsupported); });
    page.findChild<QPushButton *>("Scene_4_Color")->click();
    // Index 1 shows this run ended away from ColourTemperaturePage, so the third run has to switch
    // back to that page by itself.
    QCOMPARE(unsupported.page, 1);

    // A scene without colour, colour control switched on: the colour temperature page shows
    // the dialog's own range from its coolest end, and that is what is stored and sent.
    const auto data
            = load(&page, {{"scene.3.level", 229}, {"scene.3.colorValue", QVariantList {255}}});
    QVERIFY(data);
    Shown shown;
    whenModalShown(&page, [&](QDialog *dialog) { chooseAndAccept(dialog, &shown, true); });
    page.findChild<QPushButton *>("Scene_3_Color")->click();
    QCOMPARE(shown.page, ColourTemperaturePage);
    QCOMPARE(shown.minimum, 85);
    QCOMPARE(shown.maximum, 1000);
    // The slider starts at 85, the coolest end of the full range, not at the 370 left by the first
    // run.
    QCOMPARE(shown.slider, 85);
    QCOMPARE(data->value("scene.3.colorValue").toList(), (QVariantList {32, 85}));

    m_fixture->bus().clearLog();
    page.findChild<QPushButton *>("Scene_3_write")->click();
    QCOMPARE(sentFrames(),
             (QList<quint32> {0xA355, 0xC300, 0xC108, 0x0BE7, 0xA3E5, 0x0B43, 0x0B43}));
    QCOMPARE(unit()->variables().sceneColours[3], sim::GearColour::colourTemperature(85));
}

void TestBasicDevicePageColourWrites::colourThePageCannotSendIsKept_data()
{
    QTest::addColumn<QString>("colourKey");
    QTest::addColumn<QString>("levelKey");
    QTest::addColumn<QVariantList>("stored");
    QTest::addColumn<sim::GearColour>("unitColour");
    QTest::addColumn<QString>("writeButton");
    QTest::addColumn<Slot>("slot");
    QTest::addColumn<quint32>("store");

    // Each row presets the unit's slot to unitColour, so an unchanged slot after the write shows
    // no colour reached the unit.
    QTest::newRow("scene with an xy colour")
            << "scene.3.colorValue"
            << "scene.3.level" << QVariantList {16, 100, 200} << xyColour(100, 200)
            << "Scene_3_write" << Slot::Scene3 << quint32(0x0B43);
    QTest::newRow("scene with an RGBWAF colour")
            << "scene.3.colorValue"
            << "scene.3.level" << QVariantList {128, 10, 20, 30} << rgbwafColour(10, 20, 30)
            << "Scene_3_write" << Slot::Scene3 << quint32(0x0B43);
    QTest::newRow("failure level with an xy colour")
            << "systemFailureColourValue"
            << "systemFailureLevel" << QVariantList {16, 100, 200} << xyColour(100, 200)
            << "FailureLevelWrite" << Slot::SystemFailure << quint32(0x0B2C);
    QTest::newRow("power-on level with an RGBWAF colour")
            << "poweronColourValue"
            << "poweronLevel" << QVariantList {128, 10, 20, 30} << rgbwafColour(10, 20, 30)
            << "PoweronLevelWrite" << Slot::PowerOn << quint32(0x0B2D);
    // A colour temperature no unit can hold (as an earlier version could store it) is not
    // cut to 16 bits: 1610612772 would go out as 36 mirek.
    QTest::newRow("scene with a colour temperature beyond 16 bits")
            << "scene.3.colorValue"
            << "scene.3.level" << QVariantList {32, 1610612772u}
            << sim::GearColour::colourTemperature(370) << "Scene_3_write" << Slot::Scene3
            << quint32(0x0B43);
}

void TestBasicDevicePageColourWrites::colourThePageCannotSendIsKept()
{
    QFETCH(QString, colourKey);
    QFETCH(QString, levelKey);
    QFETCH(QVariantList, stored);
    QFETCH(sim::GearColour, unitColour);
    QFETCH(QString, writeButton);
    QFETCH(Slot, slot);
    QFETCH(quint32, store);

    // Setting the expected colour before loading means only a colour frame from the write could
    // make the later comparison fail.
    unit()->editVariables([&](sim::ControlGear::Variables &v) { colourIn(v, slot) = unitColour; });
    BasicDevicePage page;
    const auto data = load(&page, {{colourKey, stored}, {levelKey, 229}});
    QVERIFY(data);
    m_fixture->bus().clearLog();

    page.findChild<QPushButton *>(writeButton)->click();

    // Only the level 229 (0xA3E5) and the slot's store frame twice go out: no colour bytes and no
    // device-type frame.
    QCOMPARE(sentFrames(), (QList<quint32> {0xA3E5, store, store}));
    sim::ControlGear::Variables v = unit()->variables();
    QCOMPARE(colourIn(v, slot), unitColour);
    QCOMPARE(levelIn(v, slot), 229);
}

QTEST_MAIN(TestBasicDevicePageColourWrites)
#include "tst_basicdevicepage_colourwrites.moc"
