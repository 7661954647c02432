// The simulated control gear driven by raw frames: the send-twice rule, levels, the
// device-type walk, memory banks with DTR0 advancing and the lock byte, ENABLE DEVICE
// TYPE, colour values, and a random-address search by hand.

#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"
#include "helper_gearframes.h"

#include <QtTest>

#include <thread>

using namespace sim;
using namespace sim::GearCode;
using namespace testframes;

// Each private slot runs as one test, and a slot with a _data twin runs once per row that the twin
// adds, reading its columns with QFETCH. Expected answers are compared as code() values, and the
// rows use -1 where the unit gives no answer.
class TestControlGear : public QObject
{
    Q_OBJECT

private slots:
    void configurationNeedsTwoCopiesInARow_data();
    void configurationNeedsTwoCopiesInARow();
    void repeatCountsOnlyWithin100Ms_data();
    void repeatCountsOnlyWithin100Ms();
    void levelCommandsRespectLimits_data();
    void levelCommandsRespectLimits();
    void deviceTypesAreWalkedAfterQueryDeviceType();
    void bankReadsAdvanceDtr0_data();
    void bankReadsAdvanceDtr0();
    void partBanksEndAtTheirLastLocation_data();
    void partBanksEndAtTheirLastLocation();
    void bankWritesNeedEnableAndUnlock_data();
    void bankWritesNeedEnableAndUnlock();
    void enableDeviceTypeArmsOneCommand_data();
    void enableDeviceTypeArmsOneCommand();
    void colourValueAnswersHighByteAndLeavesLowByteInDtr0_data();
    void colourValueAnswersHighByteAndLeavesLowByteInDtr0();
    void rgbwafControlWaitsInTheTemporaryColour_data();
    void rgbwafControlWaitsInTheTemporaryColour();
    void temporaryColourIsStoredWithPowerOnLevel();
    void temporaryColourOfATypeTheUnitLacksIsIgnored_data();
    void temporaryColourOfATypeTheUnitLacksIsIgnored();
    void binarySearchAddressesTwoUnits_data();
    void binarySearchAddressesTwoUnits();
    void resetRestoresTheSearchAddress();
    void initialisationEndsAfter15MinutesOfBusTime();
    void busyAfterResetGivesNoAnswer();
};

// Any frame between the two SET MAX LEVEL copies breaks the pair and leaves the maximum at 254: a
// query, a DTR0 write, a frame to address 5, or a 24-bit frame. RESET behaves the same way: one
// copy keeps group 3 (mask 0x08), and the pair clears it to 0x00. A single INITIALISE leaves
// COMPARE unanswered. DAPC needs no second copy.
void TestControlGear::configurationNeedsTwoCopiesInARow_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("expected");

    const quint16 setMax = command(0, SetMaxLevel);
    const quint16 queryMax = command(0, QueryMaxLevel);
    const quint16 dtr200 = special(Dtr0, 200);
    QTest::newRow("twice") << Script {dtr200, setMax, setMax, queryMax} << 200;
    QTest::newRow("once") << Script {dtr200, setMax, queryMax} << 254;
    QTest::newRow("query between")
            << Script {dtr200, setMax, command(0, QueryStatus), setMax, queryMax} << 254;
    QTest::newRow("DTR0 between") << Script {dtr200, setMax, dtr200, setMax, queryMax} << 254;
    QTest::newRow("frame to another unit between")
            << Script {dtr200, setMax, command(5, QueryStatus), setMax, queryMax} << 254;
    QTest::newRow("24-bit frame between")
            << Script {dtr200, setMax, deviceBroadcast(DeviceCode::StartQuiescentMode), setMax,
                       queryMax}
            << 254;

    const quint16 addGroup3 = command(0, AddToGroup + 3);
    const quint16 reset = command(0, Reset);
    const quint16 queryGroups = command(0, QueryGroups0To7);
    QTest::newRow("reset once") << Script {addGroup3, addGroup3, reset, queryGroups} << 0x08;
    QTest::newRow("reset twice") << Script {addGroup3, addGroup3, reset, reset, queryGroups}
                                 << 0x00;

    const quint16 init = special(Initialise, InitialiseAll);
    const quint16 compare = special(Compare);
    QTest::newRow("initialise twice") << Script {init, init, compare} << int(Yes);
    QTest::newRow("initialise once") << Script {init, compare} << -1;

    QTest::newRow("DAPC acts at once")
            << Script {dapc(0, 0x80), command(0, QueryActualLevel)} << 0x80;
}

