// Reading and writing parameters from the main window's device page: all parts or the
// current tab's part, of a unit, a group or a folder, checked against the simulated units.

#include "helper_windowbus.h"

#include "gearbanks.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "pages/energyreporting.h"
#include "sim/buspresets.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

// Expected title of the synchronisation run that a parameter read opens; the tests compare
// dialogs.syncRuns against it, so it must match the window's title text exactly.
QString loadTitle()
{
    return QStringLiteral("从设备加载参数");
}

// Expected title of the synchronisation run that a parameter write opens, compared against
// dialogs.syncRuns in the same way as the load title.
QString saveTitle()
{
    return QStringLiteral("保存参数到设备");
}
// Index of the device page's tab used by the single-part tests: fast fade time is read and written
// from it, but max level is not.
const int Dt6Tab = 1;
// Memory bank whose locations the luminaire page's boxes show; the Return test seeds its bytes and
// checks them after the write.
const int LuminaireBank = 1;

// The units of the installation that report their energy.
const int MeteredAddress = 2;
// Used only by the two-unit test, which builds its own bus with multi-part units at both metered
// addresses.
const int OtherMeteredAddress = 5;
// Generous: a refresh period and the load it starts take far longer on a busy machine.
const int WaitMs = 20000;

} // namespace

// Each test function gets a fresh window from init and loses it in cleanup; private helpers wrap
// the clicks and waits that the tests repeat.
class tst_MainWindowParams : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each row starts from a newly built
    // window.
    void init();
    void cleanup();

    void readAllFillsThePageFromTheUnit();
    void readAllWithAutoLoadingLoadsTheShownTabAgain();
    void readOnePageLoadsOnlyThatPart();
    void readingsReadAgainAreNotMarkedOld_data();
    void readingsReadAgainAreNotMarkedOld();
    void eachUnitKeepsItsOwnOldReadingsMark_data();
    void eachUnitKeepsItsOwnOldReadingsMark();
    void writeAllSendsTheEditedParametersAndOemIdentity();
    void writeAllOfAUnitWithoutBank1WritesItsParts();
    void writeOnePageSendsOnlyThatPart();
    void writeAllOfAGroupOrFolderGoesToItsTarget_data();
    void writeAllOfAGroupOrFolderGoesToItsTarget();
    void returnOnALuminaireBoxWritesWhatItShows_data();
    void returnOnALuminaireBoxWritesWhatItShows();

private:
    // Sends a real left click to the button with that object name, so the window reacts exactly as
    // it would to a user's click.
    void click(const char *name)
    {
        QTest::mouseClick(m_bus->widget<QAbstractButton>(name), Qt::LeftButton);
    }
    QTabWidget *tabs() const { return m_bus->widget<QTabWidget>("DevicePages"); }
    // Searches the whole window, so it finds the energy page whether or not it is the current tab;
    // the tests verify the pointer before relying on it.
    EnergyReporting *energyPage() const
    {
        return m_bus->window()->findChild<EnergyReporting *>();
    }
    // Looks the child up by object name under the energy page, so a widget of the same name on
    // another page is not picked up.
    template<class T> T *onEnergyPage(const char *name) const
    {
        return energyPage()->findChild<T *>(QLatin1String(name));
    }
    // With the shown unit's energy page current and the unit keeping its readings back,
    // ticks the automatic refresh until the page says its readings are old, then unticks it.
    bool refreshFindsReadingsOld(int address);
    // Whether the bus master's jobs have ended and the window has taken what they reported.
    bool jobsEnded();

    // Owned by the test; cleanup and the tests that need a differently built bus reset it.
    std::unique_ptr<WindowBus> m_bus;
};

void tst_MainWindowParams::init()
{
    m_bus = std::make_unique<WindowBus>(WindowBus::fourUnits());
    // Lists the units at short addresses 0 to 3; the tests select them through deviceNode, so a
    // failed add stops the test at once.
    for (int address = 0; address < 4; ++address)
        QVERIFY(m_bus->addDevice(address));
}

