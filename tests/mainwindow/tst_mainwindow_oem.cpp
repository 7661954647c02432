// The OEM identity rows of the device page (read, edit, write, counting up) and the
// memory-bank editor, against the banks of the simulated units; and the bank writes of unit
// after unit (OEM numbers, write all, the diagnostics page), each reaching its unit alone.

#include "gearbanks.h"
#include "helper_windowbus.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "pages/diagnosticsmaintenance.h"
#include "sim/buspresets.h"
#include "sim/controldevice.h"
#include "sim/controlgearcodes.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {

// Drives the main window through a WindowBus over simulated DALI units, then checks four things:
// the units' memory banks, the window's device records, its fields, and the sync dialogs it
// raised. The buttons are clicked and the fields typed into as a user would. init builds four
// units at short addresses 0 to 3 and puts each in the tree. Cases that need the luminaire line
// replace that bus through startLine, and the unknown-identity and bank-editor cases build their
// own; each of these resets m_bus first, so the old window is gone before the new one is made. The
// free helpers plant and assemble big-endian bank values and build the READ and DTR frames that
// the fault calls on SimBus match. Faults such as losePowerAfter, spoilAnswers and spoilForward
// are armed just before the click whose traffic they must hit.
const int OemBank = 1;
// The GTIN takes six bytes at locations 3 to 8, and the identification number follows at 9 to 16.
// The fourteen bytes from location 3 therefore hold the whole identity, which is the span the
// unknownIdentity rows lay in and compare.
const int OemGtinLocation = 3;
const int OemGtinLength = 6;
const int OemNumberLocation = 9;
const int OemNumberLength = 8;
const char Unprogrammed[] = "18446744073709551615"; // eight bytes of 0xFF
// Banks and locations of the diagnostics and luminaire pages; valuePlace maps the job kinds "cri"
// and "counter" onto them.
const int LampBank = 206;
const int ResettableStartsLocation = 4; // 3 bytes
const int MaintenanceBank = 207;
const int UsefulLifeLocation = 4; // 1 byte, thousand hours
const int LuminaireInfoBank = 1; // the luminaire data follow the OEM identity
// CRI shares bank 1 with the OEM identity: one byte at location 32, well past the identity's last
// location, 16.
const int CriLocation = 32;
const int TopBank = 42; // a maker's bank that runs to location 0xFE
// A bank number no simulated unit is given in this file, so a read of it gets no answers at all.
const int LackedBank = 43;
// The byte of a bank that brokenBankJobLeavesNoUnitOpenForWriting expects to read 0xFF once a
// broken write job is over.
const int LockLocation = 2;
const quint8 MemoryWriteByte = 0xC7; // WRITE MEMORY LOCATION (DTR1, DTR0, data)
// MemoryWriteByte in the upper byte of a 16-bit value. writeAllReportsAnOemNumberNotTaken puts it
// in a unit's silentCodes, so the unit's memory-write answers are lost.
const quint16 MemoryWriteCode = 0xC700;
// The title of the sync error raised when a bank read fails. Failed reads are checked by comparing
// syncErrors with a list holding exactly this one entry.
const char BankReadErrorTitle[] = "BANK读取错误";

// The frames of a memory-bank read of the unit at the address: READ MEMORY LOCATION, and
// the DTR0 and DTR1 presets that go before the first READ, for control gear (16 bits) and
// control devices (24 bits, IEC 62386-103).
quint32 readFrame(int deviceClass, int address)
{
    // A control device frame has 24 bits: the address byte (address shifted left, low bit set) on
    // top, the instance byte in the middle and the opcode at the bottom. For address 5 the top
    // byte is 0x0B.
    if (deviceClass == DeviceData::Class103)
        return (quint32((address << 1) | 1) << 16) | (quint32(sim::DeviceCode::InstanceDevice) << 8)
                | sim::DeviceCode::ReadMemoryLocation;
    // Control gear frames have 16 bits: the same address byte over the opcode. Address 0 gives
    // 0x01 in the upper byte; address 6 gives 0x0D.
    return (quint32((address << 1) | 1) << 8) | sim::GearCode::ReadMemoryLocation;
}
// Builds the frame that loads DTR0 (index 0) or DTR1 (index 1) with a value. A spoil call can then
// match exactly the preset that a bank read sends for a given first location or bank number.
quint32 dtrFrame(int deviceClass, int index, int value)
{
    // Devices send the presets as special commands, the register chosen by adding the index to
    // Dtr0's code, so index 1 gives the code right after Dtr0's.
    if (deviceClass == DeviceData::Class103)
        return (quint32(sim::DeviceCode::SpecialCommand) << 16)
                | (quint32(sim::DeviceCode::Dtr0 + index) << 8) | quint32(value);
    // Gear has a separate code for each register; any index other than 0 selects DTR1.
    return (quint32(index == 0 ? sim::GearCode::Dtr0 : sim::GearCode::Dtr1) << 8) | quint32(value);
}

// A luminaire line: luminaires (banks 1, 206 and 207) at 0 and 6, each with its maker's
// OEM GTIN and identification number, and LED units at 3, 4 and 5. Equal answers of
// several units arrive merged into one clean frame or as a collision.
const QList<int> Luminaires {0, 6};
// Entry i of each list belongs to Luminaires.at(i): unit 0 gets the first GTIN and number, unit 6
// the second.
const QList<quint64> LuminaireGtins {4098765000017ULL, 4098765000024ULL};
const QList<quint64> LuminaireNumbers {20250101000001ULL, 20250101000006ULL};
// These are added after both luminaires. oemReadTakesOnlyWhatTheUnitHolds counts on that order
// when it takes Luminaires.size(), 2, as the gear index of unit 3.
const QList<int> LedUnits {3, 4, 5};

// Reads length bytes of bank 1 from location onward as one big-endian number, the first byte most
// significant. Bytes 00 00 01 02 03 04 give 0x01020304, that is 16909060; six 0xFF bytes give 2^48
// − 1, that is 281474976710655. Beyond eight bytes the first ones would be shifted out of the
// 64-bit value.
quint64 bankNumber(const sim::ControlGear &gear, int location, int length)
{
    const sim::MemoryBank bank = gear.bank(OemBank);
    quint64 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | bank.at(location + i);
    return value;
}

// Plants raw bytes in a bank of the simulated unit without any bus traffic. It changes a copy and
// hands it back through setBank, so nothing reaches the unit before that call. Only values 0 to
// 255 keep their meaning through the char cast, and the locations must already exist in the bank's
// data, since QByteArray's operator[] does not grow it.
void putBankBytes(sim::ControlGear &gear, int location, const QList<int> &bytes,
                  int number = OemBank)
{
    sim::MemoryBank bank = gear.bank(number);
    for (int i = 0; i < bytes.size(); ++i)
        bank.data[location + i] = char(bytes.at(i));
    gear.setBank(number, bank);
}

// The caller owns the returned bus; startLine hands it straight to a WindowBus.
std::unique_ptr<sim::SimBus> luminaireLine(bool merged)
{
    auto bus = std::make_unique<sim::SimBus>();
    for (int i = 0; i < Luminaires.size(); ++i) {
        // The preset returns the unit it added, so its bank 1 can be given this maker's identity
        // at once.
        sim::ControlGear *luminaire
                = sim::BusPresets::addMultiPartUnit(*bus, quint8(Luminaires.at(i)));
        putBankNumber(*luminaire, OemBank, OemGtinLocation, OemGtinLength, LuminaireGtins.at(i));
        putBankNumber(*luminaire, OemBank, OemNumberLocation, OemNumberLength,
                      LuminaireNumbers.at(i));
    }
    for (int address : LedUnits)
        sim::BusPresets::addLedUnit(*bus, quint8(address));
    bus->setEqualAnswers(merged ? sim::SimBus::EqualAnswers::CleanAnswer
                                : sim::SimBus::EqualAnswers::FramingError);
    return bus;
}

