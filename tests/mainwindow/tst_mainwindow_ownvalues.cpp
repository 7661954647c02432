// What belongs to one unit stays with it, checked through the main window on luminaires at
// the end of a production line: the resettable counters go out only when the user typed
// them on the diagnostics page, and a device file applied to a unit brings the file's
// settings but not the source unit's identity, OEM numbers, counters or readings, neither
// on the pages nor in what the window sends afterwards. The luminaires' meters run on a
// clock the test moves on between the steps.

#include "gearbanks.h"
#include "helper_windowbus.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "pages/diagnosticsmaintenance.h"
#include "pages/dt6device.h"
#include "pages/dt8device.h"
#include "sim/buspresets.h"
#include "sim/meteredbus.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAbstractButton>
#include <QAction>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// Three luminaires of one kind: the first programmed unit, a freshly programmed one and
// the next one on the line.
constexpr int FirstUnit = 0;
constexpr int FreshUnit = 5;
constexpr int NextUnit = 6;
const QList<int> LineUnits {FirstUnit, FreshUnit, NextUnit};
// Two tunable-white units of one kind.
constexpr int FirstColourUnit = 8;
constexpr int NextColourUnit = 9;

constexpr int OemBank = 1;
constexpr int OemGtinLocation = 3; // 6 bytes, then the identification number's 8
constexpr int OemLength = 14;
constexpr int CctLocation = 33; // 2 bytes, K
constexpr int EnergyBank = 202;
constexpr int EnergyLocation = 5; // 6 bytes
constexpr int LampBank = 206;
constexpr int StartsLocation = 4;  // 3 bytes
constexpr int OnTimeLocation = 10; // 4 bytes, s
constexpr int MaintenanceBank = 207;
constexpr int LampLifeLocation = 4;
constexpr int PowerSupplyBank = 201;
constexpr int GuaranteedCurrentLocation = 4;

constexpr char NotReadText[] = "-";

constexpr qint64 SecondUs = 1000 * 1000;
constexpr int SecondsPerHour = 3600;

// The OEM GTIN and identification number as they stand in bank 1; all 0xFF when the maker
// has not programmed them.
QByteArray oemBytes(const sim::ControlGear &gear)
{
    return gear.bank(OemBank).data.mid(OemGtinLocation, OemLength);
}

void setRefused(sim::ControlGear &gear, int bank, int location, bool refused)
{
    sim::MemoryBank content = gear.bank(bank);
    content.writable.setBit(location, !refused);
    gear.setBank(bank, content);
}

// The OEM GTIN and identification number as bank 1 holds them, in hex.
QByteArray oemHex(const QStringList &numbers)
{
    return QByteArray::number(numbers.at(0).toULongLong(), 16).rightJustified(12, '0')
            + QByteArray::number(numbers.at(1).toULongLong(), 16).rightJustified(16, '0');
}

// How many WRITE MEMORY LOCATION frames went to the OEM identity's locations of bank 1, in
// any unit, followed from the DTR0 and DTR1 frames before them (each write moves DTR0 on).
int oemWrites(const sim::SimBus &bus)
{
    constexpr int SetDtr0 = 0xA3;
    constexpr int SetDtr1 = 0xC3;
    constexpr int WriteLocation = 0xC7;
    constexpr int WriteLocationNoReply = 0xC9;
    int dtr0 = 0;
    int dtr1 = 0;
    int writes = 0;
    for (const sim::SimBus::LogEntry &entry : bus.log()) {
        if (entry.bits != 16)
            continue;
        const int opcode = int(entry.frame >> 8);
        const int data = int(entry.frame & 0xFF);
        if (opcode == SetDtr0) {
            dtr0 = data;
        } else if (opcode == SetDtr1) {
            dtr1 = data;
        } else if (opcode == WriteLocation || opcode == WriteLocationNoReply) {
            if (dtr1 == OemBank && dtr0 >= OemGtinLocation && dtr0 < OemGtinLocation + OemLength)
                ++writes;
            dtr0 = qMin(dtr0 + 1, 0xFF);
        }
    }
    return writes;
}

// Puts text under both OEM keys of the unit's entry in a project file, as an earlier build
// saved them.
void putProjectOemText(const QString &path, int address, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray units = top.value(QLatin1String("dali102")).toArray();
    bool found = false;
    for (int i = 0; i < units.size(); ++i) {
        QJsonObject entry = units.at(i).toObject();
        if (entry.value(QLatin1String("address")).toInt(-1) != address)
            continue;
        QJsonObject data = entry.value(QLatin1String("data")).toObject();
        data.insert(QLatin1String(ParamKey::OemGtin), text);
        data.insert(QLatin1String(ParamKey::OemIdentifyNum), text);
        entry.insert(QLatin1String("data"), data);
        units.replace(i, entry);
        found = true;
    }
    QVERIFY(found);
    top.insert(QLatin1String("dali102"), units);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(top).toJson());
}