void tst_MainWindowParams::cleanup()
{
    // Destroys the window and its simulated bus, so silenced readings and edited unit variables
    // cannot reach the next test.
    m_bus.reset();
}

bool tst_MainWindowParams::jobsEnded()
{
    const QSharedPointer<Master> master = m_bus->master();
    // Polls while the event loop keeps running, for at most WaitMs (20 s); on timeout it returns
    // false so the caller's QVERIFY fails instead of hanging.
    if (!QTest::qWaitFor([&master]() { return !master->isBusy(); }, WaitMs))
        return false;
    // An idle master has posted its last report.
    QCoreApplication::sendPostedEvents();
    return true;
}

// Leaves the unit silent; a caller that wants later reads to bring readings must call
// setReadingsSilent(false) itself.
bool tst_MainWindowParams::refreshFindsReadingsOld(int address)
{
    // Silenced first, so every automatic refresh finds no answer and the page has to fall back to
    // its last readings.
    setReadingsSilent(m_bus->gear(address), true);
    auto *autoFlush = onEnergyPage<QCheckBox>("autoFlush");
    const QLabel *old = onEnergyPage<QLabel>("RefreshState");
    // click() toggles the box and emits the same signals as a user's click, which starts the
    // page's periodic refresh.
    autoFlush->click();
    const bool said = QTest::qWaitFor([old]() { return !old->isHidden(); }, WaitMs);
    // Unticked whether or not the line appeared, so the refresh never keeps running past this
    // helper.
    autoFlush->click();
    // A refresh asked for before the box was unticked brings what it read.
    return said && jobsEnded();
}

void tst_MainWindowParams::readAllFillsThePageFromTheUnit()
{
    // The values are set on the simulated unit before the read, so the page can only show them if
    // the read fetched them.
    m_bus->gear(0).editVariables([](sim::ControlGear::Variables &v) {
        v.minLevel = 12;
        v.maxLevel = 200;
        v.sceneLevels[3] = 77;
        // Bit 4 only, so the unit belongs to group 4 and to no other group; the group button and
        // the tree's group node are checked against it.
        v.groups = 1u << 4;
    });
    m_bus->select(m_bus->deviceNode(0));
    click("ParamUpdate");

    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    // Exactly one synchronisation run, with the load title, and no other dialog runs.
    QCOMPARE(m_bus->dialogs.syncRuns, QStringList {loadTitle()});
    QCOMPARE(device->value(QLatin1String(ParamKey::MaxLevel)).toInt(), 200);
    QCOMPARE(device->value(ParamKey::sceneLevelKey(3)).toInt(), 77);
    // The redraw shows what was read.
    QCOMPARE(m_bus->widget<QSlider>("LightSlider")->minimum(), 12);
    QCOMPARE(m_bus->widget<QSlider>("LightSlider")->maximum(), 200);
    // Both the button on the page and the tree's group 4 node must reflect the group bits that
    // were read.
    QVERIFY(m_bus->widget<QAbstractButton>("GroupButton_4")->isChecked());
    QVERIFY(m_bus->deviceNodeInGroup(4, 0));
}

void tst_MainWindowParams::readAllWithAutoLoadingLoadsTheShownTabAgain()
{
    m_bus->widget<QCheckBox>("AutoLoading")->setChecked(true);
    // Showing the unit loads its remembered tab.
    m_bus->select(m_bus->deviceNode(0));
    // With auto loading on, merely showing the unit already runs one load; the list is cleared so
    // the button's runs are counted alone.
    QCOMPARE(m_bus->dialogs.syncRuns.size(), 1);

    m_bus->dialogs.syncRuns.clear();
    click("ParamUpdate");
    // Read all runs twice: the full read, then the auto-loading reload of the shown tab.
    QCOMPARE(m_bus->dialogs.syncRuns, (QStringList {loadTitle(), loadTitle()}));

    // A tab switch loads that tab.
    m_bus->dialogs.syncRuns.clear();
    // Switching to another tab with auto loading on runs exactly one more load.
    tabs()->setCurrentIndex(Dt6Tab);
    QCOMPARE(m_bus->dialogs.syncRuns.size(), 1);
}