// Types the text into the box as a user does, replacing what it shows, and presses Return.
void typeInto(QWidget *box, const QString &text)
{
    // Focus comes first so the key events reach the box. Ctrl+A then selects the whole text, so
    // the typed characters replace it instead of being appended.
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    // Return commits the entry. leavingAnEditStoresItWithoutBusTraffic shows that this alone
    // stores the value in the record, with no bus traffic.
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data fills the rows for the case of the
// same name, which reads them with QFETCH. init and cleanup run around every case and every row,
// so each row starts from a fresh window over four units.
class tst_MainWindowOem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unprogrammedNumberSurvivesReadAndWrite();
    void gtinReadAssemblesTheLocations_data();
    void gtinReadAssemblesTheLocations();
    void gtinWriteProgramsTheUnit();
    void folderWriteProgramsEveryUnitAndCountsUp_data();
    void folderWriteProgramsEveryUnitAndCountsUp();
    void gtinAboveItsRangeIsRefusedWhileTyping();
    void leavingAnEditStoresItWithoutBusTraffic();
    void fieldWithoutANumberWritesNothing_data();
    void fieldWithoutANumberWritesNothing();
    void unknownIdentityIsWrittenOnlyAsTyped_data();
    void unknownIdentityIsWrittenOnlyAsTyped();
    void bankEditorReadsIntoTheTable_data();
    void bankEditorReadsIntoTheTable();
    void deviceToolsShowTheUnitChosenOnTheBankEditor();
    void bankEditorTargetsTheUnitChosenOnTheDeviceTools();
    void oemWritesOfUnitAfterUnitStayWithEachUnit_data();
    void oemWritesOfUnitAfterUnitStayWithEachUnit();
    void writeAllOfUnitAfterUnitStaysWithEachUnit_data();
    void writeAllOfUnitAfterUnitStaysWithEachUnit();
    void diagnosticsWritesOfUnitAfterUnitStayWithEachUnit_data();
    void diagnosticsWritesOfUnitAfterUnitStayWithEachUnit();
    void oemNumberSeriesGivesEachUnitItsNumber_data();
    void oemNumberSeriesGivesEachUnitItsNumber();
    void brokenBankJobLeavesNoUnitOpenForWriting_data();
    void brokenBankJobLeavesNoUnitOpenForWriting();
    void folderOemNumberGoesOutOnlyByItsButtons_data();
    void folderOemNumberGoesOutOnlyByItsButtons();
    void countingUpLeavesTheGtinAsTyped();
    void numberSeriesMovesOnOnlyAfterAConfirmedWrite_data();
    void numberSeriesMovesOnOnlyAfterAConfirmedWrite();
    void writeAllReportsAnOemNumberNotTaken_data();
    void writeAllReportsAnOemNumberNotTaken();
    void oemReadTakesOnlyWhatTheUnitHolds_data();
    void oemReadTakesOnlyWhatTheUnitHolds();
    void bankEditorShowsEachLocationItsOwnByte_data();
    void bankEditorShowsEachLocationItsOwnByte();

private:
    void click(const char *name)
    {
        // Looks the button up by object name through the WindowBus and sends it a left click, so
        // the window runs whatever the button is connected to, as for a user.
        QTest::mouseClick(m_bus->widget<QAbstractButton>(name), Qt::LeftButton);
    }
    // The window over the luminaire line, its luminaires in the tree.
    void startLine(bool merged)
    {
        // Destroys the current window and bus before the new ones are built, so the old window is
        // gone by the time the new one is made.
        m_bus.reset();
        m_bus = std::make_unique<WindowBus>(luminaireLine(merged));
        // Only 0 and 6 enter the tree. The LED units stay on the bus without a node until a case
        // adds one, as writeAllReportsAnOemNumberNotTaken does.
        for (int address : Luminaires)
            QVERIFY(m_bus->addDevice(address));
    }
    // Shows the unit and reads all its parameters, as "全局读取" does.
    void readAll(int address)
    {
        // Selecting the node makes it the unit the device page shows, so ParamUpdate reads that
        // unit.
        m_bus->select(m_bus->deviceNode(address));
        click("ParamUpdate");
    }
    void showDiagnostics()
    {
        auto *page = m_bus->window()->findChild<DiagnosticsMaintenance *>();
        // A failed QVERIFY here returns from this helper only; the calling case keeps running,
        // though the failure is already recorded.
        QVERIFY(page);
        m_bus->widget<QTabWidget>("DevicePages")->setCurrentWidget(page);
    }
    QWidget *diagnosticsBox(const char *name) const
    {
        // Searches only inside the diagnostics page, so a name that also occurs elsewhere in the
        // window cannot be picked up. The page is looked up anew on each call and must be present.
        return m_bus->window()->findChild<DiagnosticsMaintenance *>()->findChild<QWidget *>(
                QLatin1String(name));
    }
    // Gives the unit the value through the window's path for the kind of bank job: "oem"
    // the identification number's write button, "cri" the luminaire page, "counter" the
    // diagnostics page's resettable lamp starts.
    void writeOnPage(const QString &kind, int address, const QString &value)
    {
        // Every kind starts by showing the target unit, so the job is aimed at that address alone.
        m_bus->select(m_bus->deviceNode(address));
        if (kind == QLatin1String("oem")) {
            // The identification number has its own write button, so this kind never uses
            // SingleParamWrite.
            typeInto(m_bus->widget<QLineEdit>("OEM_IdentifyNumber"), value);
            click("OENSN_Write");
            return;
        }
        auto *tabs = m_bus->widget<QTabWidget>("DevicePages");
        // Any kind other than "cri" falls to the diagnostics branch, so "counter" and unknown
        // kinds alike type into the resettable lamp starts.
        const char *page = kind == QLatin1String("cri") ? "LampInfomation" : nullptr;
        if (page) {
            // Tabs are matched by object name, not by position. With no match the current tab
            // stays, and the CRI box is looked up there.
            for (int tab = 0; tab < tabs->count(); ++tab) {
                if (tabs->widget(tab)->objectName() == QLatin1String(page))
                    tabs->setCurrentIndex(tab);
            }
            typeInto(tabs->currentWidget()->findChild<QWidget *>(QStringLiteral("CRI")), value);
        } else {
            showDiagnostics();
            typeInto(diagnosticsBox("LightStartResettableCnt"), value);
        }
        // The luminaire page and the diagnostics page both send their single value with this one
        // button.
        click("SingleParamWrite");
    }
    // Where the kind of bank job keeps its value: bank, location and width.
    static QList<int> valuePlace(const QString &kind)
    {
        // The three values are bank, first location and byte count, in the order bankNumber takes
        // them after the unit.
        if (kind == QLatin1String("oem"))
            return {OemBank, OemNumberLocation, OemNumberLength};
        if (kind == QLatin1String("cri"))
            return {LuminaireInfoBank, CriLocation, 1};
        // Covers "counter" and any other kind: three bytes of resettable lamp starts in bank 206.
        return {LampBank, ResettableStartsLocation, 3};
    }
    quint64 valueOf(int address, const QString &kind)
    {
        // Reads the simulated unit's bank directly, so the value is what the unit holds, not what
        // the window believes it holds.
        const QList<int> place = valuePlace(kind);
        return bankNumber(m_bus->gear(address), place.at(0), place.at(1), place.at(2));
    }
    void selectFolderAddress(int address)
    {
        // The folder's page writes to whatever unit the address spin box names once short
        // addressing is chosen, so one folder can aim at unit after unit.
        m_bus->select(m_bus->model()->devicesFolder());
        m_bus->widget<QComboBox>("AddressingMethodSelect")
                ->setCurrentIndex(DALI_Instruction::ShortAddress);
        m_bus->widget<QSpinBox>("DeviceAddressSelect")->setValue(address);
    }
    static void addEqualAnswerRows()
    {
        // A shared row set for the cases that only vary how equal answers come back; each such
        // case reads the column with QFETCH(bool, merged).
        QTest::addColumn<bool>("merged");
        QTest::newRow("equal answers merged") << true;
        QTest::newRow("equal answers colliding") << false;
    }

    // Owns the window and its simulated bus; every case reaches widgets, records and units through
    // it.
    std::unique_ptr<WindowBus> m_bus;
};

void tst_MainWindowOem::init()
{
    // fourUnits gives gear at short addresses 0 to 3. addDevice puts each into the tree, so
    // deviceNode and master()->device can find it.
    m_bus = std::make_unique<WindowBus>(WindowBus::fourUnits());
    for (int address = 0; address < 4; ++address)
        QVERIFY(m_bus->addDevice(address));
}

void tst_MainWindowOem::cleanup()
{
    // Destroying the window here keeps one case's dialogs and bus faults out of the next.
    m_bus.reset();
}

void tst_MainWindowOem::unprogrammedNumberSurvivesReadAndWrite()
{
    auto *edit = m_bus->widget<QLineEdit>("OEM_IdentifyNumber");
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    m_bus->select(m_bus->deviceNode(0));
    // The edit starts empty, so the text checked after the read can only have come from the unit.
    edit->clear();

    // The eight unprogrammed bytes read back as the full 20-digit maximum, both in the field and
    // in the record.
    click("OENSN_Read");
    QCOMPARE(edit->text(), QLatin1String(Unprogrammed));
    QCOMPARE(device->value(QLatin1String(ParamKey::OemIdentifyNum)).toString(),
             QLatin1String(Unprogrammed));

    // Writing the maximum back programs all eight bytes to 0xFF again, so a read followed by a
    // write leaves the unit as it was.
    click("OENSN_Write");
    QCOMPARE(bankNumber(m_bus->gear(0), OemNumberLocation, OemNumberLength),
             std::numeric_limits<quint64>::max());

    // Writing all parameters takes the number from the edit: the unit stays unprogrammed.
    click("ParamWrite");
    QCOMPARE(device->value(QLatin1String(ParamKey::OemIdentifyNum)).toString(),
             QLatin1String(Unprogrammed));
    QCOMPARE(bankNumber(m_bus->gear(0), OemNumberLocation, OemNumberLength),
             std::numeric_limits<quint64>::max());

    // The field holds all 20 digits of a read number; typing still stops at 19.
    QCOMPARE(edit->maxLength(), 20);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("123456789012345678901"));
    QCOMPARE(edit->text().size(), 19);
}

void tst_MainWindowOem::gtinReadAssemblesTheLocations_data()
{
    QTest::addColumn<QList<int>>("bytes");
    QTest::addColumn<QString>("shown");

    // 00 00 01 02 03 04 assemble to 0x01020304, which the field must show as 16909060.
    QTest::newRow("all answered") << QList<int> {0x00, 0x00, 0x01, 0x02, 0x03, 0x04}
                                  << QStringLiteral("16909060");
    // Six 0xFF bytes make 2^48 − 1, the largest GTIN the six locations hold.
    QTest::newRow("largest") << QList<int> {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}
                             << QStringLiteral("281474976710655");
}

