// Direct dimming from the device page on a simulated installation: the frames each control
// sends to the selected device in either colour mode, the typed values, the limits of the
// device's parameter set, a colour only for a unit that takes colour, and a transport failure
// in the middle of a sequence.

#include "helper_consolewindow.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "sim/simbus.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

namespace {

// The tunable-white unit of the demo bus, which the tests select, and the LED unit beside it.
const int DeviceAddress = 1;
const int LedAddress = 0;
// First item of the CurColourValue list given to the tunable-white unit, with the mirek value
// second; only ever used in that pair.
const int ColourTemperatureType = 0x20;
// The colour limits that init() puts on the device. The typed-Kelvin rows show them as 6535 K and
// 2702 K: 1e6/153 ≈ 6535.9 and 1e6/370 ≈ 2702.7, with the Kelvin cut to a whole number.
const int CoolestMirek = 153;
const int WarmestMirek = 370;

using Frames = QList<quint32>;


// The percentage as the two-decimal field holds it.
double shownPercent(int level, int curve)
{
    // Rounds through text to two decimals, so the result equals the spin box's own value exactly
    // and QCOMPARE on doubles does not fail on tiny differences.
    return QString::number(DALI_Instruction::arcToPercent(level, curve), 'f', 2).toDouble();
}

// Holds the slider down while moving it, then lets go, so sliderReleased is emitted. A plain
// setValue sends nothing, as displaysKeepWithinTheDeviceLimits checks at its end.
void release(QSlider *slider, int value)
{
    slider->setSliderDown(true);
    slider->setValue(value);
    slider->setSliderDown(false);
}

// Types the text over what the box shows and presses Return, as a user does.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    // Ctrl+A first selects the whole field, so the typed digits replace the shown value and suffix
    // instead of being inserted into them.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// A mouse click on the widget, which takes the keyboard as a user's click does.
void clickOn(QWidget *widget, const QPoint &at = QPoint())
{
    // A null point means the centre of the widget.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      at.isNull() ? widget->rect().center() : at);
}

} // namespace

// Each test drives the shared console window, whose selected node is the tunable-white unit. Tests
// that select another node or change the unit's state put them back before returning, because the
// next test starts from them.
class tst_MainWindowDimming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void controlsSendTheirFrames_data();
    void controlsSendTheirFrames();
    void displaysKeepWithinTheDeviceLimits();
    void modeButtonNamesItsMode();
    void transportFailureDropsTheRest();
    void controlsFollowTheSelectedNode_data();
    void controlsFollowTheSelectedNode();
    void autoModeSendsColourOnlyToAColourUnit_data();
    void autoModeSendsColourOnlyToAColourUnit();
    void typedKelvinShowsWhatIsSent_data();
    void typedKelvinShowsWhatIsSent();
    void boxSendsOnlyWhatWasTyped_data();
    void boxSendsOnlyWhatWasTyped();

private:
    // Searches only the devices folder, row by row. It returns null when no node holds device data
    // with that address.
    NodeItem *deviceNode(int address) const;
    // A failing QVERIFY here returns only from this helper. The calling test is still marked
    // failed, but it goes on running its remaining lines.
    void select(int address);

    // Created once in initTestCase and shared by every test.
    std::unique_ptr<ConsoleWindow> m_console;
    // The tunable-white unit's data; tests change its limits and colour through it.
    QSharedPointer<DeviceData> m_device;
    QSharedPointer<DeviceData> m_led;
};

NodeItem *tst_MainWindowDimming::deviceNode(int address) const
{
    NodeItem *folder = m_console->treeModel()->devicesFolder();
    for (int row = 0; row < folder->childCount(); ++row) {
        NodeItem *node = folder->child(row);
        // A node whose data has already gone converts to null and is skipped.
        const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
        if (data && data->address() == address)
            return node;
    }
    return nullptr;
}

void tst_MainWindowDimming::select(int address)
{
    NodeItem *node = deviceNode(address);
    QVERIFY(node);
    m_console->tree()->setCurrentIndex(m_console->indexOf(node));
}