// The keys that describe the unit itself: a device file of another unit leaves them.
QStringList ownKeys()
{
    return {QLatin1String(ParamKey::Gtin),
            QLatin1String(ParamKey::IdentifyNum),
            QLatin1String(ParamKey::FirmwareVer),
            QLatin1String(ParamKey::HardwareVer),
            QLatin1String(ParamKey::DaliVer),
            QLatin1String(ParamKey::OemGtin),
            QLatin1String(ParamKey::OemIdentifyNum),
            QLatin1String(ParamKey::ActiveEnergy),
            QLatin1String(ParamKey::ActivePower),
            QLatin1String(ParamKey::GearOperatingTime),
            QLatin1String(ParamKey::GearStartCnt),
            QLatin1String(ParamKey::GearTemperature),
            QLatin1String(ParamKey::LampStartCntResettable),
            QLatin1String(ParamKey::LampOnTimeResettable),
            QLatin1String(ParamKey::LampOnTime),
            QLatin1String(ParamKey::LampVoltage),
            ParamKey::counterKey(QLatin1String(ParamKey::ExtSupplyUnderVoltage))};
}

// What a unit reports of its present state: a device file of another unit leaves them.
QStringList readingKeys()
{
    return {QLatin1String(ParamKey::DeviceTypes),
            QLatin1String(ParamKey::DeviceStatus),
            QLatin1String(ParamKey::LampFailure),
            QLatin1String(ParamKey::SourceType),
            QLatin1String(ParamKey::MinPhyLevel),
            QLatin1String(ParamKey::CurrentLevel),
            QLatin1String(ParamKey::CurColourValue),
            QLatin1String(ParamKey::FailureStatus),
            QLatin1String(ParamKey::Dt6DeviceFeatures),
            QLatin1String(ParamKey::MinFastFadeTime),
            QLatin1String(ParamKey::ColourStatus),
            QLatin1String(ParamKey::ColourTypeFeatures),
            QLatin1String(ParamKey::BusPowerMinCurrent),
            QLatin1String(ParamKey::BusPowerMaxCurrent)};
}


} // namespace

class tst_MainWindowOwnValues : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typedCounterGoesOutWhateverItsValue_data();
    void typedCounterGoesOutWhateverItsValue();
    void failedSaveKeepsOnlyWhatWasNotConfirmed_data();
    void failedSaveKeepsOnlyWhatWasNotConfirmed();
    void countersLoadedFromAFileStayOnTheUnit_data();
    void countersLoadedFromAFileStayOnTheUnit();
    void appliedDeviceFileLeavesTheUnitItsOwn_data();
    void appliedDeviceFileLeavesTheUnitItsOwn();
    void oemIdentityGoesOutOnlyAsTyped_data();
    void oemIdentityGoesOutOnlyAsTyped();
    void returnOnAMaintenanceBoxWritesWhatItShows_data();
    void returnOnAMaintenanceBoxWritesWhatItShows();
    void appliedDeviceFileLeavesTheUnitItsReadings_data();
    void appliedDeviceFileLeavesTheUnitItsReadings();
    void brightnessAfterAnAppliedFileTakesOnlyTheUnitsColour_data();
    void brightnessAfterAnAppliedFileTakesOnlyTheUnitsColour();

private:
    void click(const char *name)
    {
        QTest::mouseClick(m_bus->widget<QAbstractButton>(name), Qt::LeftButton);
    }
    void trigger(int command)
    {
        for (QAction *action : m_bus->tree()->menuActions()) {
            if (action->data().toInt() == command)
                action->trigger();
        }
    }
    // Shows the unit and reads all its parameters, as "全局读取" does.
    void readAll(int address)
    {
        m_bus->select(m_bus->deviceNode(address));
        click("ParamUpdate");
    }
    void writeAll(int address)
    {
        m_bus->select(m_bus->deviceNode(address));
        click("ParamWrite");
    }
    // Reads the source unit and saves its device file; then shows the target, read first
    // or only found by the search.
    void saveSourceFile(int source, int target, bool targetRead);
    // Applies the file saved last to the unit shown.
    void applySourceFile();
    template<class Page> Page *showPage()
    {
        auto *page = m_bus->window()->findChild<Page *>();
        auto *tabs = m_bus->widget<QTabWidget>("DevicePages");
        if (page && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
        return page && tabs->currentWidget() == page ? page : nullptr;
    }
    // The factory and OEM numbers as the device tools show them.
    QStringList shownIdentity() const
    {
        return {m_bus->widget<QLabel>("GTIN")->text(),
                m_bus->widget<QLabel>("IdentifyNumber")->text(),
                m_bus->widget<QLineEdit>("OEM_GTIN")->text(),
                m_bus->widget<QLineEdit>("OEM_IdentifyNumber")->text()};
    }
    // The box of the diagnostics page, shown and focused; null when there is none.
    QAbstractSpinBox *diagnosticsBox(const char *box);
    // Types the entry into a box of the diagnostics page and presses Return; an empty
    // entry leaves the box alone.
    void typeOnDiagnostics(const char *box, const QString &entry);
    // Types the GTIN and identification number into the device tools' OEM fields and
    // writes each to the unit, as its maker does; nothing for an empty list.
    void programOem(int address, const QStringList &numbers);
    // The lamp is switched off and on `starts` times, then burns for `seconds`.
    void runLamp(int address, int starts, int seconds);

    quint64 starts(int address)
    {
        return bankNumber(m_bus->gear(address), LampBank, StartsLocation, 3);
    }
    quint64 onTime(int address)
    {
        return bankNumber(m_bus->gear(address), LampBank, OnTimeLocation, 4);
    }

    QTemporaryDir m_dir;
    std::atomic<qint64> m_nowUs {0};
    sim::MeteredBus *m_metered = nullptr;
    std::unique_ptr<WindowBus> m_bus;
};