void TestControlGear::configurationNeedsTwoCopiesInARow()
{
    // The script's frames go out in order on a fresh bus, and only the code of the last answer is
    // compared.
    QFETCH(Script, script);
    QFETCH(int, expected);
    auto bus = BusPresets::oneAddressedUnit();
    // Every row runs with minimum level 100; the values the rows expect, 200 for the maximum and
    // 0x80 (128) after DAPC, lie above it, so no row's result comes from clamping to the minimum.
    bus->gear(0)->editVariables([](ControlGear::Variables &v) { v.minLevel = 100; });
    QCOMPARE(code(run(*bus, script)), expected);
}

// The first SET MAX LEVEL copy is always sent; each list entry adds one more copy after a real
// sleep of that many milliseconds. With {120, 0} the late copy misses the first copy's window,
// pairs with the prompt third one, and sets the maximum to 200.
void TestControlGear::repeatCountsOnlyWithin100Ms_data()
{
    QTest::addColumn<QList<int>>("pausesMs"); // real pauses before the second and later copies
    QTest::addColumn<int>("expected");

    // A pause on the caller's side is time on the bus too.
    QTest::newRow("back to back") << QList<int> {0} << 200;
    QTest::newRow("after 120 ms") << QList<int> {120} << 254;
    QTest::newRow("late copy, then a prompt third") << QList<int> {120, 0} << 200;
}

void TestControlGear::repeatCountsOnlyWithin100Ms()
{
    QFETCH(QList<int>, pausesMs);
    QFETCH(int, expected);
    auto bus = BusPresets::oneAddressedUnit();
    send(*bus, special(Dtr0, 200));
    send(*bus, command(0, SetMaxLevel));
    // qAsConst keeps the range-for from detaching the fetched list.
    for (int pause : qAsConst(pausesMs)) {
        // A zero pause sends the copy at once, so only the bus time of the frames lies between the
        // two copies.
        if (pause > 0)
            QTest::qSleep(pause);
        send(*bus, command(0, SetMaxLevel));
    }
    QCOMPARE(code(send(*bus, command(0, QueryMaxLevel))), expected);
}

// The frame column is a quint32 so it can hold both the helper frames and a group frame built by
// hand. before sets the actual level, and after is read straight from the gear rather than through
// a query.
void TestControlGear::levelCommandsRespectLimits_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<quint32>("frame");
    QTest::addColumn<int>("after");

    // Limits of the fixture: minimum 100, maximum 200, scene 0 at MASK, scene 1 at 150.
    QTest::newRow("DAPC below min") << 150 << quint32(dapc(0, 20)) << 100;
    QTest::newRow("DAPC above max") << 150 << quint32(dapc(0, 254)) << 200;
    QTest::newRow("DAPC 0 switches off") << 150 << quint32(dapc(0, 0)) << 0;
    QTest::newRow("DAPC MASK keeps level") << 150 << quint32(dapc(0, Mask)) << 150;
    QTest::newRow("OFF") << 150 << quint32(command(0, Off)) << 0;
    QTest::newRow("RECALL MAX LEVEL") << 0 << quint32(command(0, RecallMaxLevel)) << 200;
    QTest::newRow("RECALL MIN LEVEL") << 150 << quint32(command(0, RecallMinLevel)) << 100;
    QTest::newRow("STEP UP at max") << 200 << quint32(command(0, StepUp)) << 200;
    QTest::newRow("STEP UP when off") << 0 << quint32(command(0, StepUp)) << 0;
    QTest::newRow("STEP DOWN at min") << 100 << quint32(command(0, StepDown)) << 100;
    QTest::newRow("STEP DOWN AND OFF at min") << 100 << quint32(command(0, StepDownAndOff)) << 0;
    QTest::newRow("ON AND STEP UP from off") << 0 << quint32(command(0, OnAndStepUp)) << 100;
    QTest::newRow("GO TO SCENE without level") << 150 << quint32(command(0, GoToScene + 0)) << 150;
    QTest::newRow("GO TO SCENE 1") << 0 << quint32(command(0, GoToScene + 1)) << 150;
    QTest::newRow("broadcast OFF") << 150 << quint32(broadcast(Off)) << 0;
    // The address byte is GroupPattern ORed with group number 2 shifted left one place and with
    // SelectorBit; it goes in the high byte, above the OFF opcode. The unit is not in group 2, so
    // it stays at 150.
    QTest::newRow("group OFF, not a member")
            << 150 << quint32(((GroupPattern | (2 << 1) | SelectorBit) << 8) | Off) << 150;
}