// The order matters: link up, open the device page, stop auto loading, create both units, give
// them types, rebuild the tree, and only then select the unit. A unit has no tree node until its
// types are set and updateDevices runs.
void tst_MainWindowDimming::initTestCase()
{
    m_console = std::make_unique<ConsoleWindow>();
    QVERIFY(m_console->waitForLink());
    m_console->click("ToolBar_device");
    // The page shows what the tests put in the parameter sets, not what a read brings.
    m_console->widget<QAbstractButton>("AutoLoading")->setChecked(false);
    const QSharedPointer<Master> master
            = m_console->treeModel()->busNode()->objectAs<Master>().toStrongRef();
    m_device = master->createDevice(1, DeviceAddress);
    m_led = master->createDevice(1, LedAddress);
    QVERIFY(m_device);
    QVERIFY(m_led);
    // The tree offers a unit once its types are known; the tunable-white unit has reported
    // its colour.
    QVERIFY(m_device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {8}));
    QVERIFY(m_device->setValue(QLatin1String(ParamKey::CurColourValue),
                               QVariantList {ColourTemperatureType, WarmestMirek}));
    QVERIFY(m_led->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6}));
    // Rebuilds the device nodes from the types set just above; select() would find no node without
    // it.
    m_console->tree()->updateDevices();
    select(DeviceAddress);
    // Checks that the dimming frame and the colour slider are shown for the selected unit, which
    // the colour tests rely on.
    QVERIFY(!m_console->widget<QWidget>("LightDimmingSettingFrame")->isHidden());
    QVERIFY(!m_console->widget<QWidget>("ColorTempSlider")->isHidden());
}

// Resets the limits and slider ranges before every test, since displaysKeepWithinTheDeviceLimits
// narrows them and widens the colour range. takeRequests then empties the queue so each test sees
// only its own frames.
void tst_MainWindowDimming::init()
{
    m_device->setValue(QLatin1String(ParamKey::MinLevel), 0);
    m_device->setValue(QLatin1String(ParamKey::MaxLevel), 254);
    m_device->setValue(QLatin1String(ParamKey::ColourTcCoolest), CoolestMirek);
    m_device->setValue(QLatin1String(ParamKey::ColourTcWarmest), WarmestMirek);
    m_device->setValue(QLatin1String(ParamKey::DimmingCurve), 0);
    m_console->widget<QSlider>("LightSlider")->setRange(0, 254);
    m_console->widget<QSlider>("ColorTempSlider")->setRange(CoolestMirek, WarmestMirek);
    m_console->widget<QAbstractButton>("LightAndTcAuto")->setChecked(false);
    m_console->takeRequests();
}

// Drops the two data handles before destroying the window that created them.
void tst_MainWindowDimming::cleanupTestCase()
{
    m_device.clear();
    m_led.clear();
    m_console.reset();
}

// The level and mirek columns are ignored by the button rows, which send fixed frames whatever
// values are given.
void tst_MainWindowDimming::controlsSendTheirFrames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("autoMode");
    QTest::addColumn<int>("level"); // brightness slider, or the percent typed
    QTest::addColumn<int>("mirek"); // colour slider, or the Kelvin typed
    QTest::addColumn<Frames>("expected");

    // Built from mirek 370 = 0x172, like the frames of typedKelvinShowsWhatIsSent: 0xA300 | 0x72 =
    // 0xA372 and 0xC300 | 0x01 = 0xC301.
    const Frames colour370 {0xA372, 0xC301, 0xC108, 0x03E7};
    // Level 200 = 0xC8 appears as the low byte of 0x02C8. Without auto mode, only the brightness
    // frame is sent.
    QTest::newRow("brightness released") << "LightSlider" << false << 200 << 370 << Frames {0x02C8};
    QTest::newRow("brightness released, colour with it")
            << "LightSlider" << true << 200 << 370 << colour370 + Frames {0x02C8};
    // Without auto mode, the colour release sends its four colour frames followed by the two fixed
    // frames 0xC108 and 0x03E2.
    QTest::newRow("colour released")
            << "ColorTempSlider" << false << 200 << 370 << colour370 + Frames {0xC108, 0x03E2};
    // In auto mode, the two fixed closing frames are replaced by the brightness frame.
    QTest::newRow("colour released, brightness with it")
            << "ColorTempSlider" << true << 200 << 370 << colour370 + Frames {0x02C8};
    // Typing 50 on the curve set by init() gives level 229 = 0xE5, hence 0x02E5. The test also
    // checks the 229 on the slider and in the suffix.
    QTest::newRow("percent typed") << "LightValue" << false << 50 << 370 << Frames {0x02E5};
    QTest::newRow("percent typed, colour with it")
            << "LightValue" << true << 50 << 370 << colour370 + Frames {0x02E5};
    // 4000 K is 1e6/4000 = 250 mirek = 0xFA with a zero high byte, giving 0xA3FA and 0xC300 in
    // place of the 370 frames.
    QTest::newRow("Kelvin typed") << "ColorTempValue" << false << 200 << 4000
                                  << Frames {0xA3FA, 0xC300, 0xC108, 0x03E7, 0xC108, 0x03E2};
    QTest::newRow("maximum") << "MaxLightLevel" << false << 0 << 0 << Frames {0x0305};
    QTest::newRow("minimum") << "MinLightLevel" << false << 0 << 0 << Frames {0x0306};
    QTest::newRow("up") << "DimmingUP" << true << 0 << 0 << Frames {0x0301};
    QTest::newRow("down") << "DimmingDown" << false << 0 << 0 << Frames {0x0302};
    QTest::newRow("off") << "OFF" << false << 0 << 0 << Frames {0x0300};
}