void tst_MainWindowOwnValues::init()
{
    QVERIFY(m_dir.isValid());
    m_nowUs = 0;
    auto bus = std::make_unique<sim::MeteredBus>();
    for (int address : LineUnits)
        bus->addMeter(sim::BusPresets::addMultiPartUnit(*bus, quint8(address)));
    for (int address : {FirstColourUnit, NextColourUnit})
        sim::BusPresets::addColourTemperatureUnit(*bus, quint8(address));
    bus->setClock([this] { return m_nowUs.load(); });
    m_metered = bus.get();
    m_bus = std::make_unique<WindowBus>(std::move(bus));
    for (int address : LineUnits + QList<int> {FirstColourUnit, NextColourUnit})
        QVERIFY(m_bus->addDevice(address));
}

void tst_MainWindowOwnValues::cleanup()
{
    m_bus.reset();
    m_metered = nullptr;
}

QAbstractSpinBox *tst_MainWindowOwnValues::diagnosticsBox(const char *box)
{
    auto *tabs = m_bus->widget<QTabWidget>("DevicePages");
    auto *page = m_bus->window()->findChild<DiagnosticsMaintenance *>();
    if (!page)
        return nullptr;
    tabs->setCurrentWidget(page);
    if (tabs->currentWidget() != page)
        return nullptr;
    auto *spin = page->findChild<QAbstractSpinBox *>(QLatin1String(box));
    if (spin)
        spin->setFocus(Qt::MouseFocusReason);
    return spin;
}

void tst_MainWindowOwnValues::typeOnDiagnostics(const char *box, const QString &entry)
{
    if (entry.isEmpty())
        return;
    QAbstractSpinBox *spin = diagnosticsBox(box);
    QVERIFY(spin);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, entry);
    QTest::keyClick(spin, Qt::Key_Return);
}

void tst_MainWindowOwnValues::programOem(int address, const QStringList &numbers)
{
    if (numbers.isEmpty())
        return;
    m_bus->select(m_bus->deviceNode(address));
    const char *const edits[] = {"OEM_GTIN", "OEM_IdentifyNumber"};
    const char *const writes[] = {"OEMGTIN_Write", "OENSN_Write"};
    for (int i = 0; i < 2; ++i) {
        auto *edit = m_bus->widget<QLineEdit>(edits[i]);
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, numbers.at(i));
        QTest::keyClick(edit, Qt::Key_Return);
        click(writes[i]);
    }
    QCOMPARE(oemBytes(m_bus->gear(address)).toHex(), oemHex(numbers));
    // Checked by reading the unit back, which also ends its readiness to have its memory
    // written: the next unit's writes are its own.
    readAll(address);
}

void tst_MainWindowOwnValues::saveSourceFile(int source, int target, bool targetRead)
{
    const QString file = m_dir.filePath(QStringLiteral("source.dev"));
    readAll(source);
    m_bus->promptAnswers << file;
    trigger(TreeView::SaveDeviceFileAction);
    QVERIFY(QFile::exists(file));
    if (targetRead)
        readAll(target);
    else
        m_bus->select(m_bus->deviceNode(target));
}

void tst_MainWindowOwnValues::applySourceFile()
{
    m_bus->promptAnswers << m_dir.filePath(QStringLiteral("source.dev"));
    trigger(TreeView::LoadDeviceFileAction);
    QCOMPARE(m_bus->dialogs.messages.last().text, QStringLiteral("设备数据加载成功!"));
}