void TestControlGear::levelCommandsRespectLimits()
{
    QFETCH(int, before);
    QFETCH(quint32, frame);
    QFETCH(int, after);
    auto bus = BusPresets::oneAddressedUnit();
    // The lambda captures before by value and changes the gear's variables in place before any
    // frame is sent. Scene 0 is left alone, so GO TO SCENE 0 finds MASK and keeps the level.
    bus->gear(0)->editVariables([before](ControlGear::Variables &v) {
        v.minLevel = 100;
        v.maxLevel = 200;
        v.actualLevel = quint8(before);
        v.sceneLevels[1] = 150;
    });
    send(*bus, frame);
    QCOMPARE(int(bus->gear(0)->actualLevel()), after);
}

void TestControlGear::deviceTypesAreWalkedAfterQueryDeviceType()
{
    auto bus = BusPresets::oneMultiPartUnit();
    // Before QUERY DEVICE TYPE, QUERY NEXT DEVICE TYPE has no walk to continue and gets no answer.
    QCOMPARE(code(send(*bus, command(0, QueryNextDeviceType))), -1);
    // A unit of several types answers MASK here. The six queries that follow return its five types
    // in ascending order and then NoMoreDeviceTypes.
    QCOMPARE(code(send(*bus, command(0, QueryDeviceType))), int(Mask));
    QList<int> types;
    for (int i = 0; i < 6; ++i)
        types << code(send(*bus, command(0, QueryNextDeviceType)));
    QCOMPARE(types, (QList<int> {6, 49, 50, 51, 52, NoMoreDeviceTypes}));

    // A unit with one device type answers that type, 8, directly.
    auto single = BusPresets::oneColourTemperatureUnit();
    QCOMPARE(code(send(*single, command(0, QueryDeviceType))), 8);
}

// DTR1 selects the bank, DTR0 the start location, and each listed answer comes from one READ
// MEMORY LOCATION. DTR0 grows by one per read even where no answer comes: bank 201 from 6 answers
// once, then twice not at all, and ends at 9. A missing bank leaves DTR0 at 3. From 254, DTR0 goes
// to 255 and stays there.
void TestControlGear::bankReadsAdvanceDtr0_data()
{
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("location");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("dtr0After");

    QTest::newRow("bank 201 from 4") << 201 << 4 << QList<int> {125, 250, 1} << 7;
    QTest::newRow("past the last location") << 201 << 6 << QList<int> {1, -1, -1} << 9;
    QTest::newRow("missing bank") << 150 << 3 << QList<int> {-1, -1} << 3;
    QTest::newRow("bank 0 knows the last bank") << 0 << 2 << QList<int> {207} << 3;
    QTest::newRow("DTR0 stops at 255") << 1 << 254 << QList<int> {-1, -1, -1} << 255;
    QTest::newRow("energy not measured is MASK")
            << 204 << 12 << QList<int> {0xFF, 0xFF, 0xFF, 0xFF} << 16;
    QTest::newRow("bank 0 location 1 is reserved") << 0 << 0 << QList<int> {0x1A, -1, 207} << 3;
    QTest::newRow("bank 1 has its indicator byte") << 1 << 1 << QList<int> {0x00, 0xFF} << 3;
}

// dtr0After is read from the gear directly, so checking it does not need another frame.
void TestControlGear::bankReadsAdvanceDtr0()
{
    QFETCH(int, bank);
    QFETCH(int, location);
    QFETCH(QList<int>, answers);
    QFETCH(int, dtr0After);
    auto bus = BusPresets::oneMultiPartUnit();
    send(*bus, special(Dtr1, quint8(bank)));
    send(*bus, special(Dtr0, quint8(location)));
    QList<int> got;
    for (int i = 0; i < answers.size(); ++i)
        got << code(send(*bus, command(0, ReadMemoryLocation)));
    QCOMPARE(got, answers);
    QCOMPARE(int(bus->gear(0)->dtr(0)), dtr0After);
}