void tst_MainWindowDimming::controlsSendTheirFrames()
{
    QFETCH(QString, control);
    QFETCH(bool, autoMode);
    QFETCH(int, level);
    QFETCH(int, mirek);
    QFETCH(Frames, expected);

    ConsoleWindow &console = *m_console;
    auto *light = console.widget<QSlider>("LightSlider");
    auto *colour = console.widget<QSlider>("ColorTempSlider");
    // Set before any value, so the mode is in force when the control sends.
    console.widget<QAbstractButton>("LightAndTcAuto")->setChecked(autoMode);

    // The other slider is set without a release first, so only the tested control sends, carrying
    // the other slider's value along.
    if (control == QLatin1String("LightSlider")) {
        colour->setValue(mirek);
        release(light, level);
    } else if (control == QLatin1String("ColorTempSlider")) {
        light->setValue(level);
        release(colour, mirek);
    } else if (control == QLatin1String("LightValue")) {
        colour->setValue(mirek);
        auto *percent = console.widget<QDoubleSpinBox>("LightValue");
        typeInto(percent, QString::number(level));
        // The slider follows the typed percent, and the bracketed suffix shows the level that was
        // sent.
        QCOMPARE(light->value(), 229);
        QCOMPARE(percent->suffix(), QStringLiteral("% [229]"));
    } else if (control == QLatin1String("ColorTempValue")) {
        light->setValue(level);
        auto *kelvin = console.widget<QSpinBox>("ColorTempValue");
        typeInto(kelvin, QString::number(mirek));
        // Typing 4000 moves the colour slider to 250 mirek, and the suffix shows it.
        QCOMPARE(colour->value(), 250);
        QCOMPARE(kelvin->suffix(), QStringLiteral("K[250]"));
    } else {
        // Empties anything queued by changing the mode button, since the buttons are checked
        // against their own frames only.
        console.takeRequests();
        console.click(control.toLatin1().constData());
    }
    QCOMPARE(plainFrames(console.takeRequests()), expected);
}

// Display-only checks: no slider moves here are released, and the final comparison asserts that
// nothing was sent.
void tst_MainWindowDimming::displaysKeepWithinTheDeviceLimits()
{
    ConsoleWindow &console = *m_console;
    auto *light = console.widget<QSlider>("LightSlider");
    auto *percent = console.widget<QDoubleSpinBox>("LightValue");
    auto *colour = console.widget<QSlider>("ColorTempSlider");
    auto *kelvin = console.widget<QSpinBox>("ColorTempValue");

    // The suffix pads the level to three digits.
    light->setValue(5);
    QCOMPARE(percent->suffix(), QStringLiteral("% [005]"));
    QCOMPARE(percent->value(), shownPercent(5, 0));

    // The new limits take effect on the next move without a re-read, because auto loading is off.
    // So 50 is raised to 100 and 230 is cut to 200.
    m_device->setValue(QLatin1String(ParamKey::MinLevel), 100);
    m_device->setValue(QLatin1String(ParamKey::MaxLevel), 200);
    light->setValue(50);
    QCOMPARE(light->value(), 100);
    QCOMPARE(percent->suffix(), QStringLiteral("% [100]"));
    light->setValue(230);
    QCOMPARE(light->value(), 200);
    QCOMPARE(percent->suffix(), QStringLiteral("% [200]"));

    // The linear curve of the device decides the percentage.
    m_device->setValue(QLatin1String(ParamKey::DimmingCurve), 1);
    light->setValue(128);
    QCOMPARE(percent->value(), shownPercent(128, DALI_Instruction::LinearCurve));

    // The slider range is widened past the device's colour limits. Values are still clamped to
    // 153..370, so 500 shows 370 (2702 K) and 60 shows 153 (6535 K).
    colour->setRange(50, 1000);
    colour->setValue(500);
    QCOMPARE(colour->value(), 370);
    QCOMPARE(kelvin->value(), 2702);
    QCOMPARE(kelvin->suffix(), QStringLiteral("K[370]"));
    colour->setValue(60);
    QCOMPARE(colour->value(), 153);
    QCOMPARE(kelvin->value(), 6535);
    // Checks that plain setValue calls sent no request.
    QCOMPARE(console.takeRequests(), SentRequests());
}