void tst_MainWindowOem::gtinReadAssemblesTheLocations()
{
    QFETCH(QList<int>, bytes);
    QFETCH(QString, shown);

    // The bytes are planted in unit 2 directly, so the only way they can reach the field is the
    // read.
    putBankBytes(m_bus->gear(2), OemGtinLocation, bytes);
    m_bus->select(m_bus->deviceNode(2));
    click("OEMGTIN_Read");

    QCOMPARE(m_bus->widget<QLineEdit>("OEM_GTIN")->text(), shown);
    // The read also stores the same text in the unit's record under OemGtin.
    QCOMPARE(m_bus->master()->device(2)->value(QLatin1String(ParamKey::OemGtin)).toString(), shown);
}

void tst_MainWindowOem::gtinWriteProgramsTheUnit()
{
    m_bus->select(m_bus->deviceNode(1));
    // setText bypasses key-by-key checking, so the largest six-byte value is given whole.
    m_bus->widget<QLineEdit>("OEM_GTIN")->setText(QStringLiteral("281474976710655"));
    click("OEMGTIN_Write");
    QCOMPARE(bankNumber(m_bus->gear(1), OemGtinLocation, OemGtinLength), 281474976710655ULL);

    // A short value must clear the upper bytes too: since all six bytes must read back as 4711,
    // the first four locations end at zero.
    m_bus->widget<QLineEdit>("OEM_GTIN")->setText(QStringLiteral("4711"));
    click("OEMGTIN_Write");
    QCOMPARE(bankNumber(m_bus->gear(1), OemGtinLocation, OemGtinLength), 4711ULL);
    // Only the unit shown was written.
    QCOMPARE(bankNumber(m_bus->gear(0), OemGtinLocation, OemGtinLength), 0xFFFFFFFFFFFFULL);
}

void tst_MainWindowOem::folderWriteProgramsEveryUnitAndCountsUp_data()
{
    // countUp ticks OEM_IdentifyNumber_inc; after is the edit's text once the write is done.
    QTest::addColumn<bool>("countUp");
    QTest::addColumn<QString>("after");

    QTest::newRow("counting up") << true << QStringLiteral("1001");
    QTest::newRow("keeping") << false << QStringLiteral("1000");
}

void tst_MainWindowOem::folderWriteProgramsEveryUnitAndCountsUp()
{
    QFETCH(bool, countUp);
    QFETCH(QString, after);

    NodeItem *folder = m_bus->model()->devicesFolder();
    m_bus->select(folder);
    m_bus->widget<QComboBox>("AddressingMethodSelect")->setCurrentIndex(3);
    m_bus->widget<QCheckBox>("OEM_IdentifyNumber_inc")->setChecked(countUp);
    auto *edit = m_bus->widget<QLineEdit>("OEM_IdentifyNumber");
    edit->setText(QStringLiteral("1000"));

    // One click writes all four units. Each unit gets 1000, while counting up moves the edit on
    // only once, to 1001.
    click("OENSN_Write");

    QVERIFY(m_bus->dialogs.syncErrors.isEmpty());
    for (int address = 0; address < 4; ++address)
        QCOMPARE(bankNumber(m_bus->gear(address), OemNumberLocation, OemNumberLength), 1000ULL);
    QCOMPARE(edit->text(), after);
    // With counting up, the folder's own record holds the next number as well.
    if (countUp) {
        QCOMPARE(folder->objectAs<DeviceData>().toStrongRef()->value(
                         QLatin1String(ParamKey::OemIdentifyNum)),
                 QVariant(after));
    }
}

void tst_MainWindowOem::gtinAboveItsRangeIsRefusedWhileTyping()
{
    m_bus->select(m_bus->deviceNode(0));
    auto *edit = m_bus->widget<QLineEdit>("OEM_GTIN");
    edit->clear();
    // 2^48 − 1 fits the six bytes and is taken digit by digit.
    QTest::keyClicks(edit, QStringLiteral("281474976710655"));
    QCOMPARE(edit->text(), QStringLiteral("281474976710655"));

    edit->clear();
    // One above the six-byte range; the case requires the field to end up empty rather than hold a
    // shorter number.
    QTest::keyClicks(edit, QStringLiteral("281474976710656"));
    QVERIFY(edit->text().isEmpty());
}

void tst_MainWindowOem::leavingAnEditStoresItWithoutBusTraffic()
{
    // The record belongs to a group, not to a unit; an edit made there is kept without reaching
    // any unit.
    const QSharedPointer<DeviceData> group
            = m_bus->groupNode(2)->objectAs<DeviceData>().toStrongRef();
    m_bus->select(m_bus->groupNode(2));
    // Clearing the log first lets the check at the end see any frame the edit caused.
    m_bus->bus().clearLog();
    auto *edit = m_bus->widget<QLineEdit>("OEM_GTIN");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("4242"));
    QTest::keyClick(edit, Qt::Key_Return);

    QCOMPARE(group->value(QLatin1String(ParamKey::OemGtin)).toString(), QStringLiteral("4242"));
    // isTyped marks the value as entered in the field rather than read from a unit.
    QVERIFY(group->isTyped(QLatin1String(ParamKey::OemGtin)));
    QVERIFY(m_bus->bus().log().isEmpty());
}

void tst_MainWindowOem::fieldWithoutANumberWritesNothing_data()
{
    // edit and button name the widgets, key names the record entry they share, and text is what is
    // put into the field.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    // A null QString empties the GTIN field.
    QTest::newRow("emptied GTIN") << "OEM_GTIN"
                                  << "OEMGTIN_Write" << ParamKey::OemGtin << QString();
    // The letter makes the text no number at all.
    QTest::newRow("identification number with a letter")
            << "OEM_IdentifyNumber"
            << "OENSN_Write" << ParamKey::OemIdentifyNum << QStringLiteral("12a4");
    // 2^48, one above what six bytes hold.
    QTest::newRow("GTIN beyond six bytes")
            << "OEM_GTIN"
            << "OEMGTIN_Write" << ParamKey::OemGtin << QStringLiteral("281474976710656");
}

// A field that holds no number must not program 0 into the unit.
void tst_MainWindowOem::fieldWithoutANumberWritesNothing()
{
    QFETCH(QString, edit);
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QString, text);

    // Unit 1's record must already hold a value; otherwise the check that the value survives would
    // pass on nothing.
    const QSharedPointer<DeviceData> device = m_bus->master()->device(1);
    const QVariant stored = device->value(key);
    QVERIFY(!stored.toString().isEmpty());
    const QByteArray bankBefore = m_bus->gear(1).bank(OemBank).data;
    m_bus->select(m_bus->deviceNode(1));
    // Counting up is on, so a write that went out would also move the number field on. The field
    // must instead come back to the stored text.
    m_bus->widget<QCheckBox>("OEM_IdentifyNumber_inc")->setChecked(true);
    m_bus->bus().clearLog();
    // syncRuns lists the bus jobs the window started, and it must stay empty here.
    m_bus->dialogs.syncRuns.clear();

    auto *field = m_bus->widget<QLineEdit>(qPrintable(edit));
    field->setFocus();
    // setText skips the key-by-key checks, so the unusable text really is in the field when Return
    // and the click arrive.
    field->setText(text);
    // Leaving the field, as a click on its button does, when the field lets it go.
    QTest::keyClick(field, Qt::Key_Return);
    click(qPrintable(button));

    QCOMPARE(device->value(key), stored);
    // The field is put back to the stored text, not left holding what could not be written.
    QCOMPARE(field->text(), stored.toString());
    QCOMPARE(m_bus->dialogs.syncRuns, QStringList());
    QVERIFY(m_bus->bus().log().isEmpty());
    QCOMPARE(m_bus->gear(1).bank(OemBank).data, bankBefore);
}

void tst_MainWindowOem::unknownIdentityIsWrittenOnlyAsTyped_data()
{
    QTest::addColumn<QByteArray>("identity"); // bank 1 from the OEM GTIN's first location on
    QTest::addColumn<QString>("field");       // the field the user works in, if any
    QTest::addColumn<QString>("typed");       // null: Return in the field, nothing typed
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("written");

    // Fourteen bytes from location 3: the first six are the GTIN, and the last eight are the
    // identification number, ending at location 16.
    const QByteArray gtin4711 = QByteArray::fromHex("000000001267ffffffffffffffff");
    // Every byte differs from the others, so a write that touches any byte of the wrong field
    // shows up in the compare.
    const QByteArray maker = QByteArray::fromHex("112233445566778899aabbccddee");
    // A default QString is null, which the case reads as nothing typed, as distinct from an empty
    // string.
    const QString nothing;

    QTest::newRow("GTIN 4711, write all")
            << gtin4711 << nothing << nothing << "ParamWrite" << gtin4711;
    QTest::newRow("maker's identity, write all")
            << maker << nothing << nothing << "ParamWrite" << maker;
    QTest::newRow("Return in the GTIN field, write all")
            << maker << "OEM_GTIN" << nothing << "ParamWrite" << maker;
    QTest::newRow("Return in the GTIN field, GTIN write")
            << maker << "OEM_GTIN" << nothing << "OEMGTIN_Write" << maker;
    QTest::newRow("Return in the number field, number write")
            << maker << "OEM_IdentifyNumber" << nothing << "OENSN_Write" << maker;
    // Typing the GTIN changes only the first six bytes; the last eight keep the maker's bytes.
    QTest::newRow("GTIN typed, write all")
            << maker << "OEM_GTIN" << "4242" << "ParamWrite"
            << QByteArray::fromHex("000000001092778899aabbccddee");
    // Nine zeros typed as the number set all eight number bytes to zero, while the maker's GTIN
    // bytes stay.
    QTest::newRow("zeros typed as the number, write all")
            << maker << "OEM_IdentifyNumber" << "000000000" << "ParamWrite"
            << QByteArray::fromHex("1122334455660000000000000000");
    QTest::newRow("zeros typed as the number, number write")
            << maker << "OEM_IdentifyNumber" << "000000000" << "OENSN_Write"
            << QByteArray::fromHex("1122334455660000000000000000");
}