void tst_MainWindowOwnValues::runLamp(int address, int starts, int seconds)
{
    sim::ControlGear &gear = m_bus->gear(address);
    const auto setLevel = [&gear](quint8 level) {
        gear.editVariables([level](sim::ControlGear::Variables &v) { v.actualLevel = level; });
    };
    for (int i = 0; i < starts; ++i) {
        setLevel(0);
        m_metered->updateMeters();
        setLevel(254);
        m_metered->updateMeters();
    }
    m_nowUs += seconds * SecondUs;
    m_metered->updateMeters();
}

void tst_MainWindowOwnValues::typedCounterGoesOutWhateverItsValue_data()
{
    // What the unit counted when it was read, what the user types into the resettable
    // boxes (starts, hours; empty for nothing) before a first "全局写入", and before a second
    // one after the lamp was switched on 7 times and burned for an hour; then what the unit
    // holds.
    QTest::addColumn<quint64>("readStarts");
    QTest::addColumn<quint64>("readSeconds");
    QTest::addColumn<QStringList>("firstTyped");
    QTest::addColumn<QStringList>("secondTyped");
    QTest::addColumn<quint64>("heldStarts");
    QTest::addColumn<quint64>("heldSeconds");

    const QStringList nothing {QString(), QString()};
    const QStringList reset {QStringLiteral("0"), QStringLiteral("0")};
    QTest::newRow("reset, counted on, reset again")
            << 120ull << 720000ull << reset << reset << 0ull << 0ull;
    QTest::newRow("read as 0, counted on, reset")
            << 0ull << 0ull << nothing << reset << 0ull << 0ull;
    QTest::newRow("set once, counted on, written untouched")
            << 120ull << 720000ull << QStringList {QStringLiteral("5"), QStringLiteral("2")}
            << nothing << 12ull << 10800ull;
    QTest::newRow("never typed") << 120ull << 720000ull << nothing << nothing << 127ull
                                 << 723600ull;
}

void tst_MainWindowOwnValues::typedCounterGoesOutWhateverItsValue()
{
    QFETCH(quint64, readStarts);
    QFETCH(quint64, readSeconds);
    QFETCH(QStringList, firstTyped);
    QFETCH(QStringList, secondTyped);
    QFETCH(quint64, heldStarts);
    QFETCH(quint64, heldSeconds);

    sim::ControlGear &gear = m_bus->gear(NextUnit);
    putBankNumber(gear, LampBank, StartsLocation, 3, readStarts);
    putBankNumber(gear, LampBank, OnTimeLocation, 4, readSeconds);
    readAll(NextUnit);

    typeOnDiagnostics("LightStartResettableCnt", firstTyped.at(0));
    typeOnDiagnostics("LightOntimeResettable", firstTyped.at(1));
    writeAll(NextUnit);
    runLamp(NextUnit, 7, SecondsPerHour);
    typeOnDiagnostics("LightStartResettableCnt", secondTyped.at(0));
    typeOnDiagnostics("LightOntimeResettable", secondTyped.at(1));
    writeAll(NextUnit);

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(starts(NextUnit), heldStarts);
    QCOMPARE(onTime(NextUnit), heldSeconds);
}

void tst_MainWindowOwnValues::failedSaveKeepsOnlyWhatWasNotConfirmed_data()
{
    // The location the unit will not write at the first "全局写入"; then what it holds after a
    // second one, made after the lamp was switched on 3 times and burned for ten minutes.
    QTest::addColumn<int>("refusedBank");
    QTest::addColumn<int>("refusedLocation");
    QTest::addColumn<quint64>("heldStarts");
    QTest::addColumn<quint64>("heldSeconds");

    // Both counters were confirmed: they count on from 0.
    QTest::newRow("maintenance bank refused")
            << MaintenanceBank << LampLifeLocation << 3ull << 600ull;
    // The starts were confirmed; the on-time reset never reached the unit and goes now.
    QTest::newRow("on-time refused") << LampBank << OnTimeLocation << 3ull << 0ull;
}

void tst_MainWindowOwnValues::failedSaveKeepsOnlyWhatWasNotConfirmed()
{
    QFETCH(int, refusedBank);
    QFETCH(int, refusedLocation);
    QFETCH(quint64, heldStarts);
    QFETCH(quint64, heldSeconds);

    sim::ControlGear &gear = m_bus->gear(NextUnit);
    readAll(NextUnit);
    typeOnDiagnostics("LightStartResettableCnt", QStringLiteral("0"));
    typeOnDiagnostics("LightOntimeResettable", QStringLiteral("0"));
    setRefused(gear, refusedBank, refusedLocation, true);
    writeAll(NextUnit);
    QCOMPARE(m_bus->dialogs.syncErrors.size(), 1);
    QCOMPARE(starts(NextUnit), 0ull);

    runLamp(NextUnit, 3, 600);
    setRefused(gear, refusedBank, refusedLocation, false);
    writeAll(NextUnit);

    QCOMPARE(m_bus->dialogs.syncErrors.size(), 1);
    QCOMPARE(starts(NextUnit), heldStarts);
    QCOMPARE(onTime(NextUnit), heldSeconds);
}