void tst_MainWindowParams::readOnePageLoadsOnlyThatPart()
{
    m_bus->select(m_bus->deviceNode(0));
    tabs()->setCurrentIndex(Dt6Tab);
    // The unit is edited after the tab switch, so a fast fade time of 9 in the record can only
    // have come from the single-page read.
    m_bus->gear(0).editVariables([](sim::ControlGear::Variables &v) {
        v.fastFadeTime = 9;
        v.maxLevel = 111;
    });

    click("SingleParamUpdate");

    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    QCOMPARE(m_bus->dialogs.syncRuns.size(), 1);
    QCOMPARE(device->value(QLatin1String(ParamKey::FastFadeTime)).toInt(), 9);
    // Max level is not on that tab, so its record value must stay whatever it was before, never
    // the 111 set on the unit.
    QVERIFY(device->value(QLatin1String(ParamKey::MaxLevel)).toInt() != 111);
}

void tst_MainWindowParams::readingsReadAgainAreNotMarkedOld_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("fresh"); // whether that read brings the energy page's readings

    QTest::newRow("refresh button on the page") << "page" << true;
    QTest::newRow("read all") << "all" << true;
    QTest::newRow("read all, the page loaded again") << "all, auto loading" << true;
    // Rows with fresh false read another tab or another unit; the energy page must keep its old
    // text and its old-readings line.
    QTest::newRow("refresh button on another page of the unit") << "DT6 page" << false;
    QTest::newRow("read all of another unit") << "other unit" << false;
}