void tst_MainWindowDimming::modeButtonNamesItsMode()
{
    auto *mode = m_console->widget<QAbstractButton>("LightAndTcAuto");
    // Each click swaps the button's caption between the two mode names.
    mode->click();
    QCOMPARE(mode->text(), QStringLiteral("自动模式"));
    mode->click();
    QCOMPARE(mode->text(), QStringLiteral("激活模式"));
}

// With the bus in error, a sequence stops after its first frame. Once the link is back, a full
// sequence goes out again.
void tst_MainWindowDimming::transportFailureDropsTheRest()
{
    ConsoleWindow &console = *m_console;
    console.widget<QAbstractButton>("LightAndTcAuto")->setChecked(true);
    console.widget<QSlider>("ColorTempSlider")->setValue(370);
    // The status label is polled because the error reaches it asynchronously. The requests queued
    // meanwhile are then dropped.
    console.bus->bus().setBusError(true);
    QVERIFY(QTest::qWaitFor([&]() {
        return console.widget<QLabel>("StatusText")->text() == QStringLiteral("DALI-BUS短路");
    }));
    console.takeRequests();

    release(console.widget<QSlider>("LightSlider"), 100);
    // Auto mode would send colour370 followed by level 100, but only the first colour frame is
    // recorded.
    QCOMPARE(plainFrames(console.takeRequests()), Frames {0xA372});

    console.bus->bus().setBusError(false);
    // Waits for the link before releasing again; otherwise the next sequence could still hit the
    // error.
    QVERIFY(console.waitForLink());
    release(console.widget<QSlider>("LightSlider"), 90);
    // After recovery, all four colour frames and level 90 = 0x5A (0x025A) are sent.
    QCOMPARE(plainFrames(console.takeRequests()),
             (Frames {0xA372, 0xC301, 0xC108, 0x03E7, 0x025A}));
}

void tst_MainWindowDimming::controlsFollowTheSelectedNode_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<Frames>("expected");

    // With a group node selected, OFF sends one frame, 0x8700, instead of 0x0300 to the unit.
    QTest::newRow("group 3") << "group" << Frames {0x8700};
    // The bus itself names no unit: nothing may go to short address 0 in its place.
    QTest::newRow("bus node") << "bus" << Frames {};
}

void tst_MainWindowDimming::controlsFollowTheSelectedNode()
{
    QFETCH(QString, node);
    QFETCH(Frames, expected);

    ConsoleWindow &console = *m_console;
    TreeModel *model = console.treeModel();
    // Row 3 of the groups folder is the node this row is named for.
    NodeItem *selected
            = node == QLatin1String("group") ? model->groupsFolder()->child(3) : model->busNode();
    QVERIFY(selected);
    console.tree()->setCurrentIndex(console.indexOf(selected));
    console.takeRequests();

    // Calls the slot by name, so the button state plays no part.
    QVERIFY(QMetaObject::invokeMethod(console.window.get(), "on_OFF_clicked"));
    QCOMPARE(plainFrames(console.takeRequests()), expected);

    // Selects the unit again for the tests that follow.
    select(DeviceAddress);
    console.takeRequests();
}

void tst_MainWindowDimming::autoModeSendsColourOnlyToAColourUnit_data()
{
    QTest::addColumn<int>("shownBefore"); // the unit selected first, with the mode set
    QTest::addColumn<int>("target");
    QTest::addColumn<Frames>("expected"); // of the brightness released at 180

    // The LED unit takes no colour: the one left in the hidden slider is not its own.
    QTest::newRow("LED unit after a tunable-white one")
            << DeviceAddress << LedAddress << Frames {0x00B4};
    // Selected after the LED unit, the tunable-white unit sends its own colour: 250 mirek as
    // 0xA3FA/0xC300, then the fixed frames, then level 180 = 0xB4 (0x02B4).
    QTest::newRow("tunable-white unit after an LED one")
            << LedAddress << DeviceAddress
            << Frames {0xA3FA, 0xC300, 0xC108, 0x03E7, 0x02B4};
}