// The last column is the bank's last accessible location. Every location from first to last must
// answer, and the one past it must not; bank 201, for example, answers at 4, 5 and 6 and not at 7.
void TestControlGear::partBanksEndAtTheirLastLocation_data()
{
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("bank 0 identification") << 0 << 3 << 0x1A;
    QTest::newRow("bank 1 luminaire data") << 1 << 3 << 0x77;
    QTest::newRow("bus power supply") << 201 << 4 << 6;
    QTest::newRow("active energy") << 202 << 4 << 15;
    QTest::newRow("apparent energy") << 203 << 4 << 15;
    QTest::newRow("load-side energy") << 204 << 4 << 15;
    QTest::newRow("control gear diagnostics") << 205 << 4 << 28;
    QTest::newRow("light source diagnostics") << 206 << 4 << 32;
    QTest::newRow("luminaire maintenance") << 207 << 4 << 7;
}

void TestControlGear::partBanksEndAtTheirLastLocation()
{
    QFETCH(int, bank);
    QFETCH(int, first);
    QFETCH(int, last);
    auto bus = BusPresets::oneMultiPartUnit();
    run(*bus, {special(Dtr1, quint8(bank)), special(Dtr0, quint8(first))});
    for (int location = first; location <= last; ++location)
        QVERIFY2(code(send(*bus, command(0, ReadMemoryLocation))) >= 0,
                 qPrintable(QString::number(location)));
    QCOMPARE(code(send(*bus, command(0, ReadMemoryLocation))), -1);
    // The bank also records its own last accessible location, and that byte must match the end
    // found by reading.
    QCOMPARE(int(bus->gear(0)->bank(bank).at(Bank::LastAccessibleLocation)), last);
}

// Lock value 0x55 opens the bank; 0xFF and 0x54 leave it locked, and location 3 keeps MASK.
// Without ENABLE WRITE MEMORY, the lock write itself fails too. Read-only locations and bank 0
// reject the write and keep their byte.
void TestControlGear::bankWritesNeedEnableAndUnlock_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("lockValue");
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("reply");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("byteAfter");

    // Bank 1 location 3 starts at MASK; location 0x11 (content format) is read-only.
    QTest::newRow("unlocked") << true << 1 << 0x55 << 3 << true << 0x12 << 0x12;
    QTest::newRow("no reply variant") << true << 1 << 0x55 << 3 << false << -1 << 0x12;
    QTest::newRow("still locked") << true << 1 << 0xFF << 3 << true << -1 << 0xFF;
    QTest::newRow("wrong unlock value") << true << 1 << 0x54 << 3 << true << -1 << 0xFF;
    QTest::newRow("write not enabled") << false << 1 << 0x55 << 3 << true << -1 << 0xFF;
    QTest::newRow("read-only location") << true << 1 << 0x55 << 0x11 << true << -1 << 0x00;
    QTest::newRow("bank 0 is read-only") << true << 0 << 0x55 << 3 << true << -1 << 0x00;
    QTest::newRow("diagnostics counter") << true << 206 << 0x55 << 4 << true << 0x12 << 0x12;
}

void TestControlGear::bankWritesNeedEnableAndUnlock()
{
    QFETCH(bool, enable);
    QFETCH(int, bank);
    QFETCH(int, lockValue);
    QFETCH(int, location);
    QFETCH(bool, reply);
    QFETCH(int, answer);
    QFETCH(int, byteAfter);
    auto bus = BusPresets::oneMultiPartUnit();
    ControlGear *gear = bus->gear(0);
    // Bank 0 location 3 is set to 0 first so that a rejected write, which leaves 0x00, can be told
    // apart from a stored 0x12. The local bank is edited and then written back through setBank.
    if (bank == 0) {
        MemoryBank b0 = gear->bank(0);
        b0.data[3] = 0;
        gear->setBank(0, b0);
    }

    // ENABLE WRITE MEMORY is a configuration command, so it counts only as two copies in a row.
    if (enable)
        run(*bus, {command(0, EnableWriteMemory), command(0, EnableWriteMemory)});
    // The lock byte is written through DTR0 like any other location, so DTR0 has to be pointed
    // back at the target location afterwards.
    run(*bus,
        {special(Dtr1, quint8(bank)), special(Dtr0, Bank::LockByte),
         special(WriteMemoryLocation, quint8(lockValue)), special(Dtr0, quint8(location))});
    const quint8 writeCommand = reply ? WriteMemoryLocation : WriteMemoryLocationNoReply;
    QCOMPARE(code(send(*bus, special(writeCommand, 0x12))), answer);
    QCOMPARE(int(gear->bank(bank).at(location)), byteAfter);
    // Once writing is enabled, DTR0 advances on every write, even one rejected as locked or
    // read-only: the still-locked row ends at 4. Without the enable, DTR0 stays where it was.
    QCOMPARE(int(gear->dtr(0)), enable ? location + 1 : location);
}