// When bank 1 gave no answer at the read, the fields show "000000000" for numbers the
// program does not know: only what the user types may reach the unit.
void tst_MainWindowOem::unknownIdentityIsWrittenOnlyAsTyped()
{
    QFETCH(QByteArray, identity);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QByteArray, written);

    // The unit's bank 1 gives no answer while the unit is found and read, then answers again.
    m_bus.reset();
    // The bank is copied and the identity laid into it before removal, so the same bank can be put
    // back later.
    std::unique_ptr<sim::SimBus> bus = WindowBus::fourUnits();
    sim::MemoryBank bank = bus->gearAtShortAddress(1)->bank(OemBank);
    // replace overwrites identity.size() bytes from location 3 in place; the bank keeps its length
    // because the lengths are equal.
    bank.data.replace(OemGtinLocation, identity.size(), identity);
    bus->gearAtShortAddress(1)->removeBank(OemBank);
    m_bus = std::make_unique<WindowBus>(std::move(bus));
    // addDevice finds and reads the unit while bank 1 is still missing.
    QVERIFY(m_bus->addDevice(1));
    sim::ControlGear &gear = m_bus->gear(1);
    // Bank 1 answers again from here on, so whatever the window writes lands in it.
    gear.setBank(OemBank, bank);
    m_bus->select(m_bus->deviceNode(1));

    const QSharedPointer<DeviceData> device = m_bus->master()->device(1);
    // The record holds no value at all, not a zero, although the field shows nine zeros.
    QVERIFY(!device->value(QLatin1String(ParamKey::OemGtin)).isValid());
    QCOMPARE(m_bus->widget<QLineEdit>("OEM_GTIN")->text(), QStringLiteral("000000000"));
    QCOMPARE(m_bus->widget<QLineEdit>("OEM_IdentifyNumber")->text(), QStringLiteral("000000000"));
    if (!field.isEmpty()) {
        auto *edit = m_bus->widget<QLineEdit>(qPrintable(field));
        edit->setFocus();
        // A null typed value means only Return is pressed, leaving the shown zeros untouched.
        if (!typed.isNull()) {
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Errors from finding and reading the unit are dropped, so only the write's errors are
    // compared.
    m_bus->dialogs.syncErrors.clear();

    click(qPrintable(button));

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    // Only the fourteen identity bytes are compared, as hex, so a mismatch prints in readable
    // form.
    QCOMPARE(gear.bank(OemBank).data.mid(OemGtinLocation, identity.size()).toHex(),
             written.toHex());
    // A key the user typed nothing for stays unknown.
    const struct
    {
        const char *field;
        const char *key;
    } rows[] = {{"OEM_GTIN", ParamKey::OemGtin},
                {"OEM_IdentifyNumber", ParamKey::OemIdentifyNum}};
    // Each key must stay invalid unless its own field was the one typed into; in that case it
    // holds the typed text.
    for (const auto &row : rows) {
        const QVariant stored = device->value(QLatin1String(row.key));
        if (typed.isNull() || field != QLatin1String(row.field))
            QVERIFY2(!stored.isValid(), row.key);
        else
            QCOMPARE(stored.toString(), typed);
    }
}

void tst_MainWindowOem::bankEditorReadsIntoTheTable_data()
{
    QTest::addColumn<bool>("deviceSelected");
    QTest::addColumn<int>("unit");

    // A unit selected in the tree overrides the editor's address box.
    QTest::newRow("the selected unit") << true << 2;
    // With a group selected, the editor's own address decides the target, here unit 1.
    QTest::newRow("the editor's own address") << false << 1;
}

void tst_MainWindowOem::bankEditorReadsIntoTheTable()
{
    QFETCH(bool, deviceSelected);
    QFETCH(int, unit);

    // Three bytes go to locations 3 to 5. Location 6 is left as the preset made it, and the table
    // shows it as FF.
    putBankBytes(m_bus->gear(unit), OemGtinLocation, {0x12, 0x34, 0xAB});
    if (deviceSelected)
        m_bus->select(m_bus->deviceNode(unit));
    else
        m_bus->select(m_bus->groupNode(0));
    // The debug toolbar button together with the bank tool switches PageStacked to the bank
    // editor, page 3.
    QTest::mouseClick(m_bus->widget<QAbstractButton>("ToolBar_debug"), Qt::LeftButton);
    m_bus->widget<QAbstractButton>("BankToolButton")->setChecked(true);
    QCOMPARE(m_bus->widget<QStackedWidget>("PageStacked")->currentIndex(), 3);
    // The address box is disabled exactly when a unit is selected, since the selection then picks
    // the target.
    QCOMPARE(m_bus->widget<QWidget>("BankDeviceAddress")->isEnabled(), !deviceSelected);
    // Saving an instruction sequence is disabled while the bank editor is shown.
    QVERIFY(!m_bus->widget<QWidget>("InstructionSEQ_Save")->isEnabled());
    // Unit 2 when the editor's own inputs count would be wrong: they must be ignored.
    m_bus->widget<QSpinBox>("BankDeviceAddress")->setValue(deviceSelected ? 0 : unit);
    m_bus->widget<QSpinBox>("BankNumberSelect")->setValue(OemBank);
    m_bus->widget<QSpinBox>("StartAddress")->setValue(OemGtinLocation);
    m_bus->widget<QSpinBox>("BankOperLength")->setValue(4);

    click("BankRead");

    const QAbstractItemModel *table = m_bus->widget<QTableView>("Bank_TableView")->model();
    // Four locations fit in one row of the table, one location per column.
    QCOMPARE(table->rowCount(), 1);
    const QStringList expected {QStringLiteral("12"), QStringLiteral("34"), QStringLiteral("AB"),
                                QStringLiteral("FF")};
    for (int column = 0; column < expected.size(); ++column)
        QCOMPARE(table->index(0, column).data().toString(), expected.at(column));

    m_bus->widget<QAbstractButton>("BankToolButton")->setChecked(false);
    // Unchecking the bank tool goes back to page 2 and enables sequence saving again.
    QCOMPARE(m_bus->widget<QStackedWidget>("PageStacked")->currentIndex(), 2);
    QVERIFY(m_bus->widget<QWidget>("InstructionSEQ_Save")->isEnabled());
}

void tst_MainWindowOem::deviceToolsShowTheUnitChosenOnTheBankEditor()
{
    auto *gtin = m_bus->widget<QLineEdit>("OEM_GTIN");
    const QSharedPointer<DeviceData> first = m_bus->master()->device(0);
    const QSharedPointer<DeviceData> second = m_bus->master()->device(1);
    // Both GTINs are taken from the simulated units before anything is written, so the checks
    // after write all prove that each unit received its own value.
    const quint64 secondGtin = bankNumber(m_bus->gear(1), OemGtinLocation, OemGtinLength);
    const quint64 firstGtin = bankNumber(m_bus->gear(0), OemGtinLocation, OemGtinLength);

    m_bus->select(m_bus->deviceNode(0));
    // The 111 typed for unit 0 is stored in its record by Return only; nothing is written to the
    // unit.
    gtin->selectAll();
    QTest::keyClicks(gtin, QStringLiteral("111"));
    QTest::keyClick(gtin, Qt::Key_Return);
    click("ToolBar_debug");
    m_bus->widget<QAbstractButton>("BankToolButton")->setChecked(true);
    // Unit 1 is chosen while the bank editor is shown. AutoLoading asks for a read when the device
    // tools come back.
    m_bus->select(m_bus->deviceNode(1));
    m_bus->widget<QCheckBox>("AutoLoading")->setChecked(true);
    // Cleared so that only the read caused by returning to the device tools is counted.
    m_bus->dialogs.syncRuns.clear();
    click("ToolBar_device");

    // The page is unit 1's, read as its selection would have read it, and its commands go
    // to unit 1.
    QCOMPARE(m_bus->widget<QStackedWidget>("PageStacked")->currentIndex(), 1);
    // PageStacked is on page 1, the device tools, and the address combo names unit 1 as the
    // current one.
    QCOMPARE(m_bus->widget<QComboBox>("DeviceShortAddressSelect")->currentText(),
             QStringLiteral("A1-当前"));
    // The GTIN field shows unit 1's record, not the 111 typed for unit 0.
    QCOMPARE(gtin->text(), second->value(QLatin1String(ParamKey::OemGtin)).toString());
    QVERIFY(m_bus->widget<QWidget>("OEMGTIN_Read")->isEnabled());
    QCOMPARE(m_bus->dialogs.syncRuns.size(), 1);
    // Shown again without another choice, the unit is not read again.
    click("ToolBar_debug");
    click("ToolBar_device");
    QCOMPARE(m_bus->dialogs.syncRuns.size(), 1);

    m_bus->dialogs.syncRuns.clear();
    // Write all must run one job, for unit 1 only, with its own read values, leaving both units'
    // GTINs as they were.
    click("ParamWrite");
    QCOMPARE(m_bus->dialogs.syncRuns.size(), 1);
    QCOMPARE(bankNumber(m_bus->gear(1), OemGtinLocation, OemGtinLength), secondGtin);
    QCOMPARE(bankNumber(m_bus->gear(0), OemGtinLocation, OemGtinLength), firstGtin);
    // What was typed for unit 0 stays with unit 0.
    QCOMPARE(first->value(QLatin1String(ParamKey::OemGtin)).toString(), QStringLiteral("111"));
}

void tst_MainWindowOem::bankEditorTargetsTheUnitChosenOnTheDeviceTools()
{
    // Distinct first bytes make the table show which unit answered: 12 for unit 0, 34 for unit 1.
    putBankBytes(m_bus->gear(0), OemGtinLocation, {0x12});
    putBankBytes(m_bus->gear(1), OemGtinLocation, {0x34});
    auto *deviceClass = m_bus->widget<QWidget>("BankDeviceSelect");
    auto *address = m_bus->widget<QSpinBox>("BankDeviceAddress");

    m_bus->select(m_bus->model()->devicesFolder());
    click("ToolBar_debug");
    m_bus->widget<QAbstractButton>("BankToolButton")->setChecked(true);
    // With the folder selected, the editor's address box is free and starts at 0.
    QVERIFY(address->isEnabled());
    QCOMPARE(address->value(), 0);
    click("ToolBar_device");
    // Choosing unit 1 on the device tools makes it the editor's target when the editor is shown
    // again.
    m_bus->select(m_bus->deviceNode(1));
    click("ToolBar_debug");

    QCOMPARE(m_bus->widget<QStackedWidget>("PageStacked")->currentIndex(), 3);
    // Both the device-class box and the address box are locked while a unit chosen in the tree
    // sets the target.
    QVERIFY(!deviceClass->isEnabled());
    QVERIFY(!address->isEnabled());
    m_bus->widget<QSpinBox>("BankNumberSelect")->setValue(OemBank);
    m_bus->widget<QSpinBox>("StartAddress")->setValue(OemGtinLocation);
    m_bus->widget<QSpinBox>("BankOperLength")->setValue(1);
    click("BankRead");

    const QAbstractItemModel *table = m_bus->widget<QTableView>("Bank_TableView")->model();
    // 34 proves the read went to unit 1, although the address box still says 0.
    QCOMPARE(table->index(0, 0).data().toString(), QStringLiteral("34"));

    // Back on a folder, the editor's own inputs count again.
    click("ToolBar_device");
    m_bus->select(m_bus->model()->devicesFolder());
    click("ToolBar_debug");
    QVERIFY(deviceClass->isEnabled());
    QVERIFY(address->isEnabled());
}

void tst_MainWindowOem::oemWritesOfUnitAfterUnitStayWithEachUnit_data()
{
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("numbers"); // of unit 0, then of unit 6

    // New values for each luminaire that differ from what the line gave it, so a write that
    // reached the wrong unit, or no unit, shows in the compare.
    const QStringList gtins {QStringLiteral("4098765000031"), QStringLiteral("4098765000048")};
    const QStringList numbers {QStringLiteral("20250101000011"), QStringLiteral("20250101000016")};
    // Each kind of field is run once with merged and once with colliding equal answers.
    for (const bool merged : {true, false}) {
        const char *answers = merged ? "merged" : "colliding";
        QTest::addRow("GTIN, equal answers %s", answers)
                << merged << "OEM_GTIN"
                << "OEMGTIN_Write" << OemGtinLocation << OemGtinLength << gtins;
        QTest::addRow("identification number, equal answers %s", answers)
                << merged << "OEM_IdentifyNumber"
                << "OENSN_Write" << OemNumberLocation << OemNumberLength << numbers;
    }
}

void tst_MainWindowOem::oemWritesOfUnitAfterUnitStayWithEachUnit()
{
    QFETCH(bool, merged);
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(int, location);
    QFETCH(int, length);
    QFETCH(QStringList, numbers);

    startLine(merged);
    // Counting up is off, so each unit gets exactly the number typed for it.
    m_bus->widget<QCheckBox>("OEM_IdentifyNumber_inc")->setChecked(false);
    // Each unit is selected, typed for and written before the next one; that unit-after-unit order
    // is what the case exercises.
    for (int i = 0; i < Luminaires.size(); ++i) {
        m_bus->select(m_bus->deviceNode(Luminaires.at(i)));
        typeInto(m_bus->widget<QLineEdit>(qPrintable(field)), numbers.at(i));
        click(qPrintable(button));
    }

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    for (int i = 0; i < Luminaires.size(); ++i) {
        // numbers.at(i).toULongLong() turns the typed text into the value that the unit's bytes
        // must assemble to.
        QCOMPARE(bankNumber(m_bus->gear(Luminaires.at(i)), OemBank, location, length),
                 numbers.at(i).toULongLong());
    }
}

void tst_MainWindowOem::writeAllOfUnitAfterUnitStaysWithEachUnit_data()
{
    addEqualAnswerRows();
}

void tst_MainWindowOem::writeAllOfUnitAfterUnitStaysWithEachUnit()
{
    QFETCH(bool, merged);
    startLine(merged);
    sim::ControlGear &first = m_bus->gear(0);
    // Unit 6 gets a useful life of 60, which its write all then carries along.
    putBankNumber(m_bus->gear(6), MaintenanceBank, UsefulLifeLocation, 1, 60);

    // Both read first: a read of a multi-part unit enables its device types, which every
    // unit takes and which would end the other unit's readiness to be written.
    readAll(6);
    readAll(0);
    // Unit 0 is written first. Its GTIN check confirms that this write went through before its
    // banks are recorded.
    click("ParamWrite");
    QCOMPARE(bankNumber(first, OemBank, OemGtinLocation, OemGtinLength), LuminaireGtins.first());
    // A snapshot of unit 0's three banks after its own write: the state that unit 6's write must
    // leave alone.
    QMap<int, QByteArray> own;
    for (int bank : {OemBank, LampBank, MaintenanceBank})
        own.insert(bank, first.bank(bank).data);

    m_bus->select(m_bus->deviceNode(6));
    // A new identity typed for unit 6.
    typeInto(m_bus->widget<QLineEdit>("OEM_GTIN"), QStringLiteral("4098765000031"));
    typeInto(m_bus->widget<QLineEdit>("OEM_IdentifyNumber"), QStringLiteral("20250101000016"));
    click("ParamWrite");

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    // Unit 0's banks are compared one by one, as hex.
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        QCOMPARE(first.bank(it.key()).data.toHex(), it.value().toHex());
    QCOMPARE(bankNumber(m_bus->gear(6), OemBank, OemGtinLocation, OemGtinLength), 4098765000031ULL);
    QCOMPARE(bankNumber(m_bus->gear(6), OemBank, OemNumberLocation, OemNumberLength),
             20250101000016ULL);
}

void tst_MainWindowOem::diagnosticsWritesOfUnitAfterUnitStayWithEachUnit_data()
{
    addEqualAnswerRows();
}

void tst_MainWindowOem::diagnosticsWritesOfUnitAfterUnitStayWithEachUnit()
{
    QFETCH(bool, merged);
    startLine(merged);
    sim::ControlGear &first = m_bus->gear(0);
    sim::ControlGear &next = m_bus->gear(6);
    // Distinct values per unit and bank (500 starts and later 50 on unit 0, 60 on unit 6), so a
    // write that lands on the wrong unit changes a checked value.
    putBankNumber(first, LampBank, ResettableStartsLocation, 3, 500);
    putBankNumber(first, MaintenanceBank, UsefulLifeLocation, 1, 40);
    putBankNumber(next, MaintenanceBank, UsefulLifeLocation, 1, 60);

    readAll(6);
    readAll(0);
    showDiagnostics();
    // Unit 0 is still shown after readAll(0), so this useful-life write goes to unit 0.
    typeInto(diagnosticsBox("LuminaireUsefulLife"), QStringLiteral("50"));
    click("SingleParamWrite");
    QCOMPARE(bankNumber(first, MaintenanceBank, UsefulLifeLocation, 1), 50ULL);

    m_bus->select(m_bus->deviceNode(6));
    showDiagnostics();
    // The counter reset for unit 6, written from the same page after switching units.
    typeInto(diagnosticsBox("LightStartResettableCnt"), QStringLiteral("0"));
    click("SingleParamWrite");

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(bankNumber(next, LampBank, ResettableStartsLocation, 3), 0ULL);
    // Unit 6's useful life stays 60, so its diagnostics write did not carry unit 0's 50.
    QCOMPARE(bankNumber(next, MaintenanceBank, UsefulLifeLocation, 1), 60ULL);
    QCOMPARE(bankNumber(first, LampBank, ResettableStartsLocation, 3), 500ULL);
    QCOMPARE(bankNumber(first, MaintenanceBank, UsefulLifeLocation, 1), 50ULL);
}

void tst_MainWindowOem::oemNumberSeriesGivesEachUnitItsNumber_data()
{
    addEqualAnswerRows();
}

// The devices folder programs one short address after the other, the number counting up.
void tst_MainWindowOem::oemNumberSeriesGivesEachUnitItsNumber()
{
    QFETCH(bool, merged);
    startLine(merged);
    // Unit 0 lies outside the series; its bank 1 must come out untouched.
    const QByteArray luminaireBank = m_bus->gear(0).bank(OemBank).data;

    m_bus->select(m_bus->model()->devicesFolder());
    m_bus->widget<QComboBox>("AddressingMethodSelect")
            ->setCurrentIndex(DALI_Instruction::ShortAddress);
    m_bus->widget<QCheckBox>("OEM_IdentifyNumber_inc")->setChecked(true);
    auto *address = m_bus->widget<QSpinBox>("DeviceAddressSelect");
    address->setValue(LedUnits.first());
    typeInto(m_bus->widget<QLineEdit>("OEM_IdentifyNumber"), QStringLiteral("880000"));
    // Walks units 3, 4, 5 and 6, covering the LED units and luminaire 6: unit 3 gets 880000 and
    // unit 6 gets 880003.
    for (int unit = LedUnits.first(); unit <= Luminaires.last(); ++unit) {
        address->setValue(unit);
        // Each click writes the field's number to the spin box's address and, with counting up,
        // moves the field on to the next number.
        click("OENSN_Write");
    }

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    for (int unit = LedUnits.first(); unit <= Luminaires.last(); ++unit) {
        // For unit u the expected number is 880000 + u − 3.
        QCOMPARE(bankNumber(m_bus->gear(unit), OemBank, OemNumberLocation, OemNumberLength),
                 quint64(880000 + unit - LedUnits.first()));
    }
    QCOMPARE(m_bus->gear(0).bank(OemBank).data.toHex(), luminaireBank.toHex());
}

void tst_MainWindowOem::brokenBankJobLeavesNoUnitOpenForWriting_data()
{
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QString>("first");  // the job broken on unit 0
    QTest::addColumn<int>("writes");     // memory writes it makes before the bus fails
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("next");   // then the job on unit 6
    QTest::addColumn<QString>("nextTyped");
    QTest::addColumn<QString>("named");  // what the error says may be partly written

    for (const bool merged : {true, false}) {
        const char *answers = merged ? "merged" : "colliding";
        // The writes column places the break inside each job, after one or two memory writes.
        // named is the text that the single error for unit 0's job must contain.
        QTest::addRow("OEM number, then another's, equal answers %s", answers)
                << merged << "oem" << 1 << "111" << "oem" << "222" << "设备A0的OEM SN";
        QTest::addRow("luminaire CRI, then another's, equal answers %s", answers)
                << merged << "cri" << 2 << "85" << "cri" << "70" << "设备A0的BANK 1";
        QTest::addRow("counter reset, then another's OEM number, equal answers %s", answers)
                << merged << "counter" << 2 << "0" << "oem" << "222" << "设备A0的BANK 206";
    }
}

// The bus loses power in the middle of a bank job on unit 0; once it is back, a job on unit
// 6 reaches unit 6 alone, and unit 0 is no longer open for writing.
void tst_MainWindowOem::brokenBankJobLeavesNoUnitOpenForWriting()
{
    QFETCH(bool, merged);
    QFETCH(QString, first);
    QFETCH(int, writes);
    QFETCH(QString, typed);
    QFETCH(QString, next);
    QFETCH(QString, nextTyped);
    QFETCH(QString, named);

    startLine(merged);
    m_bus->widget<QCheckBox>("OEM_IdentifyNumber_inc")->setChecked(false);
    // Unit 0 gets 500 resettable starts, so the counter job has a value to change.
    putBankNumber(m_bus->gear(0), LampBank, ResettableStartsLocation, 3, 500);
    readAll(6);
    readAll(0);
    // What unit 0 holds where the second job writes, taken before anything runs; it must be the
    // same at the end.
    const quint64 ownNext = valueOf(0, next);
    // The bank of the job broken on unit 0; its location 2 is checked at the end.
    const int firstBank = valuePlace(first).first();

    // Power drops after the given number of memory-write commands, in the middle of unit 0's job.
    m_bus->bus().losePowerAfter(MemoryWriteByte, writes);
    writeOnPage(first, 0, typed);
    QCOMPARE(m_bus->dialogs.syncErrorTexts.size(), 1);
    // Power is back. The next job must add no error of its own, so the count stays at one.
    m_bus->bus().setBusError(false);

    writeOnPage(next, 6, nextTyped);

    QCOMPARE(valueOf(6, next), nextTyped.toULongLong());
    QCOMPARE(valueOf(0, next), ownNext);
    // Location 2 of the broken job's bank on unit 0 must read 0xFF once the next job is done.
    QCOMPARE(quint8(m_bus->gear(0).bank(firstBank).at(LockLocation)), quint8(0xFF));
    // Neither unit may be left accepting memory writes.
    QVERIFY(!m_bus->gear(0).writeEnabled());
    QVERIFY(!m_bus->gear(6).writeEnabled());
    QCOMPARE(m_bus->dialogs.syncErrorTexts.size(), 1);
    // The message is printed when it does not contain the expected text.
    QVERIFY2(m_bus->dialogs.syncErrorTexts.first().contains(named),
             qPrintable(m_bus->dialogs.syncErrorTexts.first()));
}

void tst_MainWindowOem::folderOemNumberGoesOutOnlyByItsButtons_data()
{
    QTest::addColumn<bool>("countUp");
    QTest::addColumn<quint64>("second"); // what unit 6 gets from the button

    // With counting up, unit 6 gets the number after 5000 from its button.
    QTest::newRow("counting up") << true << quint64(5001);
    QTest::newRow("keeping") << false << quint64(5000);
}

void tst_MainWindowOem::folderOemNumberGoesOutOnlyByItsButtons()
{
    QFETCH(bool, countUp);
    QFETCH(quint64, second);

    startLine(true);
    m_bus->widget<QCheckBox>("OEM_IdentifyNumber_inc")->setChecked(countUp);
    auto *edit = m_bus->widget<QLineEdit>("OEM_IdentifyNumber");
    selectFolderAddress(0);
    typeInto(edit, QStringLiteral("5000"));
    click("OENSN_Write");
    QCOMPARE(bankNumber(m_bus->gear(0), OemBank, OemNumberLocation, OemNumberLength), 5000ULL);

    // Write all for unit 6 from the folder must leave unit 6's own number in place, since the
    // folder's number goes out only through its write button.
    selectFolderAddress(6);
    click("ParamWrite");
    QCOMPARE(bankNumber(m_bus->gear(6), OemBank, OemNumberLocation, OemNumberLength),
             LuminaireNumbers.last());

    // Now the button gives unit 6 the field's number, 5001 counted on or 5000 kept. The write all
    // after it must change nothing.
    click("OENSN_Write");
    click("ParamWrite");

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(bankNumber(m_bus->gear(6), OemBank, OemNumberLocation, OemNumberLength), second);
    QCOMPARE(bankNumber(m_bus->gear(0), OemBank, OemNumberLocation, OemNumberLength), 5000ULL);
    // The field ends one past unit 6's number when counting up, and on it otherwise.
    QCOMPARE(edit->text(), QString::number(countUp ? second + 1 : second));
}

void tst_MainWindowOem::countingUpLeavesTheGtinAsTyped()
{
    startLine(true);
    // Counting up is on, yet the GTIN field must stay as typed after two writes.
    m_bus->widget<QCheckBox>("OEM_IdentifyNumber_inc")->setChecked(true);
    auto *gtin = m_bus->widget<QLineEdit>("OEM_GTIN");
    selectFolderAddress(0);
    typeInto(gtin, QStringLiteral("4012345000008"));
    click("OEMGTIN_Write");
    selectFolderAddress(6);
    // No new typing: unit 6 gets the same GTIN from the unchanged field.
    click("OEMGTIN_Write");

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    for (int address : Luminaires)
        QCOMPARE(bankNumber(m_bus->gear(address), OemBank, OemGtinLocation, OemGtinLength),
                 4012345000008ULL);
    QCOMPARE(gtin->text(), QStringLiteral("4012345000008"));
}

void tst_MainWindowOem::numberSeriesMovesOnOnlyAfterAConfirmedWrite_data()
{
    addEqualAnswerRows();
}

void tst_MainWindowOem::numberSeriesMovesOnOnlyAfterAConfirmedWrite()
{
    QFETCH(bool, merged);
    startLine(merged);
    m_bus->widget<QCheckBox>("OEM_IdentifyNumber_inc")->setChecked(true);
    auto *edit = m_bus->widget<QLineEdit>("OEM_IdentifyNumber");
    selectFolderAddress(0);
    typeInto(edit, QStringLiteral("1000"));
    // Unit 0 takes 1000, and the field moves on to 1001.
    click("OENSN_Write");

    // Unit 6's write breaks after its fourth memory write: the unlocking and three bytes.
    selectFolderAddress(6);
    m_bus->bus().losePowerAfter(MemoryWriteByte, 4);
    click("OENSN_Write");
    QCOMPARE(m_bus->dialogs.syncErrorTexts.size(), 1);
    // The broken write leaves the field on 1001, so the number unit 6 failed to take is offered
    // again.
    QCOMPARE(edit->text(), QStringLiteral("1001"));
    QVERIFY2(m_bus->dialogs.syncErrorTexts.first().contains(QStringLiteral("设备A6的OEM SN")),
             qPrintable(m_bus->dialogs.syncErrorTexts.first()));

    m_bus->bus().setBusError(false);
    // The retry succeeds, and only now does the field move on, to 1002.
    click("OENSN_Write");

    QCOMPARE(m_bus->dialogs.syncErrorTexts.size(), 1);
    QCOMPARE(bankNumber(m_bus->gear(6), OemBank, OemNumberLocation, OemNumberLength), 1001ULL);
    QCOMPARE(bankNumber(m_bus->gear(0), OemBank, OemNumberLocation, OemNumberLength), 1000ULL);
    QCOMPARE(edit->text(), QStringLiteral("1002"));
}

void tst_MainWindowOem::writeAllReportsAnOemNumberNotTaken_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("withBank1");

    // Unit 3 loses bank 1 and is then added to the tree, which startLine left out.
    QTest::newRow("LED unit without bank 1") << LedUnits.first() << false;
    // Unit 6 keeps bank 1 but gives no answers to memory writes.
    QTest::newRow("unit whose memory-write answers are lost") << Luminaires.last() << true;
}