void tst_MainWindowDimming::autoModeSendsColourOnlyToAColourUnit()
{
    QFETCH(int, shownBefore);
    QFETCH(int, target);
    QFETCH(Frames, expected);

    ConsoleWindow &console = *m_console;
    // The tunable-white unit's stored colour is set to 250, so the slider value differs from the
    // warmest end and the check on it means something.
    const int neutralMirek = 250;
    m_device->setValue(QLatin1String(ParamKey::CurColourValue),
                       QVariantList {ColourTemperatureType, neutralMirek});
    sim::ControlGear *unit = console.bus->bus().gearAtShortAddress(quint8(target));
    QVERIFY(unit);
    // Level 100 on the target, so the later wait can see the unit actually change to 180.
    unit->editVariables([](sim::ControlGear::Variables &v) { v.actualLevel = 100; });

    // From another node, so that the first unit is drawn afresh.
    console.tree()->setCurrentIndex(console.indexOf(console.treeModel()->busNode()));
    select(shownBefore);
    // Auto mode is set while the first unit is shown, and then carried over to the target.
    console.widget<QAbstractButton>("LightAndTcAuto")->setChecked(true);
    select(target);
    // The colour slider shows 250 for either target; for the LED unit it is the value left from
    // the tunable-white unit.
    QCOMPARE(console.widget<QSlider>("ColorTempSlider")->value(), neutralMirek);
    console.takeRequests();

    release(console.widget<QSlider>("LightSlider"), 180);
    QCOMPARE(plainFrames(console.takeRequests()), expected);
    // Waits until the simulated unit holds level 180, proving the frame reached it.
    QVERIFY(QTest::qWaitFor([unit] { return unit->actualLevel() == 180; }));

    // Restores the stored colour and the selection for later tests.
    m_device->setValue(QLatin1String(ParamKey::CurColourValue),
                       QVariantList {ColourTemperatureType, WarmestMirek});
    select(DeviceAddress);
}

void tst_MainWindowDimming::typedKelvinShowsWhatIsSent_data()
{
    QTest::addColumn<int>("kelvin");
    QTest::addColumn<int>("mirek"); // sent, and then held by the unit
    QTest::addColumn<QString>("shown");

    // The unit stands at its coolest end, 153 mirek.
    QTest::newRow("inside the range") << 4000 << 250 << "4000K[250]";
    // 1e6/3000 = 333.3, so 333 mirek is sent, and the box shows 1e6/333 = 3003 K.
    QTest::newRow("between two mirek steps") << 3000 << 333 << "3003K[333]";
    QTest::newRow("at the coolest end") << 6535 << 153 << "6535K[153]";
    // 1e6/10000 = 100 mirek, which is below the coolest limit and is raised to 153.
    QTest::newRow("beyond the coolest end") << 10000 << 153 << "6535K[153]";
    // 1e6/1000 = 1000 mirek, which is cut to the warmest limit of 370, shown as 2702 K.
    QTest::newRow("beyond the warmest end") << 1000 << 370 << "2702K[370]";
}

void tst_MainWindowDimming::typedKelvinShowsWhatIsSent()
{
    QFETCH(int, kelvin);
    QFETCH(int, mirek);
    QFETCH(QString, shown);

    ConsoleWindow &console = *m_console;
    sim::ControlGear *unit = console.bus->bus().gearAtShortAddress(DeviceAddress);
    QVERIFY(unit);
    // The unit and the slider both start at 153, so the 6535 row types the value the box already
    // shows.
    unit->editVariables([](sim::ControlGear::Variables &v) {
        v.colour = sim::GearColour::colourTemperature(CoolestMirek);
    });
    console.widget<QSlider>("ColorTempSlider")->setValue(CoolestMirek);
    console.takeRequests();

    auto *box = console.widget<QSpinBox>("ColorTempValue");
    // Typed, even where it is the value the box shows already.
    typeInto(box, QString::number(kelvin));

    QCOMPARE(box->text(), shown);
    QCOMPARE(plainFrames(console.takeRequests()),
             (Frames {quint32(0xA300 | (mirek & 0xFF)), quint32(0xC300 | (mirek >> 8)), 0xC108,
                      0x03E7, 0xC108, 0x03E2}));
    // The sent value must reach the simulated unit, not just the queue.
    QVERIFY(QTest::qWaitFor([unit, mirek] { return unit->variables().colour.tc == mirek; }));
}