// ENABLE DEVICE TYPE 6 arms only the next command. Enabling type 8, putting a query in between, or
// sending a second DT6 command after the armed one gets no answer. One enable covers both copies
// of SELECT DIMMING CURVE and stores curve 1 from DTR0. An enable between the copies breaks the
// pair, so the curve stays 0.
void TestControlGear::enableDeviceTypeArmsOneCommand_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("expected");

    const quint16 enable6 = special(EnableDeviceType, 6);
    const quint16 gearType = command(0, Dt6::QueryGearType);
    const quint16 queryCurve = command(0, Dt6::QueryDimmingCurve);
    const quint16 selectCurve = command(0, Dt6::SelectDimmingCurve);
    const quint16 linear = special(Dtr0, 1);

    QTest::newRow("enabled") << Script {enable6, gearType} << 0x01;
    QTest::newRow("not enabled") << Script {gearType} << -1;
    QTest::newRow("other type enabled") << Script {special(EnableDeviceType, 8), gearType} << -1;
    QTest::newRow("a query between") << Script {enable6, command(0, QueryStatus), gearType} << -1;
    QTest::newRow("second command not armed")
            << Script {enable6, command(0, Dt6::QueryFeatures), gearType} << -1;
    QTest::newRow("config command with its repeat")
            << Script {linear, enable6, selectCurve, selectCurve, enable6, queryCurve} << 1;
    QTest::newRow("config command sent once")
            << Script {linear, enable6, selectCurve, enable6, queryCurve} << 0;
    QTest::newRow("enable before each copy breaks the pair")
            << Script {linear, enable6, selectCurve, enable6, selectCurve, enable6, queryCurve}
            << 0;
    QTest::newRow("extended version")
            << Script {enable6, command(0, QueryExtendedVersionNumber)} << 0x04;
    QTest::newRow("extended version, not enabled")
            << Script {command(0, QueryExtendedVersionNumber)} << -1;
}

void TestControlGear::enableDeviceTypeArmsOneCommand()
{
    QFETCH(Script, script);
    QFETCH(int, expected);
    // A bare bus with only the LED unit, at the address the frames use.
    auto bus = std::make_unique<SimBus>();
    BusPresets::addLedUnit(*bus, 0);
    QCOMPARE(code(run(*bus, script)), expected);
}

// The high byte of the colour value is the answer, and the low byte is left in DTR0, read back by
// QUERY CONTENT DTR0. Coolest 153 = 0x0099 gives 0x00 and then 0x99; warmest 370 = 0x0172 gives
// 0x01 and then 0x72. An x value on a unit without xy gives 0xFF in both. An 8-bit value leaves
// the selector in DTR0.
void TestControlGear::colourValueAnswersHighByteAndLeavesLowByteInDtr0_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("dtr0After");

    // The fixture: limits 153 (0x0099) to 370 (0x0172) mirek, actual Tc 250 (0x00FA).
    QTest::newRow("Tc coolest") << int(Dt8::SelTcCoolest) << 0x00 << 0x99;
    QTest::newRow("Tc physical warmest") << int(Dt8::SelTcPhysicalWarmest) << 0x01 << 0x72;
    QTest::newRow("report Tc") << int(Dt8::SelReportBase + Dt8::SelTc) << 0x00 << 0xFA;
    QTest::newRow("report x, not xy capable")
            << int(Dt8::SelReportBase + Dt8::SelX) << 0xFF << 0xFF;
    QTest::newRow("report colour type is 8-bit")
            << int(Dt8::SelReportColourType) << int(Dt8::TypeTc) << int(Dt8::SelReportColourType);
}

void TestControlGear::colourValueAnswersHighByteAndLeavesLowByteInDtr0()
{
    QFETCH(int, selector);
    QFETCH(int, answer);
    QFETCH(int, dtr0After);
    auto bus = BusPresets::oneColourTemperatureUnit();
    send(*bus, command(0, QueryActualLevel)); // the actual colour becomes the report
    // The selector must be in DTR0 before ENABLE DEVICE TYPE 8, which arms only QUERY COLOUR VALUE
    // right after it.
    const BusAnswer got = run(*bus,
                              {special(Dtr0, quint8(selector)), special(EnableDeviceType, 8),
                               command(0, Dt8::QueryColourValue)});
    QCOMPARE(code(got), answer);
    QCOMPARE(code(send(*bus, command(0, QueryContentDtr0))), dtr0After);
}

