// The quick-dimming panel on a simulated bus: the forward frames each control sends to each
// kind of target, the level and colour releases, and what happens without an adapter.

#include "dialogs/quickdimming.h"
#include "lumoraresources.h"
#include "simbusfixture.h"

#include "dali/dali_instruction.h"
#include "port/port.h"
#include "sim/buspresets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

namespace {

using Frames = QList<quint32>;

// A connected port over a simulated bus with one colour-temperature unit at address 0,
// shared the way the program shares it.
struct Bus
{
    explicit Bus(std::unique_ptr<sim::SimBus> bus = sim::BusPresets::oneColourTemperatureUnit())
        : fixture(std::move(bus))
    {
        connected = fixture.connect();
        port = QSharedPointer<Port>(fixture.port.release());
        fixture.bus().clearLog();
    }
    ~Bus() { port.reset(); }

    // The frames that reached the bus since the last call.
    Frames take()
    {
        Frames frames;
        for (const sim::SimBus::LogEntry &entry : fixture.bus().log()) {
            if (entry.bits == 16)
                frames << entry.frame;
        }
        fixture.bus().clearLog();
        return frames;
    }

    SimBusFixture fixture;
    QSharedPointer<Port> port;
    bool connected = false;
};

template<typename T> T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

void target(QuickDimming *dialog, int way, int address)
{
    child<QComboBox>(dialog, "AddressingMethodSelect")->setCurrentIndex(way);
    if (address >= 0)
        child<QSpinBox>(dialog, "DeviceAddressSelect")->setValue(address);
}

// Moves a slider with the mouse: pressed, moved to value, released.
void dragSlider(QSlider *slider, int value)
{
    slider->setSliderDown(true);
    slider->setValue(value);
    slider->setSliderDown(false);
}

void typeInto(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class tst_QuickDimming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsHiddenWithBroadcastAndMatchingBoxes();
    void buttonFrames_data();
    void buttonFrames();
    void saveToSceneSendsColourThenScene();
    void levelReleaseSendsOnlyNewLevels();
    void colourReleaseSendsOnlyNewColours();
    void typedValuesMoveSlidersAndSend();
    void leavingLevelBoxUntypedSendsNothing();
    void addressLimitFollowsAddressing();
    void withoutPortControlsOnlyChangeDisplays();
    void goneAdapterSendsNothingButKeepsLastLevel();
    void busErrorDropsRestOfSequence();
    void closingHidesAndReopenKeepsState();
    void setValueGoesOutUnlessRepeated_data();
    void setValueGoesOutUnlessRepeated();
    void failedLevelGoesOutOnTheNextRelease();

private:
    void showWith(QuickDimming *dialog, Bus &bus);
    // Connecting takes the port a while: the tests that leave the bus as it was share one.
    Bus &sharedBus();

    std::unique_ptr<Bus> m_sharedBus;
};

void tst_QuickDimming::initTestCase()
{
    initLumoraResources();
    DALI_Instruction::initTables();
}

Bus &tst_QuickDimming::sharedBus()
{
    if (!m_sharedBus)
        m_sharedBus = std::make_unique<Bus>();
    m_sharedBus->take();
    return *m_sharedBus;
}

void tst_QuickDimming::showWith(QuickDimming *dialog, Bus &bus)
{
    QVERIFY(bus.connected);
    dialog->open(bus.port);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void tst_QuickDimming::startsHiddenWithBroadcastAndMatchingBoxes()
{
    QuickDimming dialog;
    QVERIFY(dialog.isHidden());
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("快捷调光"));
    QCOMPARE(child<QComboBox>(&dialog, "AddressingMethodSelect")->currentIndex(), 3);
    QVERIFY(!child<QWidget>(&dialog, "DeviceAddressSelectFrame")->isEnabled());
    QCOMPARE(child<QSlider>(&dialog, "LightSlider")->value(), 0);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "LightValue")->value(), 0.0);
    QCOMPARE(child<QSlider>(&dialog, "ColorTempSlider")->value(), 83);
    QCOMPARE(child<QSpinBox>(&dialog, "ColorTempValue")->value(), 12000);
}