// The automatic refresh finds the unit silent and says the page's readings are old; a read
// that brings new readings shows them without that line, whichever way it was asked for.
void tst_MainWindowParams::readingsReadAgainAreNotMarkedOld()
{
    QFETCH(QString, read);
    QFETCH(bool, fresh);

    sim::ControlGear &unit = m_bus->gear(MeteredAddress);
    m_bus->select(m_bus->deviceNode(MeteredAddress));
    EnergyReporting *page = energyPage();
    QVERIFY(page);
    tabs()->setCurrentWidget(page);
    auto *energy = onEnergyPage<QLabel>("ActiveEnergy");
    auto *old = onEnergyPage<QLabel>("RefreshState");
    // The text before any refresh; rows that bring nothing compare the page against it at the end.
    const QString shown = energy->text();

    QVERIFY(refreshFindsReadingsOld(MeteredAddress));
    // The refresh must show this exact text and must leave the last reading on the page unchanged.
    QCOMPARE(old->text(), QStringLiteral("设备无应答,读数未能刷新,以下为上次读取的数值!"));
    QCOMPARE(energy->text(), shown);
    // From here on only the read under test brings readings.
    setReadingsSilent(unit, false);
    // The only reading the unit can now give, so the page showing "66666Wh" proves that the read
    // under test brought it.
    putActiveEnergy(unit, 66666);

    if (read == QLatin1String("page")) {
        click("SingleParamUpdate");
    } else if (read.startsWith(QLatin1String("all"))) {
        // Auto loading is on only in the row whose name ends in "auto loading"; the other read-all
        // row turns it off explicitly.
        m_bus->widget<QCheckBox>("AutoLoading")->setChecked(read.endsWith("auto loading"));
        click("ParamUpdate");
    } else if (read == QLatin1String("DT6 page")) {
        tabs()->setCurrentIndex(Dt6Tab);
        click("SingleParamUpdate");
        // Back on the energy page, so the final checks look at the same labels as before.
        tabs()->setCurrentWidget(page);
    } else {
        // Reading all of unit 0 must leave the metered unit's page exactly as it was.
        m_bus->select(m_bus->deviceNode(0));
        click("ParamUpdate");
        m_bus->select(m_bus->deviceNode(MeteredAddress));
    }

    QCOMPARE(tabs()->currentWidget(), page);
    // Each branch must have started at least one synchronisation run and ended with no errors and
    // no message boxes.
    QVERIFY(!m_bus->dialogs.syncRuns.isEmpty());
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(m_bus->dialogs.messages.size(), 0);
    // The synchronisation dialog closes before the page has taken the end of the load; what
    // the load brings shows once it has.
    QVERIFY(jobsEnded());
    // For example, in the "page" row the label ends as "66666Wh" and the old-readings line hides;
    // in "other unit" the label keeps its earlier text and the line stays visible.
    QTRY_COMPARE_WITH_TIMEOUT(energy->text(), fresh ? QStringLiteral("66666Wh") : shown, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(old->isHidden(), fresh, WaitMs);
}

void tst_MainWindowParams::eachUnitKeepsItsOwnOldReadingsMark_data()
{
    QTest::addColumn<bool>("firstReadAgain"); // the first unit answers and is read again

    QTest::newRow("both units still silent") << false;
    QTest::newRow("the first unit read again") << true;
}

// Two units fall silent one after the other while their energy pages refresh themselves;
// each unit's page goes on saying its readings are old until a read of that unit brings new
// ones, whatever became of the other unit meanwhile.
void tst_MainWindowParams::eachUnitKeepsItsOwnOldReadingsMark()
{
    QFETCH(bool, firstReadAgain);

    const QList<int> units {MeteredAddress, OtherMeteredAddress};
    QHash<int, quint64> readings {{MeteredAddress, 11111}, {OtherMeteredAddress, 22222}};
    // The default window is destroyed before the new bus is built, so only one window is ever
    // alive.
    m_bus.reset();
    auto bus = std::make_unique<sim::SimBus>();
    for (int address : units)
        putActiveEnergy(*sim::BusPresets::addMultiPartUnit(*bus, quint8(address)),
                        readings.value(address));
    m_bus = std::make_unique<WindowBus>(std::move(bus));
    for (int address : units)
        QVERIFY(m_bus->addDevice(address));
    m_bus->select(m_bus->deviceNode(MeteredAddress));
    EnergyReporting *page = energyPage();
    QVERIFY(page);
    auto *energy = onEnergyPage<QLabel>("ActiveEnergy");
    auto *old = onEnergyPage<QLabel>("RefreshState");
    // Formats the reading the test last gave a unit, for example 11111 as "11111Wh", which is the
    // text the page should show for it.
    const auto shownReading = [&readings](int address) {
        return QStringLiteral("%1Wh").arg(readings.value(address));
    };
    // For each unit in turn: a single read shows its own reading with no old mark, then silence
    // and refresh mark it old. Both units end silent and marked.
    for (int address : units) {
        m_bus->select(m_bus->deviceNode(address));
        tabs()->setCurrentWidget(page);
        QCOMPARE(tabs()->currentWidget(), page);
        click("SingleParamUpdate");
        QVERIFY(jobsEnded());
        QCOMPARE(energy->text(), shownReading(address));
        QVERIFY(old->isHidden());
        QVERIFY(refreshFindsReadingsOld(address));
    }
    // Only the first unit answers again, with 33333; the second stays silent.
    if (firstReadAgain) {
        readings[MeteredAddress] = 33333;
        sim::ControlGear &first = m_bus->gear(MeteredAddress);
        setReadingsSilent(first, false);
        putActiveEnergy(first, readings.value(MeteredAddress));
        m_bus->select(m_bus->deviceNode(MeteredAddress));
        click("ParamUpdate");
        QVERIFY(jobsEnded());
    }

    // The same page and labels serve every unit, so after each select they must show that unit's
    // own text: with the first unit read again, "33333Wh" with the mark hidden for it, and
    // "22222Wh" still marked for the other.
    for (int address : units) {
        m_bus->select(m_bus->deviceNode(address));
        QCOMPARE(tabs()->currentWidget(), page);
        QCOMPARE(energy->text(), shownReading(address));
        QCOMPARE(old->isHidden(), firstReadAgain && address == MeteredAddress);
    }
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(m_bus->dialogs.messages.size(), 0);
}

void tst_MainWindowParams::writeAllSendsTheEditedParametersAndOemIdentity()
{
    m_bus->select(m_bus->deviceNode(0));
    // Read first, so the record and the page hold the unit's own values before anything is edited.
    click("ParamUpdate");
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    device->setValue(QLatin1String(ParamKey::MaxLevel), 180);
    auto *gtinEdit = m_bus->widget<QLineEdit>("OEM_GTIN");
    gtinEdit->setFocus();
    gtinEdit->selectAll();
    // After selecting all, the typed text replaces what the edit showed, as it would for a user.
    QTest::keyClicks(gtinEdit, QStringLiteral("123456"));
    // Cleared so only the write's run is compared.
    m_bus->dialogs.syncRuns.clear();

    click("ParamWrite");

    QCOMPARE(m_bus->dialogs.syncRuns, QStringList {saveTitle()});
    QCOMPARE(device->value(QLatin1String(ParamKey::OemGtin)).toString(), QStringLiteral("123456"));
    QCOMPARE(m_bus->gear(0).variables().maxLevel, quint8(180));
    const sim::MemoryBank bank1 = m_bus->gear(0).bank(1);
    quint64 gtin = 0;
    // Rebuilds the number from bank 1 locations 3 to 8, most significant byte first: 123456 is
    // stored as 00 00 00 01 E2 40, and the loop shifts those six bytes back to 123456.
    for (int location = 3; location < 9; ++location)
        gtin = (gtin << 8) | bank1.at(location);
    QCOMPARE(gtin, quint64(123456));
}

// A unit without memory bank 1 has no OEM identity: the edits show "000000000", which the
// write-all leaves out, and the unit's parts must still be written.
void tst_MainWindowParams::writeAllOfAUnitWithoutBank1WritesItsParts()
{
    m_bus.reset();
    std::unique_ptr<sim::SimBus> bus = WindowBus::fourUnits();
    // The bank is removed before the window is built, so the window only ever sees the unit
    // without bank 1.
    bus->gearAtShortAddress(0)->removeBank(1);
    m_bus = std::make_unique<WindowBus>(std::move(bus));
    QVERIFY(m_bus->addDevice(0));
    m_bus->select(m_bus->deviceNode(0));
    click("ParamUpdate");
    // After the read, the edit shows the unit's missing identity as all zeros.
    QCOMPARE(m_bus->widget<QLineEdit>("OEM_GTIN")->text(), QStringLiteral("000000000"));
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    device->setValue(QLatin1String(ParamKey::MaxLevel), 200);
    device->setValue(QLatin1String(ParamKey::FastFadeTime), 10);
    m_bus->dialogs.syncRuns.clear();

    click("ParamWrite");

    QCOMPARE(m_bus->dialogs.syncRuns, QStringList {saveTitle()});
    // The write must report no error even though it has no identity to send.
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(m_bus->gear(0).variables().maxLevel, quint8(200));
    QCOMPARE(m_bus->gear(0).variables().fastFadeTime, quint8(10));
}

void tst_MainWindowParams::writeOnePageSendsOnlyThatPart()
{
    m_bus->select(m_bus->deviceNode(0));
    click("ParamUpdate");
    tabs()->setCurrentIndex(Dt6Tab);
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    device->setValue(QLatin1String(ParamKey::FastFadeTime), 10);
    device->setValue(QLatin1String(ParamKey::MaxLevel), 150);
    // Set on the edit only; a single-page write of the DT6 tab must not take it.
    m_bus->widget<QLineEdit>("OEM_GTIN")->setText(QStringLiteral("99"));

    click("SingleParamWrite");

    QCOMPARE(m_bus->gear(0).variables().fastFadeTime, quint8(10));
    // Max level is not on the written tab, so the unit keeps 254, the same value the group test
    // expects of units that were not written.
    QCOMPARE(m_bus->gear(0).variables().maxLevel, quint8(254));
    QVERIFY(device->value(QLatin1String(ParamKey::OemGtin)).toString() != QStringLiteral("99"));
}

void tst_MainWindowParams::writeAllOfAGroupOrFolderGoesToItsTarget_data()
{
    QTest::addColumn<bool>("group");
    // Rows name what each index selects: 3 writes by broadcast, 0 writes to the address chosen in
    // the spin box.
    QTest::addColumn<int>("method"); // AddressingMethodSelect for the devices folder
    QTest::addColumn<QList<int>>("written");

    // Units 1 and 2 are put in group 5 by the test itself, so writing the group node must reach
    // only them.
    QTest::newRow("group 5") << true << -1 << QList<int> {1, 2};
    QTest::newRow("devices folder, broadcast") << false << 3 << QList<int> {0, 1, 2, 3};
    QTest::newRow("devices folder, unit 3") << false << 0 << QList<int> {3};
}

void tst_MainWindowParams::writeAllOfAGroupOrFolderGoesToItsTarget()
{
    QFETCH(bool, group);
    QFETCH(int, method);
    QFETCH(QList<int>, written);

    const int groupNumber = 5;
    // The mask 1u << 5 replaces the groups of units 1 and 2 with group 5 alone.
    for (int address : {1, 2})
        m_bus->gear(address).editVariables(
                [](sim::ControlGear::Variables &v) { v.groups = 1u << 5; });

    NodeItem *node = group ? m_bus->groupNode(groupNumber) : m_bus->model()->devicesFolder();
    m_bus->select(node);
    if (!group) {
        m_bus->widget<QComboBox>("AddressingMethodSelect")->setCurrentIndex(method);
        // The spin box is set in every folder row; only rows that write to a single address use
        // it.
        m_bus->widget<QSpinBox>("DeviceAddressSelect")->setValue(3);
    }
    // Set on the node's basic page: only what its pages set goes to the units.
    auto *maxLevel = tabs()->widget(0)->findChild<QSlider *>(QStringLiteral("MaxLevelSlider"));
    QVERIFY(maxLevel);
    // Only this slider is moved, so max level is the only value whose effect the test checks on
    // the units.
    maxLevel->setValue(160);

    click("ParamWrite");

    for (int address = 0; address < 4; ++address) {
        // Each unit written must hold 160; every other unit must still hold 254.
        QCOMPARE(m_bus->gear(address).variables().maxLevel,
                 quint8(written.contains(address) ? 160 : 254));
    }
}

void tst_MainWindowParams::returnOnALuminaireBoxWritesWhatItShows_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("location"); // of the field in bank 1
    QTest::addColumn<QByteArray>("before");
    // A null string means press Return without typing; any non-null string is typed over the box's
    // text first.
    QTest::addColumn<QString>("typed"); // null: Return on what the box shows
    QTest::addColumn<QByteArray>("after");

    // A default-constructed QString is null, so these rows take the Return-only branch.
    const QString nothing;
    QTest::newRow("light type not specified")
            << "LightType" << 0x23 << QByteArray::fromHex("00") << nothing
            << QByteArray::fromHex("00");
    QTest::newRow("light type, 0 typed")
            << "LightType" << 0x23 << QByteArray::fromHex("03") << "0" << QByteArray::fromHex("00");
    QTest::newRow("light type unknown")
            << "LightType" << 0x23 << QByteArray::fromHex("ff") << nothing
            << QByteArray::fromHex("ff");
    QTest::newRow("CCT part 209 implemented")
            << "CCT" << 0x21 << QByteArray::fromHex("fffe") << nothing
            << QByteArray::fromHex("fffe");
    QTest::newRow("CCT unknown")
            << "CCT" << 0x21 << QByteArray::fromHex("ffff") << nothing
            << QByteArray::fromHex("ffff");
    QTest::newRow("CCT beyond its range")
            << "CCT" << 0x21 << QByteArray::fromHex("4e20") << nothing
            << QByteArray::fromHex("4e20");
    QTest::newRow("CCT, 65534 typed")
            << "CCT" << 0x21 << QByteArray::fromHex("0a8c") << "65534"
            << QByteArray::fromHex("fffe");
    QTest::newRow("year beyond its range")
            << "Year" << 0x13 << QByteArray::fromHex("64") << nothing << QByteArray::fromHex("64");
    QTest::newRow("year unknown")
            << "Year" << 0x13 << QByteArray::fromHex("ff") << nothing << QByteArray::fromHex("ff");
    QTest::newRow("week unknown")
            << "Week" << 0x14 << QByteArray::fromHex("ff") << nothing << QByteArray::fromHex("ff");
    QTest::newRow("week beyond its range")
            << "Week" << 0x14 << QByteArray::fromHex("36") << nothing << QByteArray::fromHex("36");
    QTest::newRow("input power unknown")
            << "NomialInputPower" << 0x15 << QByteArray::fromHex("ffff") << nothing
            << QByteArray::fromHex("ffff");
    QTest::newRow("minimum-level power unknown")
            << "MinDimLevelPower" << 0x17 << QByteArray::fromHex("ffff") << nothing
            << QByteArray::fromHex("ffff");
    QTest::newRow("minimum mains unknown")
            << "NominalMinMainsVoltage" << 0x19 << QByteArray::fromHex("ffff") << nothing
            << QByteArray::fromHex("ffff");
    QTest::newRow("maximum mains unknown")
            << "NominalMaxMainsVoltage" << 0x1B << QByteArray::fromHex("ffff") << nothing
            << QByteArray::fromHex("ffff");
    QTest::newRow("light output unknown")
            << "NominalLightOutput" << 0x1D << QByteArray::fromHex("ffffff") << nothing
            << QByteArray::fromHex("ffffff");
    QTest::newRow("CRI unknown")
            << "CRI" << 0x20 << QByteArray::fromHex("ff") << nothing << QByteArray::fromHex("ff");
    QTest::newRow("CRI beyond its range")
            << "CRI" << 0x20 << QByteArray::fromHex("65") << nothing << QByteArray::fromHex("65");
}