void tst_MainWindowOwnValues::countersLoadedFromAFileStayOnTheUnit_data()
{
    QTest::addColumn<bool>("deviceFile"); // else a project file

    // The first unit's device file, holding 1000 starts, applied to the next unit (5).
    QTest::newRow("device file of another unit") << true;
    // A project saved when the unit held 1000 starts, imported after it counted on.
    QTest::newRow("older project") << false;
}

void tst_MainWindowOwnValues::countersLoadedFromAFileStayOnTheUnit()
{
    QFETCH(bool, deviceFile);

    const QString file
            = m_dir.filePath(deviceFile ? QStringLiteral("first.dev") : QStringLiteral("line.pro"));
    const int recorded = deviceFile ? FirstUnit : NextUnit;
    putBankNumber(m_bus->gear(recorded), LampBank, StartsLocation, 3, 1000);
    putBankNumber(m_bus->gear(recorded), LampBank, OnTimeLocation, 4, 1000 * SecondsPerHour);
    if (deviceFile) {
        putBankNumber(m_bus->gear(NextUnit), LampBank, StartsLocation, 3, 5);
        putBankNumber(m_bus->gear(NextUnit), LampBank, OnTimeLocation, 4, SecondsPerHour);
    }
    readAll(recorded);
    m_bus->promptAnswers << file;
    if (deviceFile)
        trigger(TreeView::SaveDeviceFileAction);
    else
        click("ProjectSaveButton");
    QVERIFY(QFile::exists(file));

    runLamp(NextUnit, 7, SecondsPerHour);
    readAll(NextUnit);
    const quint64 ownStarts = starts(NextUnit);
    const quint64 ownSeconds = onTime(NextUnit);
    m_bus->promptAnswers << file;
    if (deviceFile) {
        trigger(TreeView::LoadDeviceFileAction);
    } else {
        click("ProjectImportButton");
        m_bus->select(m_bus->deviceNode(NextUnit));
    }
    QCOMPARE(m_bus->dialogs.messages.size(), 2);
    QCOMPARE(m_bus->dialogs.messages.last().text,
             deviceFile ? QStringLiteral("设备数据加载成功!")
                        : QStringLiteral("工程数据导入成功!"));

    writeAll(NextUnit);
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(starts(NextUnit), ownStarts);
    QCOMPARE(onTime(NextUnit), ownSeconds);
}

void tst_MainWindowOwnValues::appliedDeviceFileLeavesTheUnitItsOwn_data()
{
    // The OEM GTIN and identification number programmed from the device tools into the unit
    // the device file is saved from and into the unit it is applied to (none for a unit
    // never programmed).
    QTest::addColumn<int>("target");
    QTest::addColumn<QStringList>("sourceOem");
    QTest::addColumn<QStringList>("targetOem");

    const QString gtin = QStringLiteral("4098765000017");
    const QStringList first {gtin, QStringLiteral("20250101000001")};
    const QStringList next {gtin, QStringLiteral("20250101000006")};
    QTest::newRow("programmed unit onto the next programmed one") << NextUnit << first << next;
    QTest::newRow("never-programmed unit onto a freshly programmed one")
            << FreshUnit << QStringList() << next;
    QTest::newRow("programmed unit onto a never-programmed one")
            << NextUnit << first << QStringList();
}

void tst_MainWindowOwnValues::appliedDeviceFileLeavesTheUnitItsOwn()
{
    QFETCH(int, target);
    QFETCH(QStringList, sourceOem);
    QFETCH(QStringList, targetOem);

    // The source carries settings of its own and has been in use longer.
    sim::ControlGear &source = m_bus->gear(FirstUnit);
    source.editVariables([](sim::ControlGear::Variables &v) { v.maxLevel = 200; });
    putBankNumber(source, OemBank, CctLocation, 2, 3000);
    putBankNumber(source, MaintenanceBank, LampLifeLocation, 1, 60);
    putBankNumber(source, EnergyBank, EnergyLocation, 6, 987654321);
    putBankNumber(source, LampBank, StartsLocation, 3, 1000);
    programOem(FirstUnit, sourceOem);
    sim::ControlGear &unit = m_bus->gear(target);
    programOem(target, targetOem);
    const QByteArray ownOem = oemBytes(unit);
    const sim::MemoryBank ownBank0 = unit.bank(0);
    runLamp(target, 2, 60);

    readAll(FirstUnit);
    m_bus->promptAnswers << m_dir.filePath(QStringLiteral("first.dev"));
    trigger(TreeView::SaveDeviceFileAction);
    readAll(target);
    const QSharedPointer<DeviceData> device = m_bus->master()->device(target);
    QVariantHash own;
    for (const QString &key : ownKeys())
        own.insert(key, device->value(key));
    const QStringList shown = shownIdentity();
    const quint64 ownStarts = starts(target);

    m_bus->promptAnswers << m_dir.filePath(QStringLiteral("first.dev"));
    trigger(TreeView::LoadDeviceFileAction);
    QCOMPARE(m_bus->dialogs.messages.last().text, QStringLiteral("设备数据加载成功!"));
    for (const QString &key : ownKeys())
        QVERIFY2(device->value(key) == own.value(key), qPrintable(key));
    QCOMPARE(shownIdentity(), shown);

    writeAll(target);
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(oemBytes(unit).toHex(), ownOem.toHex());
    QCOMPARE(unit.bank(0).data, ownBank0.data);
    QCOMPARE(starts(target), ownStarts);
    // The file's settings did go to the unit.
    QCOMPARE(int(unit.variables().maxLevel), 200);
    QCOMPARE(bankNumber(unit, OemBank, CctLocation, 2), 3000ull);
    QCOMPARE(bankNumber(unit, MaintenanceBank, LampLifeLocation, 1), 60ull);
}