void tst_QuickDimming::buttonFrames_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("scene");
    QTest::addColumn<QString>("button");
    QTest::addColumn<Frames>("frames");

    QTest::newRow("broadcast, max level") << 3 << -1 << 0 << "MaxLightLevel" << Frames {0xFF05};
    QTest::newRow("address 5, off") << 0 << 5 << 0 << "OFF" << Frames {0x0B00};
    QTest::newRow("address 63, step down and off")
            << 0 << 63 << 0 << "StepDownAndOff" << Frames {0x7F07};
    QTest::newRow("group 2, scene 3") << 1 << 2 << 3 << "GotoSceneBtn" << Frames {0x8513};
    QTest::newRow("group 2, remove from scene 3")
            << 1 << 2 << 3 << "RemoveScene" << Frames {0x8553, 0x8553};
    QTest::newRow("group 15, down") << 1 << 15 << 0 << "DimmingDown" << Frames {0x9F02};
    QTest::newRow("unaddressed, up") << 2 << -1 << 0 << "DimmingUP" << Frames {0xFD01};
    QTest::newRow("unaddressed, scene 15") << 2 << -1 << 15 << "GotoSceneBtn" << Frames {0xFD1F};
    QTest::newRow("broadcast, on and step up") << 3 << -1 << 0 << "StepUpAndOn" << Frames {0xFF08};
    QTest::newRow("broadcast, min level") << 3 << -1 << 0 << "MinLightLevel" << Frames {0xFF06};
}

void tst_QuickDimming::buttonFrames()
{
    QFETCH(int, way);
    QFETCH(int, address);
    QFETCH(int, scene);
    QFETCH(QString, button);
    QFETCH(Frames, frames);

    Bus &bus = sharedBus();
    QuickDimming dialog;
    showWith(&dialog, bus);
    target(&dialog, way, address);
    child<QComboBox>(&dialog, "SceneSelect")->setCurrentIndex(scene);
    QTest::mouseClick(child<QAbstractButton>(&dialog, qPrintable(button)), Qt::LeftButton);
    QCOMPARE(bus.take(), frames);
}

void tst_QuickDimming::saveToSceneSendsColourThenScene()
{
    Bus &bus = sharedBus();
    QuickDimming dialog;
    showWith(&dialog, bus);
    child<QSlider>(&dialog, "ColorTempSlider")->setValue(250);
    child<QSlider>(&dialog, "LightSlider")->setValue(200);
    child<QComboBox>(&dialog, "SceneSelect")->setCurrentIndex(4);
    QTest::mouseClick(child<QAbstractButton>(&dialog, "SaveToScene"), Qt::LeftButton);

    // DTR0, DTR1, ENABLE DEVICE TYPE 8, SET TEMPORARY COLOUR TEMPERATURE, then DTR0 with
    // the level and SET SCENE 4 sent twice.
    QCOMPARE(bus.take(), (Frames {0xA3FA, 0xC300, 0xC108, 0xFFE7, 0xA3C8, 0xFF44, 0xFF44}));
    // The unit stored the level in the scene; the colour went to its temporary value.
    QCOMPARE(int(bus.fixture.bus().gear(0)->variables().sceneLevels.at(4)), 200);

    // Setting the sliders this way (no release) sent nothing, and the scene store does not
    // count as a release: the level is sent on the next release.
    dragSlider(child<QSlider>(&dialog, "LightSlider"), 200);
    QCOMPARE(bus.take(), Frames {0xFEC8});
}

void tst_QuickDimming::levelReleaseSendsOnlyNewLevels()
{
    Bus &bus = sharedBus();
    QuickDimming dialog;
    showWith(&dialog, bus);
    target(&dialog, 2, -1);
    auto *slider = child<QSlider>(&dialog, "LightSlider");

    // A release at the slider's first place sets that level too: nothing was sent before.
    dragSlider(slider, 0);
    QCOMPARE(bus.take(), Frames {0xFC00});
    dragSlider(slider, 254);
    QCOMPARE(bus.take(), Frames {0xFCFE});
    dragSlider(slider, 254);
    QCOMPARE(bus.take(), Frames());
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "LightValue")->value(), 100.0);

    // Moving without a release (keyboard, wheel) only updates the box.
    slider->setValue(1);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "LightValue")->value(), 0.1);
    QCOMPARE(bus.take(), Frames());
}