void TestControlGear::rgbwafControlWaitsInTheTemporaryColour_data()
{
    QTest::addColumn<int>("selector");
    // Selectors 207 and 208 give the temporary control and colour type, 0x07 and RGBWAF, until
    // activation; after activation they read MASK. Selectors 239 and 240 report the actual values,
    // which change from 0x3F and Tc to 0x07 and RGBWAF.
    QTest::addColumn<int>("beforeActivation");
    QTest::addColumn<int>("afterActivation");

    // The unit starts at colour temperature 250 mirek with RGBWAF control 0x3F; the test
    // sets a temporary RGBWAF control of 0x07 and then activates it.
    QTest::newRow("RGBWAF control") << int(Dt8::SelRgbwafControl) << 0x3F << 0x07;
    QTest::newRow("temporary RGBWAF control") << 207 << 0x07 << int(Mask);
    QTest::newRow("temporary colour type") << 208 << int(Dt8::TypeRgbwaf) << int(Mask);
    QTest::newRow("report RGBWAF control") << 239 << 0x3F << 0x07;
    QTest::newRow("report colour type") << 240 << int(Dt8::TypeTc) << int(Dt8::TypeRgbwaf);
}

void TestControlGear::rgbwafControlWaitsInTheTemporaryColour()
{
    QFETCH(int, selector);
    QFETCH(int, beforeActivation);
    QFETCH(int, afterActivation);

    auto bus = std::make_unique<SimBus>();
    ControlGear *gear = BusPresets::addColourTemperatureUnit(*bus, 0);
    gear->editSettings([](ControlGear::Settings &s) {
        s.colourTypeFeatures = Dt8::FeatureTc | 0x60; // and three RGBWAF channels
    });
    // The opcode is kept in a variable because special() is called with it before every DT8
    // command, each of which needs its own enable.
    const quint8 enable8 = EnableDeviceType;
    // Each query re-sends QUERY ACTUAL LEVEL first, so the report reflects the colour at that
    // moment, before or after activation.
    auto query = [&]() {
        send(*bus, command(0, QueryActualLevel)); // the actual colour becomes the report
        return code(run(*bus,
                        {special(Dtr0, quint8(selector)), special(enable8, 8),
                         command(0, Dt8::QueryColourValue)}));
    };

    // This sets only the temporary RGBWAF control; the next check shows that the actual control is
    // still 0x3F.
    run(*bus,
        {special(Dtr0, 0x07), special(enable8, 8), command(0, Dt8::SetTemporaryRgbwafControl)});
    QCOMPARE(query(), beforeActivation);
    QCOMPARE(code(run(*bus, {special(enable8, 8), command(0, Dt8::QueryRgbwafControl)})), 0x3F);

    // ACTIVATE moves the temporary colour into the actual one, which is why the temporary
    // selectors read MASK afterwards.
    run(*bus, {special(enable8, 8), command(0, Dt8::Activate)});
    QCOMPARE(query(), afterActivation);
    QCOMPARE(code(run(*bus, {special(enable8, 8), command(0, Dt8::QueryRgbwafControl)})), 0x07);
}

void TestControlGear::temporaryColourIsStoredWithPowerOnLevel()
{
    auto bus = BusPresets::oneColourTemperatureUnit();
    // DTR1:DTR0 = 0:182 sets a temporary Tc of 182 mirek. The SET POWER ON LEVEL pair then stores
    // DTR0 229 together with that temporary colour.
    run(*bus,
        {special(Dtr0, 182), special(Dtr1, 0), special(EnableDeviceType, 8),
         command(0, Dt8::SetTemporaryColourTemperature), special(Dtr0, 229),
         command(0, SetPowerOnLevel), command(0, SetPowerOnLevel)});
    QCOMPARE(code(send(*bus, command(0, QueryPowerOnLevel))), 229);
    // The high byte is 0, and DTR0 then holds 182, so the report gives 0x00B6, the stored colour,
    // not the actual 250.
    const BusAnswer high = run(*bus,
                               {special(Dtr0, Dt8::SelReportBase + Dt8::SelTc),
                                special(EnableDeviceType, 8), command(0, Dt8::QueryColourValue)});
    QCOMPARE(code(high), 0);
    QCOMPARE(code(send(*bus, command(0, QueryContentDtr0))), 182);
    // The actual colour did not change: the temporary colour went to the power-on level.
    QCOMPARE(bus->gear(0)->variables().colour.tc, quint16(250));
}