void tst_MainWindowOwnValues::oemIdentityGoesOutOnlyAsTyped_data()
{
    // What the maker programmed into the unit before it was read (and the project saved,
    // when one is imported); the text an earlier build saved under both OEM keys (null: as
    // saved); the identity of the unit on the bus at the write (the unit at the address was
    // replaced); what the user types into the OEM fields before "全局写入" (empty: nothing);
    // then what bank 1 holds.
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QString>("projectText");
    QTest::addColumn<QStringList>("own");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QByteArray>("held");

    const QStringList old {QStringLiteral("4098765000017"), QStringLiteral("20240417000123")};
    const QStringList replacement {QStringLiteral("4098765000024"),
                                   QStringLiteral("20250101000006")};
    const QStringList unprogrammed {QStringLiteral("281474976710655"),
                                    QStringLiteral("18446744073709551615")};
    const QStringList nothing {QString(), QString()};
    const QString asSaved;

    QTest::newRow("replaced unit, the site's project imported")
            << old << true << asSaved << replacement << nothing << oemHex(replacement);
    QTest::newRow("project of an earlier build holding 000000000")
            << old << true << QStringLiteral("000000000") << replacement << nothing
            << oemHex(replacement);
    QTest::newRow("unprogrammed unit, read")
            << QStringList() << false << asSaved << QStringList() << nothing
            << oemHex(unprogrammed);
    QTest::newRow("GTIN typed after the project was imported")
            << old << true << asSaved << replacement
            << QStringList {QStringLiteral("4098765000031"), QString()}
            << oemHex({QStringLiteral("4098765000031"), replacement.at(1)});
    QTest::newRow("000000000 typed over the earlier build's")
            << old << true << QStringLiteral("000000000") << replacement
            << QStringList {QString(), QStringLiteral("000000000")}
            << oemHex({replacement.at(0), QStringLiteral("0")});
    QTest::newRow("unprogrammed unit, number typed")
            << QStringList() << false << asSaved << QStringList()
            << QStringList {QString(), QStringLiteral("7")}
            << oemHex({unprogrammed.at(0), QStringLiteral("7")});
}

// The OEM identity goes to a unit from its OEM fields only as the user typed it for the
// unit: a read, a project or the text an earlier build saved never makes it go out.
void tst_MainWindowOwnValues::oemIdentityGoesOutOnlyAsTyped()
{
    QFETCH(QStringList, recorded);
    QFETCH(bool, imported);
    QFETCH(QString, projectText);
    QFETCH(QStringList, own);
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, held);

    sim::ControlGear &unit = m_bus->gear(NextUnit);
    programOem(NextUnit, recorded);
    readAll(NextUnit);
    const QString project = m_dir.filePath(QStringLiteral("site.pro"));
    if (imported) {
        m_bus->promptAnswers << project;
        click("ProjectSaveButton");
        if (!projectText.isNull())
            putProjectOemText(project, NextUnit, projectText);
        if (QTest::currentTestFailed())
            return;
    }
    if (!own.isEmpty()) {
        putBankNumber(unit, OemBank, OemGtinLocation, 6, own.at(0).toULongLong());
        putBankNumber(unit, OemBank, OemGtinLocation + 6, 8, own.at(1).toULongLong());
    }
    if (imported) {
        m_bus->promptAnswers << project;
        click("ProjectImportButton");
        QCOMPARE(m_bus->dialogs.messages.last().text, QStringLiteral("工程数据导入成功!"));
    }
    m_bus->select(m_bus->deviceNode(NextUnit));
    const char *const edits[] = {"OEM_GTIN", "OEM_IdentifyNumber"};
    for (int i = 0; i < 2; ++i) {
        if (typed.at(i).isEmpty())
            continue;
        auto *edit = m_bus->widget<QLineEdit>(edits[i]);
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed.at(i));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QHash<int, QByteArray> others;
    for (int address : LineUnits) {
        if (address != NextUnit)
            others.insert(address, oemBytes(m_bus->gear(address)));
    }
    m_bus->bus().clearLog();

    writeAll(NextUnit);

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(oemBytes(unit).toHex(), held);
    const int typedCount = int(!typed.at(0).isEmpty()) * 6 + int(!typed.at(1).isEmpty()) * 8;
    QCOMPARE(oemWrites(m_bus->bus()), typedCount);
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        QCOMPARE(oemBytes(m_bus->gear(it.key())), it.value());
    // Confirmed by the unit, the typed numbers are its own now: they do not go again.
    const QSharedPointer<DeviceData> device = m_bus->master()->device(NextUnit);
    QVERIFY(!device->isTyped(QLatin1String(ParamKey::OemGtin)));
    QVERIFY(!device->isTyped(QLatin1String(ParamKey::OemIdentifyNum)));
}