void tst_QuickDimming::colourReleaseSendsOnlyNewColours()
{
    Bus &bus = sharedBus();
    QuickDimming dialog;
    showWith(&dialog, bus);
    target(&dialog, 0, 0);
    auto *slider = child<QSlider>(&dialog, "ColorTempSlider");

    dragSlider(slider, 83);
    QCOMPARE(bus.take(), (Frames {0xA353, 0xC300, 0xC108, 0x01E7, 0xC108, 0x01E2}));
    dragSlider(slider, 250);
    QCOMPARE(bus.take(), (Frames {0xA3FA, 0xC300, 0xC108, 0x01E7, 0xC108, 0x01E2}));
    QCOMPARE(child<QSpinBox>(&dialog, "ColorTempValue")->value(), 4000);
    QCOMPARE(bus.fixture.bus().gear(0)->variables().colour,
             sim::GearColour::colourTemperature(250));
    dragSlider(slider, 250);
    QCOMPARE(bus.take(), Frames());
}

void tst_QuickDimming::typedValuesMoveSlidersAndSend()
{
    Bus &bus = sharedBus();
    QuickDimming dialog;
    showWith(&dialog, bus);

    typeInto(child<QDoubleSpinBox>(&dialog, "LightValue"), QStringLiteral("100"));
    QCOMPARE(child<QSlider>(&dialog, "LightSlider")->value(), 254);
    QCOMPARE(bus.take(), Frames {0xFEFE});
    typeInto(child<QDoubleSpinBox>(&dialog, "LightValue"), QStringLiteral("100"));
    QCOMPARE(bus.take(), Frames());

    // 6500 K is 153 mirek, which the box then shows as 6535 K.
    typeInto(child<QSpinBox>(&dialog, "ColorTempValue"), QStringLiteral("6500"));
    QCOMPARE(child<QSlider>(&dialog, "ColorTempSlider")->value(), 153);
    QCOMPARE(child<QSpinBox>(&dialog, "ColorTempValue")->value(), 6535);
    QCOMPARE(bus.take(), (Frames {0xA399, 0xC300, 0xC108, 0xFFE7, 0xC108, 0xFFE2}));
}

void tst_QuickDimming::leavingLevelBoxUntypedSendsNothing()
{
    Bus &bus = sharedBus();
    QuickDimming dialog;
    showWith(&dialog, bus);
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *slider = child<QSlider>(&dialog, "LightSlider");
    auto *box = child<QDoubleSpinBox>(&dialog, "LightValue");

    // Level 38 shows 0.37 %, which maps back to level 37.
    dragSlider(slider, 38);
    QCOMPARE(bus.take(), Frames {0xFE26});
    box->setFocus(Qt::MouseFocusReason);
    QVERIFY(box->hasFocus());
    child<QSpinBox>(&dialog, "ColorTempValue")->setFocus(Qt::MouseFocusReason);
    QVERIFY(!box->hasFocus());

    QCOMPARE(bus.take(), Frames());
    QCOMPARE(slider->value(), 38);
}

void tst_QuickDimming::addressLimitFollowsAddressing()
{
    QuickDimming dialog;
    auto *address = child<QSpinBox>(&dialog, "DeviceAddressSelect");
    auto *frame = child<QWidget>(&dialog, "DeviceAddressSelectFrame");
    target(&dialog, 0, 40);
    QVERIFY(frame->isEnabled());
    QCOMPARE(address->maximum(), 63);
    target(&dialog, 1, -1);
    QCOMPARE(address->value(), 15);
    QCOMPARE(address->maximum(), 15);
    target(&dialog, 0, -1);
    QCOMPARE(address->value(), 15);
    QCOMPARE(address->maximum(), 63);
    target(&dialog, 2, -1);
    QVERIFY(!frame->isEnabled());
    QCOMPARE(address->maximum(), 63);
}

void tst_QuickDimming::withoutPortControlsOnlyChangeDisplays()
{
    Bus &bus = sharedBus();
    QVERIFY(bus.connected);
    QuickDimming dialog;
    dialog.show();
    QTest::mouseClick(child<QAbstractButton>(&dialog, "MaxLightLevel"), Qt::LeftButton);
    dragSlider(child<QSlider>(&dialog, "LightSlider"), 100);
    QCOMPARE(bus.take(), Frames());

    // The release did not count as sent: with a port the same level goes out.
    dialog.open(bus.port);
    dragSlider(child<QSlider>(&dialog, "LightSlider"), 100);
    QCOMPARE(bus.take(), Frames {0xFE64});
}