void tst_MainWindowOem::writeAllReportsAnOemNumberNotTaken()
{
    QFETCH(int, address);
    QFETCH(bool, withBank1);

    startLine(true);
    sim::ControlGear &unit = m_bus->gear(address);
    if (withBank1) {
        sim::GearSettings settings = unit.settings();
        settings.silentCodes.insert(MemoryWriteCode);
        unit.setSettings(settings);
    } else {
        unit.removeBank(OemBank);
        // Added only after the bank is gone, so the window finds the unit without bank 1.
        QVERIFY(m_bus->addDevice(address));
    }
    // Unit 6's bank is kept to show that the failed write changed nothing; unit 3 has no bank to
    // keep.
    const QByteArray ownBank = withBank1 ? unit.bank(OemBank).data : QByteArray();
    readAll(address);
    auto *edit = m_bus->widget<QLineEdit>("OEM_IdentifyNumber");
    typeInto(edit, QStringLiteral("777"));
    click("ParamWrite");

    QCOMPARE(m_bus->dialogs.syncErrorTexts.size(), 1);
    const QString text = m_bus->dialogs.syncErrorTexts.first();
    // The one error must name the number that was not taken and, with the letter A, the unit's
    // address.
    QVERIFY2(text.contains(QStringLiteral("OEM SN 777")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("设备A%1").arg(address)), qPrintable(text));
    const QSharedPointer<DeviceData> device = m_bus->master()->device(address);
    // 777 stays in the record as a typed value and stays in the field.
    QVERIFY(device->isTyped(QLatin1String(ParamKey::OemIdentifyNum)));
    QCOMPARE(edit->text(), QStringLiteral("777"));
    if (withBank1)
        QCOMPARE(unit.bank(OemBank).data.toHex(), ownBank.toHex());
}