void tst_MainWindowOwnValues::returnOnAMaintenanceBoxWritesWhatItShows_data()
{
    // The luminaire's maintenance values in bank 207 (useful life, reference temperature,
    // rated starts) and the box Return is pressed in.
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QString>("box");

    QTest::newRow("useful life MASK")
            << QByteArray::fromHex("ff7d01f4") << QStringLiteral("LuminaireUsefulLife");
    QTest::newRow("useful life TMASK")
            << QByteArray::fromHex("fe7d01f4") << QStringLiteral("LuminaireUsefulLife");
    QTest::newRow("rated starts MASK")
            << QByteArray::fromHex("327dffff") << QStringLiteral("LuminaireStartCnt");
    QTest::newRow("rated starts TMASK")
            << QByteArray::fromHex("327dfffe") << QStringLiteral("LuminaireStartCnt");
    QTest::newRow("reference temperature TMASK")
            << QByteArray::fromHex("32fe01f4") << QStringLiteral("LuminaireInternalRefTemperature");
    QTest::newRow("useful life 0")
            << QByteArray::fromHex("007d01f4") << QStringLiteral("LuminaireUsefulLife");
}

// Return on a box of the diagnostics page confirms what the box shows: "全局写入" then
// leaves the unit's bank 207 as the page showed it.
void tst_MainWindowOwnValues::returnOnAMaintenanceBoxWritesWhatItShows()
{
    QFETCH(QByteArray, values);
    QFETCH(QString, box);

    sim::ControlGear &unit = m_bus->gear(NextUnit);
    sim::MemoryBank bank = unit.bank(MaintenanceBank);
    bank.data.replace(LampLifeLocation, values.size(), values);
    unit.setBank(MaintenanceBank, bank);
    const QByteArray neighbour = m_bus->gear(FirstUnit).bank(MaintenanceBank).data;
    readAll(NextUnit);
    QAbstractSpinBox *spin = diagnosticsBox(qPrintable(box));
    QVERIFY(spin);
    const QString shown = spin->text();
    QTest::keyClick(spin, Qt::Key_Return);
    const QString shownAfterReturn = spin->text();

    writeAll(NextUnit);

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(unit.bank(MaintenanceBank).data.mid(LampLifeLocation, values.size()).toHex(),
             values.toHex());
    QCOMPARE(m_bus->gear(FirstUnit).bank(MaintenanceBank).data, neighbour);
    QCOMPARE(shownAfterReturn, shown);
}

void tst_MainWindowOwnValues::appliedDeviceFileLeavesTheUnitItsReadings_data()
{
    QTest::addColumn<bool>("targetRead"); // else only found by the search
    QTest::addColumn<QString>("shownFailure"); // the open-circuit row of the LED page
    QTest::addColumn<QString>("shownFeature"); // the load-increase detection row

    QTest::newRow("unit read before") << true << QStringLiteral("No") << QStringLiteral("No");
    QTest::newRow("unit never read")
            << false << QString::fromLatin1(NotReadText) << QString::fromLatin1(NotReadText);
}