void tst_QuickDimming::goneAdapterSendsNothingButKeepsLastLevel()
{
    Bus bus;
    QuickDimming dialog;
    showWith(&dialog, bus);
    bus.fixture.installation.interface().unplug();
    QTRY_VERIFY(!bus.port->isOpen());

    QTest::mouseClick(child<QAbstractButton>(&dialog, "OFF"), Qt::LeftButton);
    dragSlider(child<QSlider>(&dialog, "LightSlider"), 120);
    QCOMPARE(bus.take(), Frames());

    // Plugged in again: the units were switched off since, so the same level goes out.
    bus.fixture.installation.interface().plug();
    QTRY_VERIFY_WITH_TIMEOUT(bus.port->isOpen(), 10000);
    QTest::qWait(200); // the port finishes its handshake
    QTRY_VERIFY([&] {
        QTest::mouseClick(child<QAbstractButton>(&dialog, "OFF"), Qt::LeftButton);
        return !bus.take().isEmpty();
    }());
    dragSlider(child<QSlider>(&dialog, "LightSlider"), 120);
    QCOMPARE(bus.take(), Frames {0xFE78});

    // A port that is gone altogether: nothing is sent and nothing breaks.
    bus.port.reset();
    dragSlider(child<QSlider>(&dialog, "LightSlider"), 10);
    QTest::mouseClick(child<QAbstractButton>(&dialog, "MaxLightLevel"), Qt::LeftButton);
}

void tst_QuickDimming::busErrorDropsRestOfSequence()
{
    Bus bus;
    QuickDimming dialog;
    showWith(&dialog, bus);
    sim::SimUsbInterface &adapter = bus.fixture.installation.interface();
    bus.fixture.bus().setBusError(true);
    adapter.clearReceivedReports();
    QTest::mouseClick(child<QAbstractButton>(&dialog, "SaveToScene"), Qt::LeftButton);
    // The first request met the bus error; the four after it were not sent.
    QCOMPARE(adapter.receivedReports().size(), 1);
    QCOMPARE(bus.take(), Frames());

    bus.fixture.bus().setBusError(false);
    QTRY_VERIFY([&] {
        QTest::mouseClick(child<QAbstractButton>(&dialog, "MaxLightLevel"), Qt::LeftButton);
        return bus.take() == Frames {0xFF05};
    }());
}

void tst_QuickDimming::closingHidesAndReopenKeepsState()
{
    Bus &bus = sharedBus();
    QuickDimming dialog;
    showWith(&dialog, bus);
    target(&dialog, 1, 7);
    dragSlider(child<QSlider>(&dialog, "LightSlider"), 180);
    QCOMPARE(bus.take(), Frames {0x8EB4});

    QTest::mouseClick(child<QAbstractButton>(&dialog, "CloseButton"), Qt::LeftButton);
    QVERIFY(dialog.isHidden());
    dialog.open(bus.port);
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QComboBox>(&dialog, "AddressingMethodSelect")->currentIndex(), 1);
    QCOMPARE(child<QSpinBox>(&dialog, "DeviceAddressSelect")->value(), 7);
    // While the panel was closed anything may have reached the group: the level goes again.
    dragSlider(child<QSlider>(&dialog, "LightSlider"), 180);
    QCOMPARE(bus.take(), Frames {0x8EB4});
    dragSlider(child<QSlider>(&dialog, "LightSlider"), 180);
    QCOMPARE(bus.take(), Frames());

    QTest::mouseClick(child<QAbstractButton>(&dialog, "ExitButton"), Qt::LeftButton);
    QVERIFY(dialog.isHidden());
}

void tst_QuickDimming::setValueGoesOutUnlessRepeated_data()
{
    QTest::addColumn<QString>("control");  // "level slider", "level box", "colour slider", ...
    QTest::addColumn<QString>("between");  // "off", "other target" or "nothing"

    for (const char *control : {"level slider", "level box", "colour slider", "colour box"}) {
        for (const char *between : {"off", "other target", "nothing"})
            QTest::addRow("%s, %s", control, between) << control << between;
    }
}