// The OEM number's or GTIN's read button on a luminaire whose numbers the luminaire maker has
// just programmed anew (the record still holds the old ones), with one fault on the wire
// during the read; and on an LED unit without bank 1.
void tst_MainWindowOem::oemReadTakesOnlyWhatTheUnitHolds_data()
{
    // field picks the number or the GTIN, fault the disturbance, and read whether the read must
    // succeed.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("read");

    for (const char *field : {"number", "GTIN"}) {
        // Each row is named "<field>, <fault>" and fills the first two columns; the caller appends
        // read.
        const auto row = [field](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(field),
                                                                         QLatin1String(name))))
                    << QString::fromLatin1(field) << QString::fromLatin1(name);
        };
        row("no fault") << true;
        // Asked again, its location set again.
        row("third answer lost") << true;
        // A READ, DTR0 or DTR1 the unit misses leaves its DTR0 or DTR1 elsewhere: the unit's
        // DTR0 and DTR1 after the block tell, and the block is read again.
        row("fourth READ missed by the unit") << true;
        row("DTR0 missed by the unit") << true;
        row("DTR1 missed by the unit") << true;
        // Nothing comes through: the read fails, and says so.
        row("every answer lost") << false;
        row("unit without bank 1") << false;
    }
}

void tst_MainWindowOem::oemReadTakesOnlyWhatTheUnitHolds()
{
    QFETCH(QString, field);
    QFETCH(QString, fault);
    QFETCH(bool, read);

    const bool number = field == QLatin1String("number");
    const char *key = number ? ParamKey::OemIdentifyNum : ParamKey::OemGtin;
    const int location = number ? OemNumberLocation : OemGtinLocation;
    const int length = number ? OemNumberLength : OemGtinLength;
    // New values the maker has programmed, planted after the record was read, so a successful read
    // shows values the record did not hold.
    const quint64 programmed = number ? 20250101000099ULL : 4098765000099ULL;
    const bool led = fault == QLatin1String("unit without bank 1");
    const int unit = led ? LedUnits.first() : Luminaires.first();
    // Index of the target among the line's gear, as spoilForward takes it: 0 for luminaire 0, 2
    // for LED unit 3, which luminaireLine adds after both luminaires.
    const int gearIndex = led ? Luminaires.size() : 0;

    startLine(true);
    if (led) {
        // The LED unit loses bank 1 and only then enters the tree.
        m_bus->gear(unit).removeBank(OemBank);
        QVERIFY(m_bus->addDevice(unit));
    }
    readAll(unit);
    // The first read must be clean, so any error below belongs to the read under test.
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    auto *edit = m_bus->widget<QLineEdit>(number ? "OEM_IdentifyNumber" : "OEM_GTIN");
    const QSharedPointer<DeviceData> record = m_bus->master()->device(unit);
    // held and shown are what the record and the field have before the read; a failed read must
    // leave them as they are.
    const QVariant held = record->value(QLatin1String(key));
    const QString shown = edit->text();
    // The LED unit has no bank to program; its read is expected to fail.
    if (!led)
        putBankNumber(m_bus->gear(unit), OemBank, location, length, programmed);

    sim::SimBus &bus = m_bus->bus();
    const quint32 readLocation = readFrame(DeviceData::Class102, unit);
    // Only one fault per row. One READ answer is lost after two get through, making it the third.
    // The unit misses the fourth READ after three, or the DTR0 preset carrying the first location,
    // or the DTR1 preset carrying bank 1. For "every answer lost", a count of 1000 loses all READ
    // answers.
    if (fault == QLatin1String("third answer lost"))
        bus.spoilAnswers(readLocation, 16, sim::SimBus::AnswerNoise::Lost, 1, 2);
    else if (fault == QLatin1String("fourth READ missed by the unit"))
        bus.spoilForward(readLocation, 16, gearIndex, 1, 3);
    else if (fault == QLatin1String("DTR0 missed by the unit"))
        bus.spoilForward(dtrFrame(DeviceData::Class102, 0, location), 16, gearIndex);
    else if (fault == QLatin1String("DTR1 missed by the unit"))
        bus.spoilForward(dtrFrame(DeviceData::Class102, 1, OemBank), 16, gearIndex);
    else if (fault == QLatin1String("every answer lost"))
        bus.spoilAnswers(readLocation, 16, sim::SimBus::AnswerNoise::Lost, 1000);
    click(number ? "OENSN_Read" : "OEMGTIN_Read");
    bus.spoilAnswers(0, 16, sim::SimBus::AnswerNoise::Lost, 0);

    // On success the field and the record both show the programmed value. On failure the field
    // keeps its old text and the record keeps its old value.
    const QString expected = read ? QString::number(programmed) : held.toString();
    QCOMPARE(edit->text(), read ? expected : shown);
    // A failed read must not turn an absent value into a present one, nor the other way round.
    QCOMPARE(record->value(QLatin1String(key)).isValid(), held.isValid());
    QCOMPARE(record->value(QLatin1String(key)).toString(), expected);
    // A failure raises exactly one error, titled BankReadErrorTitle.
    QCOMPARE(m_bus->dialogs.syncErrors,
             read ? QStringList() : QStringList {QString::fromUtf8(BankReadErrorTitle)});

    // A project saved now holds what the unit holds, or what was held before.
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("line.pro"));
    // The save prompt is answered with the temporary path; QTemporaryDir removes the directory
    // when dir goes out of scope.
    m_bus->promptAnswers << project;
    click("ProjectSaveButton");
    // projectEntryData reads the unit's entry back from the saved file; the key must hold the
    // expected text.
    const QJsonValue saved = projectEntryData(project, unit).value(QLatin1String(key));
    QCOMPARE(saved.toVariant().toString(), expected);
}