// Return on a box of the luminaire page confirms what the box shows; the page's write then
// sends the unit what it showed.
void tst_MainWindowParams::returnOnALuminaireBoxWritesWhatItShows()
{
    QFETCH(QString, box);
    QFETCH(int, location);
    QFETCH(QByteArray, before);
    QFETCH(QString, typed);
    QFETCH(QByteArray, after);

    sim::ControlGear &gear = m_bus->gear(2);
    sim::MemoryBank bank = gear.bank(LuminaireBank);
    // Overwrites exactly as many bytes as the row gives, starting at the field's location, so the
    // bank's length is unchanged.
    bank.data.replace(location, before.size(), before);
    // The edited bank is stored back before the read, so the page loads these bytes into the box.
    gear.setBank(LuminaireBank, bank);
    m_bus->select(m_bus->deviceNode(2));
    click("ParamUpdate");
    int luminaireTab = -1;
    // Finds the luminaire tab by object name, not by index; if no tab has that name the index
    // stays -1 and the next check fails.
    for (int tab = 0; tab < tabs()->count(); ++tab) {
        if (tabs()->widget(tab)->objectName() == QLatin1String("LampInfomation"))
            luminaireTab = tab;
    }
    QVERIFY(luminaireTab >= 0);
    tabs()->setCurrentIndex(luminaireTab);

    auto *spinBox = tabs()->widget(luminaireTab)->findChild<QSpinBox *>(box);
    QVERIFY(spinBox);
    spinBox->setFocus(Qt::MouseFocusReason);
    if (!typed.isNull()) {
        // Ctrl+A selects all of the box's text, so the typed text replaces it instead of being
        // added to it.
        QTest::keyClick(spinBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spinBox, typed);
    }
    // Return confirms the box's value; in rows without typing it confirms exactly what the box
    // showed after the read.
    QTest::keyClick(spinBox, Qt::Key_Return);
    // Cleared so only errors raised by the write are checked.
    m_bus->dialogs.syncErrors.clear();

    click("SingleParamWrite");

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    // Compared as hex so a failure prints the bytes the unit holds next to those the row expects.
    QCOMPARE(gear.bank(LuminaireBank).data.mid(location, after.size()).toHex(), after.toHex());
}

QTEST_MAIN(tst_MainWindowParams)
#include "tst_mainwindow_params.moc"