// Each script loads its value into the DTRs and ends with its own ENABLE DEVICE TYPE 8. The
// features column replaces the unit's colour-type features, and taken says whether the unit may
// accept that kind of colour.
void TestControlGear::temporaryColourOfATypeTheUnitLacksIsIgnored_data()
{
    QTest::addColumn<int>("features");
    QTest::addColumn<Script>("setColour"); // after ENABLE DEVICE TYPE 8
    QTest::addColumn<bool>("taken");

    const Script tc {special(Dtr0, 0xE6), special(Dtr1, 0), special(EnableDeviceType, 8),
                             command(0, Dt8::SetTemporaryColourTemperature)};
    const Script x {special(Dtr0, 0x34), special(Dtr1, 0x12), special(EnableDeviceType, 8),
                            command(0, Dt8::SetTemporaryX)};
    const Script primary2 {special(Dtr0, 0x34), special(Dtr1, 0x12), special(Dtr2, 2),
                                   special(EnableDeviceType, 8),
                                   command(0, Dt8::SetTemporaryPrimaryNDimlevel)};
    const Script rgb {special(Dtr0, 10), special(Dtr1, 20), special(Dtr2, 30),
                              special(EnableDeviceType, 8),
                              command(0, Dt8::SetTemporaryRgbDimlevel)};
    QTest::newRow("colour temperature, Tc unit") << int(Dt8::FeatureTc) << tc << true;
    QTest::newRow("colour temperature, xy unit") << int(Dt8::FeatureXy) << tc << false;
    QTest::newRow("x, xy unit") << int(Dt8::FeatureXy) << x << true;
    QTest::newRow("x, Tc unit") << int(Dt8::FeatureTc) << x << false;
    QTest::newRow("primary 2, three primaries") << 0x0C << primary2 << true;
    QTest::newRow("primary 2, two primaries") << 0x08 << primary2 << false;
    QTest::newRow("RGB, three channels") << 0x60 << rgb << true;
    QTest::newRow("RGB, no channels") << int(Dt8::FeatureTc) << rgb << false;
}

void TestControlGear::temporaryColourOfATypeTheUnitLacksIsIgnored()
{
    QFETCH(int, features);
    QFETCH(Script, setColour);
    QFETCH(bool, taken);

    auto bus = BusPresets::oneColourTemperatureUnit();
    bus->gear(0)->editSettings(
            [features](ControlGear::Settings &s) { s.colourTypeFeatures = quint8(features); });
    // Stored with a level, or activated: a colour the unit lacks leaves it as it was.
    const GearColour before = bus->gear(0)->variables().colour;
    const GearColour powerOnBefore = bus->gear(0)->variables().powerOnColour;
    // The power-on level 229 is stored whether or not the colour is accepted; only the power-on
    // colour depends on the unit's features.
    run(*bus, setColour + Script {special(Dtr0, 229), command(0, SetPowerOnLevel),
                                  command(0, SetPowerOnLevel)});
    QCOMPARE(bus->gear(0)->variables().powerOnColour == powerOnBefore, !taken);
    QCOMPARE(bus->gear(0)->variables().powerOnLevel, quint8(229));
    // The script is sent again so that a temporary colour is set before ACTIVATE, which is armed
    // by its own enable.
    run(*bus, setColour + Script {special(EnableDeviceType, 8), command(0, Dt8::Activate)});
    QCOMPARE(bus->gear(0)->variables().colour == before, !taken);
}

void TestControlGear::binarySearchAddressesTwoUnits_data()
{
    // With two units answering alike at once, the bus gives either a framing error or a clean
    // answer, and the search must succeed in both cases.
    QTest::addColumn<bool>("equalAnswersCollide");
    QTest::newRow("equal answers collide") << true;
    QTest::newRow("equal answers clean") << false;
}