void tst_MainWindowOwnValues::appliedDeviceFileLeavesTheUnitItsReadings()
{
    QFETCH(bool, targetRead);
    QFETCH(QString, shownFailure);
    QFETCH(QString, shownFeature);

    // The source's LED string is open and its lamp failed while it stood at level 100; it
    // detects load increases, and it is set to the linear curve with a fast fade.
    const int sourceLevel = 100;
    sim::ControlGear &source = m_bus->gear(FirstUnit);
    source.editSettings([](sim::ControlGear::Settings &s) {
        s.dt6FailureStatus = 0x02;
        s.dt6Features = 0x07;
        s.lightSourceType = 4;
    });
    source.editVariables([](sim::ControlGear::Variables &v) {
        v.actualLevel = sourceLevel;
        v.lampFailure = true;
        v.dimmingCurve = 1;
        v.fastFadeTime = 10;
    });
    putBankNumber(source, PowerSupplyBank, GuaranteedCurrentLocation, 1, 100);
    sim::ControlGear &unit = m_bus->gear(NextUnit);
    unit.editVariables([](sim::ControlGear::Variables &v) { v.actualLevel = 200; });
    const sim::ControlGear::Variables sourceBefore = source.variables();

    const QSharedPointer<DeviceData> device = m_bus->master()->device(NextUnit);
    saveSourceFile(FirstUnit, NextUnit, targetRead);
    QVariantHash own;
    for (const QString &key : readingKeys()) {
        if (device->contains(key))
            own.insert(key, device->value(key));
    }
    applySourceFile();

    for (const QString &key : readingKeys()) {
        QVERIFY2(device->contains(key) == own.contains(key) && device->value(key) == own.value(key),
                 qPrintable(key));
    }
    auto *light = m_bus->widget<QSlider>("LightSlider");
    if (targetRead)
        QCOMPARE(light->value(), 200);
    else
        QCOMPARE(light->value(), light->minimum());

    auto *page = showPage<DT6Device>();
    QVERIFY(page);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("Failure_2"))->text(), shownFailure);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("Features_3"))->text(), shownFeature);
    // The settings came with the file.
    QVERIFY(page->findChild<QRadioButton *>(QStringLiteral("LineDimming"))->isChecked());

    writeAll(NextUnit);
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    const sim::ControlGear::Variables held = unit.variables();
    QCOMPARE(int(held.dimmingCurve), 1);
    QCOMPARE(int(held.fastFadeTime), 10);
    QCOMPARE(int(held.actualLevel), 200);
    const sim::ControlGear::Variables sourceAfter = source.variables();
    QCOMPARE(int(sourceAfter.actualLevel), int(sourceBefore.actualLevel));
    QCOMPARE(int(sourceAfter.dimmingCurve), 1);
}

void tst_MainWindowOwnValues::brightnessAfterAnAppliedFileTakesOnlyTheUnitsColour_data()
{
    QTest::addColumn<bool>("targetRead"); // else only found by the search
    QTest::addColumn<QString>("shownStatus"); // "colour temperature active" of the colour page
    QTest::addColumn<QList<quint32>>("expected"); // frames of the brightness drag to 150

    // The unit's own 370 mirek with the level; a unit whose colour is not known gets the
    // level alone.
    QTest::newRow("unit read before")
            << true << QStringLiteral("Yes")
            << QList<quint32> {0xA372, 0xC301, 0xC108, 0x13E7, 0x1296};
    QTest::newRow("unit never read")
            << false << QString::fromLatin1(NotReadText) << QList<quint32> {0x1296};
}

void tst_MainWindowOwnValues::brightnessAfterAnAppliedFileTakesOnlyTheUnitsColour()
{
    QFETCH(bool, targetRead);
    QFETCH(QString, shownStatus);
    QFETCH(QList<quint32>, expected);

    sim::ControlGear &source = m_bus->gear(FirstColourUnit);
    source.editVariables([](sim::ControlGear::Variables &v) {
        v.actualLevel = 100;
        v.colour = sim::GearColour::colourTemperature(250);
        v.maxLevel = 240;
    });
    sim::ControlGear &unit = m_bus->gear(NextColourUnit);
    unit.editVariables([](sim::ControlGear::Variables &v) {
        v.actualLevel = 200;
        v.colour = sim::GearColour::colourTemperature(370);
    });
    saveSourceFile(FirstColourUnit, NextColourUnit, targetRead);
    applySourceFile();

    auto *page = showPage<DT8Device>();
    QVERIFY(page);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("ColorStatus_6"))->text(), shownStatus);

    m_bus->widget<QAbstractButton>("LightAndTcAuto")->setChecked(true);
    auto *light = m_bus->widget<QSlider>("LightSlider");
    m_bus->takeRequests();
    light->setSliderDown(true);
    light->setValue(150);
    light->setSliderDown(false);
    QCOMPARE(plainFrames(m_bus->takeRequests()), expected);

    QVERIFY(QTest::qWaitFor([&unit] { return unit.actualLevel() == 150; }));
    QCOMPARE(int(unit.variables().colour.tc), 370);
    QCOMPARE(int(source.variables().colour.tc), 250);
    QCOMPARE(int(source.actualLevel()), 100);
}

QTEST_MAIN(tst_MainWindowOwnValues)
#include "tst_mainwindow_ownvalues.moc"