// The memory-bank editor reads bank 0 from location 0 after a read of bank 1 from location 3,
// of a control gear or a control device, with one fault on the wire.
void tst_MainWindowOem::bankEditorShowsEachLocationItsOwnByte_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<QString>("fault");
    // The read before, which leaves the unit's DTR0 and DTR1 where it ended, and the read
    // checked: bank, first location, length.
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("block");
    QTest::addColumn<bool>("read");

    // Every row runs against a control gear, with 16-bit frames, and a control device, with 24-bit
    // frames.
    for (const int deviceClass : {int(DeviceData::Class102), int(DeviceData::Class103)}) {
        const auto row = [deviceClass](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                           deviceClass == DeviceData::Class102 ? QLatin1String("control gear")
                                                               : QLatin1String("control device"),
                           QLatin1String(name))))
                    << deviceClass;
        };
        // Eight reads of bank 1 from location 3 leave the unit's DTR0 at 11 and DTR1 at 1, away
        // from where the bank 0 read starts.
        const QList<int> oem {OemBank, OemGtinLocation, 8};
        // 27 locations from 0 fill two table rows, one of 16 and one of 11.
        const QList<int> bank0 {0, 0, 27};
        // A null fault string means no fault is set.
        row("no fault") << QString() << oem << bank0 << true;
        // The location shows "?": the unit's byte did not come through.
        row("fifth answer lost") << QStringLiteral("fifth answer lost") << oem << bank0 << true;
        // The unit misses the sixth READ after five get through, so the window must notice that
        // DTR0 stands one short.
        row("sixth READ missed by the unit")
                << QStringLiteral("sixth READ missed by the unit") << oem << bank0 << true;
        row("DTR0 missed by the unit") << QStringLiteral("DTR0 missed by the unit") << oem << bank0
                                       << true;
        row("DTR1 missed by the unit") << QStringLiteral("DTR1 missed by the unit") << oem << bank0
                                       << true;
        // The unit never tells where its DTR0 stands: nothing can be shown as its.
        row("block never confirmed") << QStringLiteral("block never confirmed") << oem << bank0
                                     << false;

        // At the top of a bank that runs to 0xFE, where the unit's DTR0 stops at 0xFF: a read
        // that starts a location high (the read before left DTR0 there) ends where the right
        // one does.
        const int top = deviceClass == DeviceData::Class102 ? TopBank : 0;
        // Control gear use bank 42 and control devices bank 0. Sixteen reads from 0xE0 leave DTR0
        // at 0xF0, while the checked block runs from 0xEF to 0xFE.
        row("top of the bank") << QString() << QList<int> {top, 0xE0, 16}
                               << QList<int> {top, 0xEF, 16} << true;
        row("top of the bank, DTR0 missed by the unit")
                << QStringLiteral("DTR0 missed by the unit") << QList<int> {top, 0xE0, 16}
                << QList<int> {top, 0xEF, 16} << true;
        // Two reads from 0xFC leave DTR0 at 0xFE; the block is 0xFD and 0xFE.
        row("last two locations, DTR0 missed by the unit")
                << QStringLiteral("DTR0 missed by the unit") << QList<int> {top, 0xFC, 2}
                << QList<int> {top, 0xFD, 2} << true;
        // The read before left DTR0 at 0xFF, where nothing answers.
        row("last location alone, DTR0 missed by the unit")
                << QStringLiteral("DTR0 missed by the unit") << QList<int> {top, 0xF0, 15}
                << QList<int> {top, 0xFE, 1} << true;
        // A bank the unit lacks: nothing answers, and nothing is wrong.
        row("top of a bank the unit lacks") << QString() << QList<int> {top, 0xE0, 16}
                                            << QList<int> {LackedBank, 0xF0, 15} << true;
    }
}