void TestControlGear::binarySearchAddressesTwoUnits()
{
    QFETCH(bool, equalAnswersCollide);
    auto bus = BusPresets::twoUnaddressedUnits();
    bus->setEqualAnswers(equalAnswersCollide ? SimBus::EqualAnswers::FramingError
                                             : SimBus::EqualAnswers::CleanAnswer);
    const quint16 init = special(Initialise, InitialiseUnaddressed);
    const quint16 randomise = special(Randomise);
    // Initialise and randomise are configuration commands, so each is sent twice.
    run(*bus, {init, init, randomise, randomise});

    const QList<quint32> expected {BusPresets::FirstRandomAddress, BusPresets::SecondRandomAddress};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(findLowestRandomAddress(*bus), qint64(expected.at(i)));
        // The short address is sent as (i << 1) | 1: 0x01 for the first unit and 0x03 for the
        // second, which become short addresses 0 and 1. QUERY SHORT ADDRESS answers in that same
        // form.
        const quint8 address = quint8((i << 1) | 1);
        send(*bus, special(ProgramShortAddress, address));
        QCOMPARE(code(send(*bus, special(VerifyShortAddress, address))), int(Yes));
        QCOMPARE(code(send(*bus, special(QueryShortAddress))), int(address));
        // WITHDRAW takes the addressed unit out of later searches, so the next search finds the
        // other random address, and after both are withdrawn the search returns -1.
        send(*bus, special(Withdraw));
    }
    QCOMPARE(findLowestRandomAddress(*bus), qint64(-1));
    // TERMINATE ends initialisation, so COMPARE afterwards gets no answer.
    send(*bus, special(Terminate));

    QCOMPARE(bus->gear(0)->shortAddress(), quint8(0));
    QCOMPARE(bus->gear(1)->shortAddress(), quint8(1));
    QCOMPARE(bus->gear(0)->initialisationState(), ControlGear::InitialisationState::Disabled);
    QCOMPARE(code(send(*bus, special(Compare))), -1);
}

void TestControlGear::resetRestoresTheSearchAddress()
{
    auto bus = BusPresets::oneAddressedUnit();
    const quint16 init = special(Initialise, InitialiseAll);
    // SEARCHADDRH, M and L set the three bytes one at a time, which gives 0x123456.
    run(*bus,
        {init, init, special(SearchAddrH, 0x12), special(SearchAddrM, 0x34),
         special(SearchAddrL, 0x56)});
    QCOMPARE(bus->gear(0)->searchAddress(), 0x123456u);
    // A RESET pair, not a single copy, is needed to bring the search address back to
    // NoRandomAddress.
    run(*bus, {command(0, Reset), command(0, Reset)});
    QCOMPARE(bus->gear(0)->searchAddress(), NoRandomAddress);
}

// The 15-minute limit is measured on the bus clock, which each transaction moves forward, so the
// test reaches it by sending PINGs, not by sleeping.
void TestControlGear::initialisationEndsAfter15MinutesOfBusTime()
{
    auto bus = BusPresets::oneAddressedUnit();
    bus->setLogLimit(10);
    const quint16 init = special(Initialise, InitialiseAll);
    run(*bus, {init, init});
    const qint64 initialisedAt = bus->clockUs();
    // The bus clock counts microseconds, so one minute is 60,000,000.
    constexpr qint64 Minute = 60 * qint64(1000000);

    // PING takes bus time and leaves the initialisation state alone.
    auto pingUntil = [&](qint64 clockUs) {
        while (bus->clockUs() < clockUs)
            send(*bus, special(Ping));
    };
    pingUntil(initialisedAt + 14 * Minute);
    QCOMPARE(code(send(*bus, special(Compare))), int(Yes));
    // Adding the bus time of one 16-bit frame makes sure the clock is past the 15-minute limit
    // before COMPARE is sent.
    pingUntil(initialisedAt + 15 * Minute + SimBus::transactionUs(16, false));
    QCOMPARE(code(send(*bus, special(Compare))), -1);
    QCOMPARE(bus->gear(0)->initialisationState(), ControlGear::InitialisationState::Disabled);
}

void TestControlGear::busyAfterResetGivesNoAnswer()
{
    auto bus = BusPresets::oneAddressedUnit();
    bus->gear(0)->editSettings(
            [](ControlGear::Settings &s) { s.busyAfterReset = std::chrono::milliseconds(300); });
    run(*bus, {command(0, Reset), command(0, Reset)});
    // During the busy time a query gets no answer at all.
    QCOMPARE(code(send(*bus, command(0, QueryStatus))), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(320));
    QVERIFY(code(send(*bus, command(0, QueryStatus))) >= 0);
}

// QTEST_GUILESS_MAIN provides main without a GUI application, and the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestControlGear)
#include "tst_controlgear.moc"