// Broadcast, a value set, then OFF, another target or nothing, and the same value set again:
// it goes out to the target now chosen unless it repeats the very frames last sent.
void tst_QuickDimming::setValueGoesOutUnlessRepeated()
{
    QFETCH(QString, control);
    QFETCH(QString, between);

    // A colour-temperature unit at 0 and an LED unit at 2.
    auto simBus = sim::BusPresets::oneColourTemperatureUnit();
    sim::BusPresets::addLedUnit(*simBus, 2);
    Bus bus(std::move(simBus));
    QuickDimming dialog;
    showWith(&dialog, bus);
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    sim::ControlGear *unit0 = bus.fixture.bus().gearAtShortAddress(0);
    sim::ControlGear *unit2 = bus.fixture.bus().gearAtShortAddress(2);

    const bool level = control.startsWith(QLatin1String("level"));
    const bool box = control.endsWith(QLatin1String("box"));
    // 4000 K is 250 mirek.
    const int arc = DALI_Instruction::percentToArc(30, 0);
    const int mirek = 250;
    const auto set = [&] {
        if (level && box)
            typeInto(child<QDoubleSpinBox>(&dialog, "LightValue"), QStringLiteral("30"));
        else if (level)
            dragSlider(child<QSlider>(&dialog, "LightSlider"), arc);
        else if (box)
            typeInto(child<QSpinBox>(&dialog, "ColorTempValue"), QStringLiteral("4000"));
        else
            dragSlider(child<QSlider>(&dialog, "ColorTempSlider"), mirek);
    };
    const auto colourFrames = [](int first, int second) {
        return Frames {quint32(0xA300 | (mirek & 0xFF)), 0xC300, 0xC108, quint32(first),
                       0xC108, quint32(second)};
    };

    set();
    QCOMPARE(bus.take(), level ? Frames {quint32(0xFE00 | arc)} : colourFrames(0xFFE7, 0xFFE2));
    QCOMPARE(child<QSlider>(&dialog, "LightSlider")->value(), level ? arc : 0);

    Frames expected;
    if (between == QLatin1String("off")) {
        QTest::mouseClick(child<QAbstractButton>(&dialog, "OFF"), Qt::LeftButton);
        QCOMPARE(bus.take(), Frames {0xFF00});
        QCOMPARE(int(unit0->actualLevel()), 0);
        expected = level ? Frames {quint32(0xFE00 | arc)} : colourFrames(0xFFE7, 0xFFE2);
    } else if (between == QLatin1String("other target")) {
        // Something else changed both units since.
        unit0->editVariables([](sim::GearVariables &v) {
            v.actualLevel = 100;
            v.colour = sim::GearColour::colourTemperature(300);
        });
        unit2->editVariables([](sim::GearVariables &v) { v.actualLevel = 254; });
        // The level goes to the LED unit at 2, the colour to the tunable-white unit at 0.
        target(&dialog, 0, level ? 2 : 0);
        expected = level ? Frames {quint32(0x0400 | arc)} : colourFrames(0x01E7, 0x01E2);
    }
    set();
    QCOMPARE(bus.take(), expected);
    const bool otherTarget = between == QLatin1String("other target");
    if (level) {
        // The unit the frame went to shows the level now; the other keeps its own.
        QCOMPARE(int(unit2->actualLevel()), arc);
        QCOMPARE(int(unit0->actualLevel()), otherTarget ? 100 : arc);
    } else {
        QCOMPARE(unit0->variables().colour, sim::GearColour::colourTemperature(mirek));
        QCOMPARE(int(unit2->actualLevel()), between == QLatin1String("off") ? 0 : 254);
    }
}

// A level that never reached the bus is not the last level sent: releasing the slider at the
// same place once the adapter is back sends it.
void tst_QuickDimming::failedLevelGoesOutOnTheNextRelease()
{
    Bus bus;
    QuickDimming dialog;
    showWith(&dialog, bus);
    auto *slider = child<QSlider>(&dialog, "LightSlider");
    bus.fixture.installation.interface().unplug();
    QTRY_VERIFY(!bus.port->isOpen());
    dragSlider(slider, 200);
    QCOMPARE(bus.take(), Frames());

    bus.fixture.installation.interface().plug();
    QTRY_VERIFY_WITH_TIMEOUT(bus.port->isOpen(), 10000);
    // The port carries frames again once a frame to an empty address reaches the bus.
    const Frame probe = DALI_Instruction::makeFrame(
            16, 0, DALI_Instruction::encode102(QStringLiteral("OFF"), 0, 63, 0), 0, 0, 0);
    QTRY_VERIFY([&] {
        try {
            bus.port->transfer(probe, nullptr, 3);
        } catch (Port::DevState) {
        }
        return !bus.take().isEmpty();
    }());
    dragSlider(slider, 200);
    QCOMPARE(bus.take(), Frames {0xFEC8});
    QCOMPARE(int(bus.fixture.bus().gearAtShortAddress(0)->actualLevel()), 200);
    dragSlider(slider, 200);
    QCOMPARE(bus.take(), Frames());
}

QTEST_MAIN(tst_QuickDimming)
#include "tst_quickdimming.moc"