void tst_MainWindowDimming::boxSendsOnlyWhatWasTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressReturn"); // or leave the box for the tree
    QTest::addColumn<Frames>("sent");
    QTest::addColumn<int>("held"); // the unit's level or colour temperature then

    // 50 percent is level 229 = 0xE5, and 4000 K is 250 mirek = 0xFA, as in
    // controlsSendTheirFrames.
    const Frames level229 {0x02E5};
    const Frames colour250 {0xA3FA, 0xC300, 0xC108, 0x03E7, 0xC108, 0x03E2};
    // Each box is checked both with Return and with focus moved to the tree, and must send the
    // same single sequence either way.
    QTest::newRow("percent, Return") << "LightValue" << "50" << true << level229 << 229;
    QTest::newRow("percent, left") << "LightValue" << "50" << false << level229 << 229;
    QTest::newRow("Kelvin, Return") << "ColorTempValue" << "4000" << true << colour250 << 250;
    QTest::newRow("Kelvin, left") << "ColorTempValue" << "4000" << false << colour250 << 250;
}

// A value typed goes out once, however the box is then left; a later click into the box and
// away, with nothing typed, sends nothing and leaves the unit as the user last set it.
void tst_MainWindowDimming::boxSendsOnlyWhatWasTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, pressReturn);
    QFETCH(Frames, sent);
    QFETCH(int, held);

    ConsoleWindow &console = *m_console;
    // Collects any message shown during the test; the last line requires there to be none.
    MessageCatcher said;
    QWidget *window = console.window.get();
    // Keyboard focus only moves within an active window, so the window is activated before
    // clicking into the box.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    sim::ControlGear *unit = console.bus->bus().gearAtShortAddress(DeviceAddress);
    QVERIFY(unit);
    const bool levelBox = box == QLatin1String("LightValue");
    // Reads the level for the percent box and the colour temperature for the Kelvin box.
    const auto heldValue = [unit, levelBox] {
        return levelBox ? int(unit->actualLevel()) : int(unit->variables().colour.tc);
    };
    auto *entry = console.widget<QAbstractSpinBox>(box.toLatin1().constData());
    // The click goes to the box's line edit, because that child takes the focus a user's click
    // gives.
    QLineEdit *entryText = entry->findChild<QLineEdit *>();
    QVERIFY(entryText);
    TreeView *tree = console.tree();
    // The row of the unit, clicked in the tree's visible part.
    tree->scrollTo(tree->currentIndex());
    const QPoint selectedRow = tree->visualRect(tree->currentIndex()).center();
    console.takeRequests();

    clickOn(entryText);
    QVERIFY(entry->hasFocus());
    if (pressReturn) {
        typeInto(entry, typed);
    } else {
        QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(entry, typed);
        clickOn(tree->viewport(), selectedRow);
    }
    QCOMPARE(plainFrames(console.takeRequests()), sent);
    // The unit must end up holding the value that was typed.
    QVERIFY(QTest::qWaitFor([&heldValue, held] { return heldValue() == held; }));

    // The lamp switched off by the user, its colour set from elsewhere.
    clickOn(console.widget<QAbstractButton>("OFF"));
    QCOMPARE(plainFrames(console.takeRequests()), Frames {0x0300});
    unit->editVariables([](sim::ControlGear::Variables &v) {
        v.colour = sim::GearColour::colourTemperature(CoolestMirek);
    });
    QVERIFY(QTest::qWaitFor([unit] { return unit->actualLevel() == 0; }));
    // The box text is saved so the check can show it is left unchanged.
    const QString shown = entry->text();

    // Focus goes in and out with nothing typed.
    clickOn(entryText);
    QVERIFY(entry->hasFocus());
    clickOn(tree->viewport(), selectedRow);
    QVERIFY(!entry->hasFocus());

    // No frame is sent, and the unit keeps level 0 and 153 mirek.
    QCOMPARE(plainFrames(console.takeRequests()), Frames());
    QCOMPARE(int(unit->actualLevel()), 0);
    QCOMPARE(int(unit->variables().colour.tc), CoolestMirek);
    QCOMPARE(entry->text(), shown);
    QCOMPARE(said.messages.size(), 0);
}

// Runs all slots in declaration order with one QApplication.
QTEST_MAIN(tst_MainWindowDimming)
#include "tst_mainwindow_dimming.moc"