void tst_MainWindowOem::bankEditorShowsEachLocationItsOwnByte()
{
    QFETCH(int, deviceClass);
    QFETCH(QString, fault);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, block);
    QFETCH(bool, read);

    // Gear 0 for control gear; for control devices, the device added at address 5.
    const int unit = deviceClass == DeviceData::Class102 ? 0 : 5;
    const int bankNumber = block.at(0);
    const int first = block.at(1);
    const int length = block.at(2);
    auto simBus = WindowBus::fourUnits();
    // The control device at address 5 is added to the simulated bus only; the window reaches it
    // through the editor's class and address boxes.
    sim::ControlDevice *device = simBus->addDevice(quint8(5));
    // A bank that runs to 0xFE, each location's byte unlike its neighbours'.
    const int topBank = deviceClass == DeviceData::Class102 ? TopBank : 0;
    // The top bank is built only for rows whose earlier read starts at 0x80 or above, that is, the
    // top-of-bank rows.
    if (before.at(1) >= 0x80) {
        // For gear this starts a new empty bank. For the device it is its bank 0, whose bytes
        // below the old size are kept.
        sim::MemoryBank top = deviceClass == DeviceData::Class102 ? sim::MemoryBank()
                                                                  : device->bank0();
        const int kept = top.data.size();
        // 0xFF bytes cover locations 0 to 0xFE.
        top.data.resize(0xFF);
        // Each new location holds location·7+3 in its low byte, so neighbours differ by 7:
        // location 0xE0 holds 0x23 and 0xE1 holds 0x2A. Starting at 1 or above leaves location 0
        // for the byte set next.
        for (int location = qMax(kept, 1); location < 0xFF; ++location)
            top.data[location] = char(location * 7 + 3);
        // Location 0 holds 0xFE, matching the bank's run up to location 0xFE.
        top.data[0] = char(0xFE);
        // writable and resetData are sized and copied to match the new data.
        top.writable.resize(0xFF);
        top.resetData = top.data;
        if (deviceClass == DeviceData::Class102)
            simBus->gearAtShortAddress(0)->setBank(topBank, top);
        else
            device->setBank0(top);
    }
    m_bus.reset();
    m_bus = std::make_unique<WindowBus>(std::move(simBus));
    // Only gear 0 enters the tree. With the folder selected, the editor is aimed at the unit
    // through its own boxes.
    QVERIFY(m_bus->addDevice(0));

    // Sets bank, first location and length from a {bank, location, length} triple, then reads.
    const auto readInEditor = [this](const QList<int> &place) {
        m_bus->widget<QSpinBox>("BankNumberSelect")->setValue(place.at(0));
        m_bus->widget<QSpinBox>("StartAddress")->setValue(place.at(1));
        m_bus->widget<QSpinBox>("BankOperLength")->setValue(place.at(2));
        click("BankRead");
    };
    m_bus->select(m_bus->model()->devicesFolder());
    click("ToolBar_debug");
    m_bus->widget<QAbstractButton>("BankToolButton")->setChecked(true);
    // Index 0 picks control gear, index 1 a control device.
    m_bus->widget<QComboBox>("BankDeviceSelect")
            ->setCurrentIndex(deviceClass == DeviceData::Class102 ? 0 : 1);
    m_bus->widget<QSpinBox>("BankDeviceAddress")->setValue(unit);
    // The earlier read runs without faults and leaves the unit's DTR0 and DTR1 where it ended.
    readInEditor(before);
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());

    sim::SimBus &bus = m_bus->bus();
    const int bits = deviceClass == DeviceData::Class102 ? 16 : 24;
    // Makes the unit miss one matching forward frame after the given number get through. Gear are
    // reached by gear index 0, devices by device index 0, the only device added.
    const auto missed = [&](quint32 frame, int after) {
        if (deviceClass == DeviceData::Class102)
            bus.spoilForward(frame, bits, 0, 1, after);
        else
            bus.spoilForwardAtDevice(frame, 0, 1, after);
    };
    const quint32 readLocation = readFrame(deviceClass, unit);
    // The query frame asking for the content of the unit's DTR0. Gear put the address byte over
    // the opcode; devices reuse the top two bytes of the READ frame.
    const quint32 queryDtr0 = deviceClass == DeviceData::Class102
            ? (quint32((unit << 1) | 1) << 8) | sim::GearCode::QueryContentDtr0
            : (readLocation & ~0xFFu) | sim::DeviceCode::QueryContentDtr0;
    // One fault per row. One READ answer is lost after four get through, so index 4 shows "?". The
    // unit misses the sixth READ, or the first DTR0 preset carrying the block's first location, or
    // the first DTR1 preset carrying its bank. Otherwise every DTR0 query loses its answer.
    if (fault == QLatin1String("fifth answer lost"))
        bus.spoilAnswers(readLocation, bits, sim::SimBus::AnswerNoise::Lost, 1, 4);
    else if (fault == QLatin1String("sixth READ missed by the unit"))
        missed(readLocation, 5);
    else if (fault == QLatin1String("DTR0 missed by the unit"))
        missed(dtrFrame(deviceClass, 0, first), 0);
    else if (fault == QLatin1String("DTR1 missed by the unit"))
        missed(dtrFrame(deviceClass, 1, bankNumber), 0);
    else if (fault == QLatin1String("block never confirmed"))
        bus.spoilAnswers(queryDtr0, bits, sim::SimBus::AnswerNoise::Lost, 1000);
    readInEditor(block);
    bus.spoilAnswers(0, 16, sim::SimBus::AnswerNoise::Lost, 0);

    QCOMPARE(m_bus->dialogs.syncErrors,
             read ? QStringList() : QStringList {QString::fromUtf8(BankReadErrorTitle)});
    // Each cell holds the unit's byte at its location of the bank, or "?" where the unit has
    // none there or it did not come through.
    const sim::MemoryBank bank = deviceClass == DeviceData::Class102
            ? m_bus->gear(unit).bank(bankNumber)
            : bankNumber == 0 ? device->bank0() : sim::MemoryBank();
    const QAbstractItemModel *table = m_bus->widget<QTableView>("Bank_TableView")->model();
    // Sixteen locations per row, rounded up: 27 gives 2 rows, while 16 and 1 each give 1.
    QCOMPARE(table->rowCount(), (length + 15) / 16);
    for (int i = 0; i < length; ++i) {
        const int location = first + i;
        // Location 1 of bank 0 is reserved.
        const bool held = location <= bank.lastLocation() && !(bankNumber == 0 && location == 1);
        // After a failed read every cell is "?"; the fifth-answer fault loses only index 4.
        const bool lost = !read || (fault == QLatin1String("fifth answer lost") && i == 4);
        // Two upper-case hex digits, zero-padded, so a byte of 0x0A shows as 0A.
        const QString expected = held && !lost
                ? QStringLiteral("%1").arg(bank.at(location), 2, 16, QLatin1Char('0')).toUpper()
                : QStringLiteral("?");
        // Cell i sits in row i/16, column i%16; index 17 is row 1, column 1.
        QVERIFY2(table->index(i / 16, i % 16).data().toString() == expected,
                 qPrintable(QStringLiteral("location %1 shows %2, the unit holds %3")
                                    .arg(location)
                                    .arg(table->index(i / 16, i % 16).data().toString(),
                                         expected)));
    }
}

QTEST_MAIN(tst_MainWindowOem)
#include "tst_mainwindow_oem.moc"
