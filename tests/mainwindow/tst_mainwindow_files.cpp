// Project and device files from the main window, and taking a device out of a group or off
// the bus through the tree's menu; every outcome is reported in a message box.

#include "helper_windowbus.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "gearbanks.h"
#include "master/master.h"
#include "master/searchoption.h"
#include "sim/buspresets.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The luminaire with an integrated bus power supply (fourUnits()), and where bank 201 keeps
// the supply's on/off status.
constexpr int PowerSupplyUnit = 2;
constexpr int PowerSupplyBank = 201;
constexpr int PowerSupplyStatusLocation = 6;

// Where bank 1 keeps the luminaire data of the same unit.
constexpr int LuminaireUnit = 2;
constexpr int LuminaireBank = 1;
constexpr int YearLocation = 19;
constexpr int InputPowerLocation = 21;
constexpr int CriLocation = 32;
constexpr int LightTypeLocation = 35;

int supplyStatus(const sim::ControlGear &gear)
{
    return gear.bank(PowerSupplyBank).at(PowerSupplyStatusLocation);
}

// A saved project file with the "data" object of the entry at the short address replaced.
bool replaceProjectEntryData(const QString &path, int address, const QJsonObject &data)
{
    QJsonObject top = QJsonDocument::fromJson(contentOf(path)).object();
    QJsonArray units = top.value(QLatin1String("dali102")).toArray();
    for (int i = 0; i < units.size(); ++i) {
        QJsonObject entry = units.at(i).toObject();
        if (entry.value(QLatin1String("deviceclass")).toInt() != DeviceData::Class102
            || entry.value(QLatin1String("address")).toInt(-1) != address)
            continue;
        entry.insert(QLatin1String("data"), data);
        units.replace(i, entry);
        top.insert(QLatin1String("dali102"), units);
        return writeFile(path, QJsonDocument(top).toJson());
    }
    return false;
}

const int SearchTimeoutMs = 60000;
// Where bank 0 keeps the unit's GTIN and serial number, and their widths.
constexpr int GtinLocation = 3;
constexpr int GtinWidth = 6;
constexpr int SerialLocation = 11;
constexpr int SerialWidth = 8;
constexpr quint8 NoShortAddress = 0xFF;
// QUERY CONTROL GEAR PRESENT to a short address.
constexpr quint32 QueryPresentOpcode = 0x91;

void moveTo(sim::ControlGear &gear, quint8 shortAddress)
{
    gear.editVariables([shortAddress](sim::ControlGear::Variables &v) {
        v.shortAddress = shortAddress;
    });
}

// The control gear entries of a project file by short address: name and parameters.
QHash<int, QJsonObject> gearEntriesOf(const QString &path)
{
    QHash<int, QJsonObject> entries;
    const QJsonArray array
            = QJsonDocument::fromJson(contentOf(path)).object().value("dali102").toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject entry = element.toObject();
        if (entry.value("deviceclass").toInt() == DeviceData::Class102)
            entries.insert(entry.value("address").toInt(), entry);
    }
    return entries;
}

// The 16-bit frames the bus carried, in order.
QList<quint32> gearFrames(const sim::SimBus &bus)
{
    QList<quint32> frames;
    for (const sim::SimBus::LogEntry &entry : bus.log()) {
        if (entry.bits == 16)
            frames.append(entry.frame);
    }
    return frames;
}

// Colour type features (QUERY COLOUR TYPE FEATURES) of a unit of each colour mode.
constexpr int ModeTc = 0x02;
constexpr int ModeXy = 0x01;
constexpr int ModePrimaries = 0x0C; // three primaries
constexpr int ModeRgbwaf = 0x60;    // three channels
constexpr quint8 SourceUnit = 0;
constexpr quint8 TargetUnit = 1;

// A colour of the mode, told apart by `n`.
sim::GearColour colourOfMode(int mode, int n)
{
    sim::GearColour c;
    switch (mode) {
    case ModeTc:
        c = sim::GearColour::colourTemperature(quint16(230 + 7 * n));
        break;
    case ModeXy:
        c.type = 0x10;
        c.x = quint16(0x5000 + 0x100 * n);
        c.y = quint16(0x5400 + 0x100 * n);
        break;
    case ModePrimaries:
        c.type = 0x40;
        for (int i = 0; i < 3; ++i)
            c.primary[size_t(i)] = quint16(0x1000 * (i + 1) + n);
        break;
    default:
        c.type = 0x80;
        for (int i = 0; i < 3; ++i)
            c.rgbwaf[size_t(i)] = quint8(40 * (i + 1) + n);
        break;
    }
    return c;
}

// The colours a unit keeps with its levels: power on, system failure, scenes 0 to 2.
QList<sim::GearColour> levelColours(const sim::ControlGear &gear)
{
    const auto &v = gear.variables();
    return {v.powerOnColour, v.systemFailureColour, v.sceneColours[0], v.sceneColours[1],
            v.sceneColours[2]};
}

// Two colour units, the source and the target of a device file, each of its colour mode and
// with colours of its own with its levels.
std::unique_ptr<sim::SimBus> colourUnits(int sourceMode, int targetMode)
{
    auto bus = std::make_unique<sim::SimBus>();
    const QList<QPair<quint8, int>> units {{SourceUnit, sourceMode}, {TargetUnit, targetMode}};
    for (const auto &unit : units) {
        sim::ControlGear *gear = sim::BusPresets::addColourTemperatureUnit(*bus, unit.first);
        gear->editSettings([&unit](sim::ControlGear::Settings &s) {
            s.colourTypeFeatures = quint8(unit.second);
        });
        const int base = unit.first * 10;
        gear->editVariables([&unit, base](sim::ControlGear::Variables &v) {
            v.colour = colourOfMode(unit.second, base);
            v.powerOnLevel = quint8(200 + base);
            v.powerOnColour = colourOfMode(unit.second, base + 1);
            v.systemFailureLevel = quint8(150 + base);
            v.systemFailureColour = colourOfMode(unit.second, base + 2);
            for (int scene = 0; scene < 3; ++scene) {
                v.sceneLevels[size_t(scene)] = quint8(100 + base + scene);
                v.sceneColours[size_t(scene)] = colourOfMode(unit.second, base + 3 + scene);
            }
        });
    }
    return bus;
}

// The file with the values put into the parameters of the unit at the address (a device
// file holds one unit only).
bool editUnit(const QString &path, int address, const QJsonObject &values)
{
    QJsonObject top = QJsonDocument::fromJson(contentOf(path)).object();
    const auto edit = [&values](QJsonObject data) {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            data.insert(it.key(), it.value());
        return data;
    };
    if (top.value(QStringLiteral("data")).isObject()) {
        top.insert(QStringLiteral("data"), edit(top.value(QStringLiteral("data")).toObject()));
    } else {
        QJsonArray entries = top.value(QStringLiteral("dali102")).toArray();
        for (int i = 0; i < entries.size(); ++i) {
            QJsonObject entry = entries.at(i).toObject();
            if (entry.value(QStringLiteral("deviceclass")).toInt() == 1
                && entry.value(QStringLiteral("address")).toInt() == address) {
                entry.insert(QStringLiteral("data"),
                             edit(entry.value(QStringLiteral("data")).toObject()));
                entries.replace(i, entry);
            }
        }
        top.insert(QStringLiteral("dali102"), entries);
    }
    return writeFile(path, QJsonDocument(top).toJson());
}

} // namespace

class tst_MainWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void projectSaveAsksOnceThenKeepsTheFile();
    void cancelledSaveAsForgetsTheProjectFile();
    void savedFileGetsItsKindsExtension_data();
    void savedFileGetsItsKindsExtension();
    void importRestoresTheProject();
    void failedImportKeepsThePreviousProjectFile();
    void busPowerSupplyStatusTravelsWithTheProject_data();
    void busPowerSupplyStatusTravelsWithTheProject();
    void loadedDeviceFileIsNotOverwrittenByTheRedraw();
    void deviceFileThatDoesNotFitIsRefused_data();
    void deviceFileThatDoesNotFitIsRefused();
    void cancelledDeviceSaveIsReported();
    void deviceFileBringsOnlyColoursTheUnitCanShow_data();
    void deviceFileBringsOnlyColoursTheUnitCanShow();
    void colourTheUnitCannotShowIsNotWritten_data();
    void colourTheUnitCannotShowIsNotWritten();
    void projectBringsOnlyColoursTheUnitCanShow();
    void unknownLuminaireValuesReachAReplacementUnit_data();
    void unknownLuminaireValuesReachAReplacementUnit();
    void typedLuminaireTextGoesOutAsShown_data();
    void typedLuminaireTextGoesOutAsShown();
    void valuesOutOfRangeInAFileAreRefusedAndNamed_data();
    void valuesOutOfRangeInAFileAreRefusedAndNamed();
    void lightTypeBeyondAByteIsNamedAndNeverWritten_data();
    void lightTypeBeyondAByteIsNamedAndNeverWritten();
    void removalFromAGroupFollowsTheUnit_data();
    void removalFromAGroupFollowsTheUnit();
    void removalFromTheDevicesFolderTakesTheUnitOffTheBus();
    void failedRemovalFromTheBusKeepsTheUnitsRowsAndIsTold_data();
    void failedRemovalFromTheBusKeepsTheUnitsRowsAndIsTold();
    void importOnASearchedBusLeavesEachUnitItsOwnAndTellsWhatDiffers();
    void writeToAnAddressWhereNoUnitAnswersFailsBeforeSending_data();
    void writeToAnAddressWhereNoUnitAnswersFailsBeforeSending();
    void searchKeepsTheSettingsHeldForAUnitFoundAgain_data();
    void searchKeepsTheSettingsHeldForAUnitFoundAgain();

private:
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    void trigger(int command);
    void saveProject()
    {
        QTest::mouseClick(m_bus->widget<QAbstractButton>("ProjectSaveButton"), Qt::LeftButton);
    }
    void importProject()
    {
        QTest::mouseClick(m_bus->widget<QAbstractButton>("ProjectImportButton"), Qt::LeftButton);
    }
    // The project, or the selected unit's device file, to the file and back.
    void saveTo(bool project, const QString &file)
    {
        m_bus->promptAnswers << file;
        if (project)
            saveProject();
        else
            trigger(TreeView::SaveDeviceFileAction);
    }
    void loadFrom(bool project, const QString &file)
    {
        m_bus->promptAnswers << file;
        if (project)
            importProject();
        else
            trigger(TreeView::LoadDeviceFileAction);
    }
    void click(const char *name)
    {
        QTest::mouseClick(m_bus->widget<QAbstractButton>(name), Qt::LeftButton);
    }
    // Brings the device page holding the widget to the front, which redraws it.
    template<class T> T *onItsPage(const char *name)
    {
        auto *tabs = m_bus->widget<QTabWidget>("DevicePages");
        auto *widget = m_bus->widget<T>(name);
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(widget))
                tabs->setCurrentIndex(i);
        }
        return widget;
    }
    QCheckBox *showPowerSupplyPage() { return onItsPage<QCheckBox>("BUSPowerStatus"); }
    // A new session on the same kind of bus, every addressed unit read as a search would.
    void newSession(std::unique_ptr<sim::SimBus> bus, const QList<int> &addresses)
    {
        m_bus.reset(); // one window answers the prompts and dialogs at a time
        m_bus = std::make_unique<WindowBus>(std::move(bus));
        for (int address : addresses)
            QVERIFY(m_bus->addDevice(address));
    }
    // Runs a search of the mode from the bus node and confirms its dialog once it ended.
    void search(int mode, bool reset);
    QString lastMessage() const
    {
        return m_bus->dialogs.messages.isEmpty() ? QString() : m_bus->dialogs.messages.last().text;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<WindowBus> m_bus;
};

void tst_MainWindowFiles::init()
{
    QVERIFY(m_dir.isValid());
    newSession(WindowBus::fourUnits(), {0, 1, 2, 3});
}

void tst_MainWindowFiles::cleanup()
{
    m_bus.reset();
}

void tst_MainWindowFiles::search(int mode, bool reset)
{
    // The answer outlives this call, kept by the fixture: it must not keep the bus master
    // (and its port's thread) alive past the simulated interface.
    const QWeakPointer<Master> watched = m_bus->master();
    m_bus->dialogs.answer("SearchDialog", [watched](QDialog *dialog) {
        const QSharedPointer<Master> busMaster = watched.toStrongRef();
        QVERIFY(busMaster);
        QVERIFY(QTest::qWaitFor([&busMaster]() { return !busMaster->isBusy(); },
                                SearchTimeoutMs));
        dialog->findChild<QPushButton *>(QStringLiteral("StopSearch_btn"))->click();
    });
    m_bus->widget<QComboBox>("SearchMode")->setCurrentIndex(mode);
    m_bus->widget<QCheckBox>("ParamReset")->setChecked(reset);
    m_bus->select(m_bus->model()->busNode());
    click("StartFind_btn");
}

void tst_MainWindowFiles::trigger(int command)
{
    for (QAction *action : m_bus->tree()->menuActions()) {
        if (action->data().toInt() == command)
            action->trigger();
    }
}

void tst_MainWindowFiles::projectSaveAsksOnceThenKeepsTheFile()
{
    m_bus->promptAnswers << path("site.a.pro");
    saveProject();

    QCOMPARE(m_bus->prompts.size(), 1);
    QCOMPARE(m_bus->prompts.at(0).mode, FilePrompt::Save);
    QCOMPARE(m_bus->prompts.at(0).title, QStringLiteral("工程保存"));
    QCOMPARE(m_bus->prompts.at(0).directory, QDir::homePath());
    QCOMPARE(m_bus->prompts.at(0).filter, QStringLiteral("*.pro"));
    QVERIFY(QFile::exists(path("site.a.pro")));
    QCOMPARE(m_bus->widget<QLabel>("ProjectName")->text(), QStringLiteral("site"));
    QCOMPARE(m_bus->dialogs.messages.size(), 1);
    QCOMPARE(m_bus->dialogs.messages.at(0).title, QStringLiteral("工程保存"));
    QCOMPARE(lastMessage(), QStringLiteral("工程数据保存成功!"));

    QVERIFY(QFile::remove(path("site.a.pro")));
    saveProject();
    QCOMPARE(m_bus->prompts.size(), 1);
    QVERIFY(QFile::exists(path("site.a.pro")));

    // A folder in the file's place cannot be written.
    QVERIFY(QFile::remove(path("site.a.pro")));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("site.a.pro")));
    saveProject();
    QCOMPARE(lastMessage(), QStringLiteral("工程数据保存出错，请重试!"));
}

void tst_MainWindowFiles::cancelledSaveAsForgetsTheProjectFile()
{
    auto *button = m_bus->widget<QToolButton>("ProjectSaveButton");
    QAction *saveAs = button->menu()->actions().at(1);

    m_bus->promptAnswers << path("first.pro");
    emit button->triggered(saveAs);
    QCOMPARE(m_bus->prompts.last().title, QStringLiteral("另存为"));
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("另存为"));
    QVERIFY(QFile::exists(path("first.pro")));

    emit button->triggered(saveAs); // cancelled
    QCOMPARE(m_bus->dialogs.messages.size(), 1);
    saveProject(); // asks again, cancelled
    QCOMPARE(m_bus->prompts.size(), 3);
    QCOMPARE(m_bus->prompts.last().title, QStringLiteral("工程保存"));
    QCOMPARE(m_bus->dialogs.messages.size(), 1);
}

void tst_MainWindowFiles::savedFileGetsItsKindsExtension_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");

    QTest::newRow("project") << "save" << "site" << "site.pro";
    QTest::newRow("project, save as") << "save as" << "other" << "other.pro";
    QTest::newRow("an extension of the user's own") << "save" << "plan.json" << "plan.json";
    QTest::newRow("device file") << "device" << "led" << "led.dev";
    QTest::newRow("sequence") << "sequence" << "steps" << "steps.seq";
}

void tst_MainWindowFiles::savedFileGetsItsKindsExtension()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(QString, written);

    // The open dialogs list only files of their kind's extension.
    auto *projectButton = m_bus->widget<QToolButton>("ProjectSaveButton");
    m_bus->select(m_bus->deviceNode(0));
    m_bus->promptAnswers << m_dir.filePath(answer);
    if (command == QLatin1String("save"))
        saveProject();
    else if (command == QLatin1String("save as"))
        emit projectButton->triggered(projectButton->menu()->actions().at(1));
    else if (command == QLatin1String("device"))
        trigger(TreeView::SaveDeviceFileAction);
    else
        m_bus->widget<QAbstractButton>("InstructionSEQ_Save")->click();

    QCOMPARE(m_bus->prompts.size(), 1);
    QVERIFY2(QFile::exists(m_dir.filePath(written)), qPrintable(written));
    if (answer != written)
        QVERIFY(!QFile::exists(m_dir.filePath(answer)));
    QCOMPARE(m_bus->dialogs.messages.size(), 1);

    // The project's next save goes to the same file, extension and all.
    if (command != QLatin1String("device") && command != QLatin1String("sequence")) {
        QVERIFY(QFile::remove(m_dir.filePath(written)));
        saveProject();
        QCOMPARE(m_bus->prompts.size(), 1);
        QVERIFY(QFile::exists(m_dir.filePath(written)));
        QVERIFY(!QFile::exists(m_dir.filePath(answer)) || answer == written);
    }
}

void tst_MainWindowFiles::importRestoresTheProject()
{
    const QSharedPointer<DeviceData> device = m_bus->master()->device(1);
    device->setName(QStringLiteral("Entrance"));
    m_bus->promptAnswers << path("hall.pro");
    saveProject();

    device->setName(QStringLiteral("renamed"));
    m_bus->select(m_bus->deviceNode(2));
    m_bus->promptAnswers << path("hall.pro");
    importProject();

    QCOMPARE(m_bus->prompts.last().mode, FilePrompt::Open);
    QCOMPARE(m_bus->prompts.last().title, QStringLiteral("工程导入"));
    QCOMPARE(m_bus->prompts.last().directory, path("hall.pro"));
    QCOMPARE(m_bus->master()->device(1)->name(), QStringLiteral("Entrance"));
    QCOMPARE(m_bus->tree()->currentIndex(), m_bus->indexOf(m_bus->model()->busNode()));
    QCOMPARE(m_bus->widget<QLabel>("ProjectName")->text(), QStringLiteral("hall"));
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("工程导入"));
    QCOMPARE(lastMessage(), QStringLiteral("工程数据导入成功!"));
}

void tst_MainWindowFiles::failedImportKeepsThePreviousProjectFile()
{
    m_bus->promptAnswers << path("good.pro");
    saveProject();
    QVERIFY(writeFile(path("broken.pro"), "not a project"));

    m_bus->promptAnswers << path("broken.pro");
    importProject();
    QCOMPARE(lastMessage(), QStringLiteral("工程数据导入失败!"));
    QCOMPARE(m_bus->widget<QLabel>("ProjectName")->text(), QStringLiteral("good"));

    // The next save still goes to the project that was saved, not over the broken file.
    QVERIFY(QFile::remove(path("good.pro")));
    saveProject();
    QCOMPARE(m_bus->prompts.size(), 2);
    QVERIFY(QFile::exists(path("good.pro")));
    QCOMPARE(contentOf(path("broken.pro")), QByteArray("not a project"));

    // Without a project before, the next save asks.
    m_bus.reset();
    m_bus = std::make_unique<WindowBus>(WindowBus::fourUnits());
    m_bus->promptAnswers << path("broken.pro");
    importProject();
    saveProject();
    QCOMPARE(m_bus->prompts.size(), 2);
    QCOMPARE(m_bus->prompts.last().title, QStringLiteral("工程保存"));
}

void tst_MainWindowFiles::busPowerSupplyStatusTravelsWithTheProject_data()
{
    QTest::addColumn<bool>("inFile");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("statusAfterWrite");

    // The replacement unit gets the supply setting the project keeps.
    QTest::newRow("kept in the project") << true << int(Qt::Unchecked) << 0;
    // A project of an earlier build lacks it: not known, and not written either way.
    QTest::newRow("project without it") << false << int(Qt::PartiallyChecked) << 1;
}

void tst_MainWindowFiles::busPowerSupplyStatusTravelsWithTheProject()
{
    QFETCH(bool, inFile);
    QFETCH(int, shown);
    QFETCH(int, statusAfterWrite);

    m_bus->select(m_bus->deviceNode(PowerSupplyUnit));
    click("ParamUpdate");
    QCheckBox *box = showPowerSupplyPage();
    QCOMPARE(box->checkState(), Qt::Checked);
    box->click();
    click("ParamWrite");
    QCOMPARE(supplyStatus(m_bus->gear(PowerSupplyUnit)), 0);
    m_bus->promptAnswers << path("site.pro");
    saveProject();

    QJsonObject saved = projectEntryData(path("site.pro"), PowerSupplyUnit);
    QCOMPARE(saved.value(QLatin1String(ParamKey::BusPowerStatus)), QJsonValue(false));
    if (!inFile) {
        saved.remove(QLatin1String(ParamKey::BusPowerStatus));
        QVERIFY(replaceProjectEntryData(path("site.pro"), PowerSupplyUnit, saved));
    }

    // A new session on a new unit in its place, its supply on.
    newSession(WindowBus::fourUnits(), {0, 1, 2, 3});
    QCOMPARE(supplyStatus(m_bus->gear(PowerSupplyUnit)), 1);
    m_bus->promptAnswers << path("site.pro");
    importProject();
    QCOMPARE(lastMessage(), QStringLiteral("工程数据导入成功!"));

    m_bus->select(m_bus->deviceNode(PowerSupplyUnit));
    box = showPowerSupplyPage();
    QCOMPARE(int(box->checkState()), shown);
    m_bus->dialogs.messages.clear();
    click("ParamWrite");
    QCOMPARE(supplyStatus(m_bus->gear(PowerSupplyUnit)), statusAfterWrite);
    QVERIFY(m_bus->dialogs.syncErrors.isEmpty());
    QCOMPARE(int(box->checkState()), shown);
}

void tst_MainWindowFiles::loadedDeviceFileIsNotOverwrittenByTheRedraw()
{
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    m_bus->select(m_bus->deviceNode(0));
    device->setValue(QLatin1String(ParamKey::MaxLevel), 200);
    m_bus->promptAnswers << path("led.dev");
    trigger(TreeView::SaveDeviceFileAction);
    QCOMPARE(m_bus->prompts.last().title, QStringLiteral("保存"));
    QCOMPARE(m_bus->prompts.last().filter, QStringLiteral("*.dev"));
    QCOMPARE(lastMessage(), QStringLiteral("设备数据保存成功!"));

    // With loading on switching, a redraw would read the unit (still at 254) again.
    device->setValue(QLatin1String(ParamKey::MaxLevel), 254);
    m_bus->widget<QCheckBox>("AutoLoading")->setChecked(true);
    m_bus->dialogs.syncRuns.clear();
    m_bus->promptAnswers << path("led.dev");
    trigger(TreeView::LoadDeviceFileAction);

    QCOMPARE(m_bus->prompts.last().title, QStringLiteral("加载"));
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("设备加载"));
    QCOMPARE(lastMessage(), QStringLiteral("设备数据加载成功!"));
    QVERIFY(m_bus->dialogs.syncRuns.isEmpty());
    QCOMPARE(device->value(QLatin1String(ParamKey::MaxLevel)).toInt(), 200);
    QCOMPARE(m_bus->gear(0).variables().maxLevel, quint8(254));
}

void tst_MainWindowFiles::deviceFileThatDoesNotFitIsRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("another unit's parts")
            << "dt8.dev" << QStringLiteral("无法将配置应用到此类型的设备！");
    QTest::newRow("not a device file")
            << "broken.dev" << QStringLiteral("设备文件加载出错，请选择正确文件后重试!");
}

void tst_MainWindowFiles::deviceFileThatDoesNotFitIsRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, message);

    m_bus->master()->device(1)->setValue(QLatin1String(ParamKey::MaxLevel), 100);
    m_bus->select(m_bus->deviceNode(1));
    m_bus->promptAnswers << path("dt8.dev");
    trigger(TreeView::SaveDeviceFileAction);
    QVERIFY(writeFile(path("broken.dev"), "{"));

    const QSharedPointer<DeviceData> led = m_bus->master()->device(0);
    const QVariantHash before = led->params();
    m_bus->select(m_bus->deviceNode(0));
    m_bus->promptAnswers << m_dir.filePath(file);
    trigger(TreeView::LoadDeviceFileAction);

    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("设备加载"));
    QCOMPARE(lastMessage(), message);
    QCOMPARE(led->params(), before);

    // Cancelling the file choice shows nothing.
    const int shown = m_bus->dialogs.messages.size();
    trigger(TreeView::LoadDeviceFileAction);
    QCOMPARE(m_bus->dialogs.messages.size(), shown);
}

void tst_MainWindowFiles::cancelledDeviceSaveIsReported()
{
    m_bus->select(m_bus->deviceNode(0));
    trigger(TreeView::SaveDeviceFileAction);
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("设备保存"));
    QCOMPARE(lastMessage(), QStringLiteral("设备数据保存出错，请重试!"));
}

void tst_MainWindowFiles::deviceFileBringsOnlyColoursTheUnitCanShow_data()
{
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<int>("targetMode");

    QTest::newRow("xy to xy") << ModeXy << ModeXy;
    QTest::newRow("Tc to Tc") << ModeTc << ModeTc;
    QTest::newRow("primaries to primaries") << ModePrimaries << ModePrimaries;
    QTest::newRow("RGBWAF to RGBWAF") << ModeRgbwaf << ModeRgbwaf;
    QTest::newRow("Tc to xy") << ModeTc << ModeXy;
    QTest::newRow("xy to Tc") << ModeXy << ModeTc;
    QTest::newRow("RGBWAF to primaries") << ModeRgbwaf << ModePrimaries;
    QTest::newRow("xy to Tc and xy") << ModeXy << (ModeTc | ModeXy);
}

void tst_MainWindowFiles::deviceFileBringsOnlyColoursTheUnitCanShow()
{
    QFETCH(int, sourceMode);
    QFETCH(int, targetMode);

    newSession(colourUnits(sourceMode, targetMode), {SourceUnit, TargetUnit});
    const auto click = [this](const char *name) {
        QTest::mouseClick(m_bus->widget<QAbstractButton>(name), Qt::LeftButton);
    };
    const bool fits = (sourceMode & targetMode) == sourceMode;
    const QList<sim::GearColour> sourceColours = levelColours(m_bus->gear(SourceUnit));
    const QList<sim::GearColour> targetColours = levelColours(m_bus->gear(TargetUnit));

    // The source's file, read in full and saved from the tree.
    m_bus->select(m_bus->deviceNode(SourceUnit));
    click("ParamUpdate");
    m_bus->promptAnswers << path("source.dev");
    trigger(TreeView::SaveDeviceFileAction);
    QCOMPARE(lastMessage(), QStringLiteral("设备数据保存成功!"));

    const QSharedPointer<DeviceData> target = m_bus->master()->device(TargetUnit);
    m_bus->select(m_bus->deviceNode(TargetUnit));
    click("ParamUpdate");
    const QStringList colourKeys {QLatin1String(ParamKey::PoweronColourValue),
                                  QLatin1String(ParamKey::SystemFailureColourValue),
                                  ParamKey::sceneColorValueKey(0), ParamKey::sceneColorValueKey(1),
                                  ParamKey::sceneColorValueKey(2)};
    QVariantList ownColours;
    for (const QString &key : colourKeys)
        ownColours << target->value(key);
    m_bus->promptAnswers << path("source.dev");
    trigger(TreeView::LoadDeviceFileAction);
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("设备加载"));
    QCOMPARE(lastMessage(),
             fits ? QStringLiteral("设备数据加载成功!")
                  : QStringLiteral("设备数据加载成功!\n此设备不支持以下颜色的颜色类型，未应用，"
                                   "设备保留原有颜色：上电颜色、故障颜色、场景0颜色、场景1颜色、"
                                   "场景2颜色"));
    // The levels come with the file either way; the colours only where the unit shows them.
    QCOMPARE(target->value(ParamKey::sceneLevelKey(1)).toInt(), 101);
    for (int i = 0; i < colourKeys.size(); ++i) {
        if (fits)
            QVERIFY2(target->value(colourKeys.at(i)) != ownColours.at(i),
                     qPrintable(colourKeys.at(i)));
        else
            QCOMPARE(target->value(colourKeys.at(i)), ownColours.at(i));
    }

    m_bus->dialogs.syncErrors.clear();
    click("ParamWrite");
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    const auto &v = m_bus->gear(TargetUnit).variables();
    QCOMPARE(v.sceneLevels[1], quint8(101));
    QCOMPARE(v.powerOnLevel, quint8(200));
    QCOMPARE(levelColours(m_bus->gear(TargetUnit)), fits ? sourceColours : targetColours);
}

void tst_MainWindowFiles::colourTheUnitCannotShowIsNotWritten_data()
{
    QTest::addColumn<bool>("busFailsLater");
    QTest::newRow("the rest goes out") << false;
    QTest::newRow("the supply fails in the colour part of the write") << true;
}

void tst_MainWindowFiles::colourTheUnitCannotShowIsNotWritten()
{
    QFETCH(bool, busFailsLater);

    newSession(colourUnits(ModeTc, ModeXy), {SourceUnit, TargetUnit});
    const QList<sim::GearColour> targetColours = levelColours(m_bus->gear(TargetUnit));

    // The xy unit holds a colour temperature for scene 1 in the window, as a file of
    // another kind could have left it.
    const QSharedPointer<DeviceData> target = m_bus->master()->device(TargetUnit);
    m_bus->select(m_bus->deviceNode(TargetUnit));
    QTest::mouseClick(m_bus->widget<QAbstractButton>("ParamUpdate"), Qt::LeftButton);
    target->setValue(ParamKey::sceneLevelKey(1), 90u);
    target->setValue(ParamKey::sceneColorValueKey(1), QVariantList {0x20, 230u});
    if (busFailsLater) {
        // The supply fails right after the write's last ENABLE DEVICE TYPE 8, in the colour
        // settings that follow the levels.
        constexpr quint8 EnableDeviceType = 0xC1;
        m_bus->bus().clearLog();
        click("ParamWrite");
        const QList<quint32> frames = gearFrames(m_bus->bus());
        const int enables = int(std::count_if(frames.cbegin(), frames.cend(), [](quint32 f) {
            return (f >> 8) == EnableDeviceType;
        }));
        QVERIFY(enables > 0);
        target->setValue(ParamKey::sceneLevelKey(1), 91u);
        m_bus->bus().losePowerAfter(EnableDeviceType, enables);
    }
    m_bus->dialogs.syncErrors.clear();
    m_bus->takeRequests();
    QTest::mouseClick(m_bus->widget<QAbstractButton>("ParamWrite"), Qt::LeftButton);
    m_bus->bus().setBusError(false);

    // The colour held back is named; the wiring is blamed only where the bus failed.
    QCOMPARE(m_bus->dialogs.syncErrors,
             QStringList {busFailsLater ? QStringLiteral("保存错误")
                                        : QStringLiteral("颜色未写入")});
    const QString told = m_bus->dialogs.syncErrorTexts.last();
    QCOMPARE(told.contains(QStringLiteral("电气连接")), busFailsLater);
    QVERIFY2(told.contains(QStringLiteral("设备A1不支持以下颜色的颜色类型，未发送，"
                                          "设备保留原有颜色：场景1颜色")),
             qPrintable(told));
    // No colour temperature went out; the unit keeps its colours and took the level.
    constexpr quint32 SetTemporaryTc = 0xE7;
    for (const SentRequest &request : m_bus->takeRequests())
        QVERIFY(request.bits != 16 || (request.data & 0x1FF) != (0x100 | SetTemporaryTc));
    QCOMPARE(levelColours(m_bus->gear(TargetUnit)), targetColours);
    QCOMPARE(m_bus->gear(TargetUnit).variables().sceneLevels[1], quint8(busFailsLater ? 91 : 90));
}

// A project of colour-temperature units opened on a bus where an xy unit took the place of
// one: as a device file does, the import leaves that unit its colours and says so, and write
// all then sends the project's levels and no colour the unit cannot take.
void tst_MainWindowFiles::projectBringsOnlyColoursTheUnitCanShow()
{
    newSession(colourUnits(ModeTc, ModeTc), {SourceUnit, TargetUnit});
    for (int address : {SourceUnit, TargetUnit}) {
        m_bus->select(m_bus->deviceNode(address));
        click("ParamUpdate");
    }
    m_bus->master()->device(TargetUnit)->setValue(ParamKey::sceneLevelKey(1), 90u);
    m_bus->promptAnswers << path("site.pro");
    saveProject();

    newSession(colourUnits(ModeTc, ModeXy), {SourceUnit, TargetUnit});
    const QList<sim::GearColour> xyColours = levelColours(m_bus->gear(TargetUnit));
    const QSharedPointer<DeviceData> target = m_bus->master()->device(TargetUnit);
    m_bus->select(m_bus->deviceNode(TargetUnit));
    click("ParamUpdate");
    const QVariantHash read = target->params();
    m_bus->promptAnswers << path("site.pro");
    importProject();

    QCOMPARE(lastMessage(),
             QStringLiteral("工程数据导入成功!\nA1: 此设备不支持以下颜色的颜色类型，未应用，"
                            "设备保留原有颜色：上电颜色、故障颜色、场景0颜色、场景1颜色、"
                            "场景2颜色"));
    for (const QString &key : {QString::fromLatin1(ParamKey::PoweronColourValue),
                               QString::fromLatin1(ParamKey::SystemFailureColourValue),
                               ParamKey::sceneColorValueKey(0), ParamKey::sceneColorValueKey(1)})
        QCOMPARE(target->value(key), read.value(key));
    QCOMPARE(target->value(ParamKey::sceneLevelKey(1)).toInt(), 90);

    m_bus->select(m_bus->deviceNode(TargetUnit));
    m_bus->dialogs.syncErrors.clear();
    click("ParamWrite");
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(m_bus->gear(TargetUnit).variables().sceneLevels[1], quint8(90));
    QCOMPARE(levelColours(m_bus->gear(TargetUnit)), xyColours);
}

void tst_MainWindowFiles::unknownLuminaireValuesReachAReplacementUnit_data()
{
    QTest::addColumn<bool>("project");
    QTest::newRow("project") << true;
    QTest::newRow("device file") << false;
}

// The year of manufacture, the colour rendering index and the nominal input power set to
// "unknown" on the luminaire page go to the unit as MASK, to the file as the page keeps them,
// and from there to the unit that replaces it.
void tst_MainWindowFiles::unknownLuminaireValuesReachAReplacementUnit()
{
    QFETCH(bool, project);

    // MASK in the year, the colour rendering index and the input power.
    const auto maskWritten = [this]() {
        const sim::ControlGear &unit = m_bus->gear(LuminaireUnit);
        const QList<quint64> written {bankNumber(unit, LuminaireBank, YearLocation, 1),
                                      bankNumber(unit, LuminaireBank, CriLocation, 1),
                                      bankNumber(unit, LuminaireBank, InputPowerLocation, 2)};
        return written == QList<quint64> {0xFF, 0xFF, 0xFFFF};
    };
    m_bus->select(m_bus->deviceNode(LuminaireUnit));
    click("ParamUpdate");
    for (const char *box : {"Year", "CRI", "NomialInputPower"})
        onItsPage<QSpinBox>(box)->setValue(-1);
    click("ParamWrite");
    QVERIFY(m_bus->dialogs.syncErrors.isEmpty());
    QVERIFY(maskWritten());
    const QString file = path(project ? "site.pro" : "luminaire.dev");
    saveTo(project, file);

    newSession(WindowBus::fourUnits(), {0, 1, 2, 3});
    sim::ControlGear &replacement = m_bus->gear(LuminaireUnit);
    putBankNumber(replacement, LuminaireBank, YearLocation, 1, 20);
    putBankNumber(replacement, LuminaireBank, CriLocation, 1, 80);
    putBankNumber(replacement, LuminaireBank, InputPowerLocation, 2, 40);
    m_bus->select(m_bus->deviceNode(LuminaireUnit));
    loadFrom(project, file);
    QCOMPARE(lastMessage(),
             project ? QStringLiteral("工程数据导入成功!") : QStringLiteral("设备数据加载成功!"));

    m_bus->select(m_bus->deviceNode(LuminaireUnit));
    click("ParamWrite");
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QVERIFY(maskWritten());
    QCOMPARE(onItsPage<QSpinBox>("CRI")->text(), QStringLiteral("unknown"));
}

void tst_MainWindowFiles::typedLuminaireTextGoesOutAsShown_data()
{
    // The box, its key and its field in bank 1, what is typed and what the box keeps.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    const QString colour = QLatin1String(ParamKey::LuminaireColor);
    const QString identification = QLatin1String(ParamKey::LuminaireIdentificatiion);
    const QString ascii(24, QLatin1Char('w'));
    QTest::newRow("24 ASCII characters")
            << "LuminaireColor" << colour << 36 << 24 << ascii << ascii;
    // 10 characters of 3 bytes each; the field takes 8 of them.
    QTest::newRow("Chinese colour")
            << "LuminaireColor" << colour << 36 << 24 << QStringLiteral("暖白色磨砂铝合金外壳")
            << QStringLiteral("暖白色磨砂铝合金");
    // 1 + 8 * 3 bytes: the last character would not fit whole.
    QTest::newRow("a character across the end")
            << "LuminaireColor" << colour << 36 << 24 << "a" + QString(8, QChar(0x6696))
            << "a" + QString(7, QChar(0x6696));
    QTest::newRow("Chinese identification")
            << "LuminaireIdentification" << identification << 60 << 60 << QString(21, QChar(0x706F))
            << QString(20, QChar(0x706F));
}

// What the luminaire page keeps of a typed text is what the unit's field takes, and it comes
// back whole through the project.
void tst_MainWindowFiles::typedLuminaireTextGoesOutAsShown()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(int, location);
    QFETCH(int, width);
    QFETCH(QString, typed);
    QFETCH(QString, kept);

    const QSharedPointer<DeviceData> device = m_bus->master()->device(LuminaireUnit);
    m_bus->select(m_bus->deviceNode(LuminaireUnit));
    click("ParamUpdate");
    auto *edit = onItsPage<QLineEdit>(box.toLatin1().constData());
    edit->setFocus();
    edit->selectAll();
    // Chinese comes through an input method, one chosen character at a time.
    for (const QChar character : typed) {
        QInputMethodEvent chosen;
        chosen.setCommitString(character);
        QApplication::sendEvent(edit, &chosen);
    }
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), kept);
    QCOMPARE(device->value(key).toString(), kept);

    click("ParamWrite");
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(m_bus->gear(LuminaireUnit).bank(LuminaireBank).data.mid(location, width),
             kept.toUtf8().leftJustified(width, '\0'));

    m_bus->promptAnswers << path("site.pro") << path("site.pro");
    saveProject();
    device->setValue(key, QStringLiteral("changed"));
    importProject();
    QCOMPARE(lastMessage(), QStringLiteral("工程数据导入成功!"));
    QCOMPARE(device->value(key).toString(), kept);
    m_bus->select(m_bus->deviceNode(LuminaireUnit));
    QCOMPARE(onItsPage<QLineEdit>(box.toLatin1().constData())->text(), kept);
}

void tst_MainWindowFiles::valuesOutOfRangeInAFileAreRefusedAndNamed_data()
{
    QTest::addColumn<bool>("project");
    QTest::newRow("project") << true;
    QTest::newRow("device file") << false;
}

// A file edited by hand: a level beyond a byte, text for a level and a negative level. The
// import or the file application takes the rest, names the refused keys, and the unit's
// values stay what the window holds, so a write all never sends a number cut to a byte.
void tst_MainWindowFiles::valuesOutOfRangeInAFileAreRefusedAndNamed()
{
    QFETCH(bool, project);

    m_bus->select(m_bus->deviceNode(0));
    QTest::mouseClick(m_bus->widget<QAbstractButton>("ParamUpdate"), Qt::LeftButton);
    const sim::ControlGear::Variables before = m_bus->gear(0).variables();
    const QString file = path(project ? "site.pro" : "led.dev");
    saveTo(project, file);
    QVERIFY(editUnit(file, 0,
                     {{QStringLiteral("maxLevel"), 300},
                      {QStringLiteral("minLevel"), QStringLiteral("abc")},
                      {QStringLiteral("poweronLevel"), -5},
                      {QStringLiteral("systemFailureLevel"), 100},
                      {QStringLiteral("scene.3.level"), 22.5},
                      // -1 is the luminaire page's "unknown"; nothing stores -2.
                      {QStringLiteral("CRI"), -2},
                      // A channel level is one byte.
                      {QStringLiteral("scene.4.colorValue"), QJsonArray {0x80, 300, 7}}}));

    loadFrom(project, file);

    const QString text = lastMessage();
    for (const char *key : {"maxLevel", "minLevel", "poweronLevel", "scene.3.level", "CRI",
                            "scene.4.colorValue"})
        QVERIFY2(text.contains(QLatin1String(key)), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("systemFailureLevel")), qPrintable(text));
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    QCOMPARE(device->value(QStringLiteral("maxLevel")).toUInt(), uint(before.maxLevel));
    QCOMPARE(device->value(QStringLiteral("poweronLevel")).toUInt(), uint(before.powerOnLevel));
    QCOMPARE(device->value(QStringLiteral("systemFailureLevel")).toUInt(), 100u);

    m_bus->select(m_bus->deviceNode(0));
    QTest::mouseClick(m_bus->widget<QAbstractButton>("ParamWrite"), Qt::LeftButton);
    const sim::ControlGear::Variables after = m_bus->gear(0).variables();
    QCOMPARE(after.maxLevel, before.maxLevel);
    QCOMPARE(after.minLevel, before.minLevel);
    QCOMPARE(after.powerOnLevel, before.powerOnLevel);
    QCOMPARE(after.sceneLevels[3], before.sceneLevels[3]);
    QCOMPARE(after.systemFailureLevel, quint8(100));
}

void tst_MainWindowFiles::lightTypeBeyondAByteIsNamedAndNeverWritten_data()
{
    QTest::addColumn<bool>("project");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("refused");
    for (const bool project : {true, false}) {
        const char *file = project ? "project" : "device file";
        QTest::addRow("%s, 300", file) << project << 300 << true;
        QTest::addRow("%s, 513", file) << project << 513 << true;
        QTest::addRow("%s, 200", file) << project << 200 << false;
    }
}

// A file edited by hand, or another tool's, with a light distribution type beyond the one
// byte its field in bank 1 holds: the import or the file application names it and keeps the
// unit's own, and write all leaves the field as the unit has it, never its low byte.
void tst_MainWindowFiles::lightTypeBeyondAByteIsNamedAndNeverWritten()
{
    QFETCH(bool, project);
    QFETCH(int, type);
    QFETCH(bool, refused);

    sim::ControlGear &unit = m_bus->gear(LuminaireUnit);
    putBankNumber(unit, LuminaireBank, LightTypeLocation, 1, 2);
    m_bus->select(m_bus->deviceNode(LuminaireUnit));
    click("ParamUpdate");
    const QString file = path(project ? "site.pro" : "luminaire.dev");
    saveTo(project, file);
    QVERIFY(editUnit(file, LuminaireUnit,
                     {{QLatin1String(ParamKey::LightDistributionType), type}}));

    loadFrom(project, file);
    const QString said = lastMessage();
    if (refused)
        QVERIFY2(said.contains(QLatin1String(ParamKey::LightDistributionType)), qPrintable(said));
    else
        QCOMPARE(said, project ? QStringLiteral("工程数据导入成功!")
                               : QStringLiteral("设备数据加载成功!"));
    const QSharedPointer<DeviceData> device = m_bus->master()->device(LuminaireUnit);
    QCOMPARE(device->value(QLatin1String(ParamKey::LightDistributionType)).toInt(),
             refused ? 2 : type);

    m_bus->select(m_bus->deviceNode(LuminaireUnit));
    click("ParamWrite");
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(bankNumber(unit, LuminaireBank, LightTypeLocation, 1), quint64(refused ? 2 : type));
}

void tst_MainWindowFiles::removalFromAGroupFollowsTheUnit_data()
{
    QTest::addColumn<bool>("busWorks");
    QTest::newRow("the unit takes it") << true;
    QTest::newRow("the bus fails") << false;
}

void tst_MainWindowFiles::removalFromAGroupFollowsTheUnit()
{
    QFETCH(bool, busWorks);

    const int group = 9;
    const QSharedPointer<DeviceData> device = m_bus->master()->device(2);
    m_bus->gear(2).editVariables([](sim::ControlGear::Variables &v) { v.groups = (1u << 9) | 1u; });
    device->setValue(QLatin1String(ParamKey::Group0To7), 0x01);
    device->setValue(QLatin1String(ParamKey::Group8To15), 0x02);
    m_bus->tree()->updateDevices();
    m_bus->select(m_bus->deviceNodeInGroup(group, 2));
    QVERIFY(m_bus->deviceNodeInGroup(group, 2));

    m_bus->bus().setBusError(!busWorks);
    trigger(TreeView::DeleteDeviceAction);
    m_bus->bus().setBusError(false);

    QCOMPARE(m_bus->deviceNodeInGroup(group, 2) == nullptr, busWorks);
    // Only the failure is told.
    QCOMPARE(m_bus->dialogs.messages.size(), busWorks ? 0 : 1);
    if (!busWorks)
        QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("删除"));
    QCOMPARE(device->value(QLatin1String(ParamKey::Group8To15)).toInt(), busWorks ? 0 : 2);
    QCOMPARE(bool(m_bus->gear(2).variables().groups & (1u << group)), !busWorks);
    // Its other groups and the devices folder keep it, and the bus master holds it.
    QVERIFY(m_bus->deviceNodeInGroup(0, 2));
    QVERIFY(m_bus->deviceNode(2));
    QCOMPARE(m_bus->master()->device(2), device);
}

void tst_MainWindowFiles::removalFromTheDevicesFolderTakesTheUnitOffTheBus()
{
    const QSharedPointer<DeviceData> device = m_bus->master()->device(1);
    device->setValue(QLatin1String(ParamKey::Group0To7), 0x06);
    m_bus->tree()->updateDevices();
    QVERIFY(m_bus->deviceNodeInGroup(1, 1));
    m_bus->select(m_bus->deviceNode(1));

    trigger(TreeView::DeleteDeviceAction);

    QVERIFY(!m_bus->deviceNode(1));
    QVERIFY(!m_bus->deviceNodeInGroup(1, 1));
    QVERIFY(!m_bus->deviceNodeInGroup(2, 1));
    QVERIFY(!m_bus->master()->device(1));
    QVERIFY(!m_bus->bus().gearAtShortAddress(1));
    QVERIFY(m_bus->deviceNode(2));
}

void tst_MainWindowFiles::failedRemovalFromTheBusKeepsTheUnitsRowsAndIsTold_data()
{
    QTest::addColumn<bool>("busError"); // else the interface refuses the request

    QTest::newRow("bus error") << true;
    QTest::newRow("request refused by the interface") << false;
}

void tst_MainWindowFiles::failedRemovalFromTheBusKeepsTheUnitsRowsAndIsTold()
{
    QFETCH(bool, busError);

    const QSharedPointer<DeviceData> device = m_bus->master()->device(2);
    m_bus->gear(2).editVariables([](sim::ControlGear::Variables &v) { v.groups = 1u << 5; });
    device->setValue(QLatin1String(ParamKey::Group0To7), 1u << 5);
    m_bus->tree()->updateDevices();
    const QPersistentModelIndex listed = m_bus->indexOf(m_bus->deviceNode(2));
    const QPersistentModelIndex grouped = m_bus->indexOf(m_bus->deviceNodeInGroup(5, 2));
    m_bus->select(m_bus->deviceNode(2));
    m_bus->bus().clearLog();

    if (busError)
        m_bus->bus().setBusError(true);
    else
        m_bus->usbInterface().failWrites(1);
    trigger(TreeView::DeleteDeviceAction);
    m_bus->bus().setBusError(false);

    // The unit keeps its address and the program all it showed of it.
    QCOMPARE(m_bus->gear(2).shortAddress(), quint8(2));
    QCOMPARE(m_bus->master()->device(2), device);
    QVERIFY(listed.isValid());
    QVERIFY(grouped.isValid());
    QCOMPARE(TreeModel::nodeOf(listed)->object(), device);
    QCOMPARE(TreeModel::nodeOf(grouped)->object(), device);
    QCOMPARE(device->value(QLatin1String(ParamKey::Group0To7)).toInt(), 1 << 5);
    QCOMPARE(m_bus->tree()->currentIndex(), QModelIndex(listed));
    QVERIFY(m_bus->bus().log().isEmpty());
    // The failure is told.
    QCOMPARE(m_bus->dialogs.messages.size(), 1);
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("删除"));
    // The other units are as they were.
    for (int address : {0, 1, 3}) {
        QCOMPARE(m_bus->gear(address).shortAddress(), quint8(address));
        QVERIFY(m_bus->deviceNode(address));
    }
}

// A project of the site opened months later on the bus as the search found it: the units at
// 0 and 1 swapped addresses, the one at 2 was replaced by a new unit of its kind, the one at
// 3 was taken away.
void tst_MainWindowFiles::importOnASearchedBusLeavesEachUnitItsOwnAndTellsWhatDiffers()
{
    // GTIN, serial number and device types of each unit, as the window read them.
    const auto identityOf = [](const DeviceData &device) {
        QStringList identity {device.value(QLatin1String(ParamKey::Gtin)).toString(),
                              device.value(QLatin1String(ParamKey::IdentifyNum)).toString()};
        for (int type : device.intList(QLatin1String(ParamKey::DeviceTypes)))
            identity.append(QString::number(type));
        return identity;
    };
    const QSharedPointer<Master> busMaster = m_bus->master();
    QHash<int, QStringList> identityAt;
    for (int address = 0; address < 4; ++address) {
        const QSharedPointer<DeviceData> device = busMaster->device(address);
        device->setName(QStringLiteral("Room %1").arg(address));
        device->setValue(QLatin1String(ParamKey::MaxLevel), 200 + address);
        identityAt.insert(address, identityOf(*device));
    }
    m_bus->promptAnswers << path("site.pro");
    saveProject();

    sim::ControlGear &led = m_bus->gear(0);
    sim::ControlGear &colour = m_bus->gear(1);
    moveTo(led, 1);
    moveTo(colour, 0);
    sim::ControlGear &replacement = m_bus->gear(2);
    putBankNumber(replacement, 0, GtinLocation, GtinWidth, 4098765000048ull);
    putBankNumber(replacement, 0, SerialLocation, SerialWidth, 20260101000002ull);
    moveTo(m_bus->gear(3), NoShortAddress);
    search(SearchDevicesOnly, false);
    QVERIFY(!busMaster->device(3));

    m_bus->promptAnswers << path("site.pro");
    importProject();

    QStringList replacementIdentity = identityAt.value(2);
    replacementIdentity[0] = QStringLiteral("4098765000048");
    replacementIdentity[1] = QStringLiteral("20260101000002");
    const QHash<int, QStringList> identityNow {
            {0, identityAt.value(1)},
            {1, identityAt.value(0)},
            {2, replacementIdentity},
            // Nothing answered here: the project's unit stands for it.
            {3, identityAt.value(3)},
    };
    for (int address = 0; address < 4; ++address) {
        const QSharedPointer<DeviceData> device = busMaster->device(address);
        QVERIFY(device);
        QCOMPARE(identityOf(*device), identityNow.value(address));
        // The project's settings for the address apply to whichever unit holds it.
        QCOMPARE(device->value(QLatin1String(ParamKey::MaxLevel)).toInt(), 200 + address);
        QCOMPARE(device->name(), QStringLiteral("Room %1").arg(address));
    }
    QCOMPARE(m_bus->dialogs.messages.last().title, QStringLiteral("工程导入"));
    QCOMPARE(lastMessage(),
             QStringLiteral("工程数据导入成功!\n"
                            "以下地址上的设备与工程中的不同(GTIN、序列号或设备类型不符)，"
                            "已载入工程中该地址的参数，写入前请核对: A0, A1, A2\n"
                            "以下工程设备在上次搜索中无应答: A3"));
}

void tst_MainWindowFiles::writeToAnAddressWhereNoUnitAnswersFailsBeforeSending_data()
{
    QTest::addColumn<QString>("button");

    QTest::newRow("write all") << "ParamWrite";
    QTest::newRow("write the page") << "SingleParamWrite";
}

void tst_MainWindowFiles::writeToAnAddressWhereNoUnitAnswersFailsBeforeSending()
{
    QFETCH(QString, button);

    // The unit of row A0 was taken away (it has no short address now).
    const QSharedPointer<DeviceData> device = m_bus->master()->device(0);
    device->setValue(QLatin1String(ParamKey::MaxLevel), 100);
    device->setValue(ParamKey::sceneLevelKey(4), 77);
    sim::ControlGear &gone = m_bus->gear(0);
    moveTo(gone, NoShortAddress);
    m_bus->select(m_bus->deviceNode(0));
    m_bus->bus().clearLog();
    m_bus->dialogs.syncErrors.clear();

    click(button.toLatin1().constData());

    QCOMPARE(m_bus->dialogs.syncErrors.size(), 1);
    // Only the question whether a unit is there went out.
    const quint32 query = 0x100u | QueryPresentOpcode;
    QCOMPARE(gearFrames(m_bus->bus()), QList<quint32>({query}));
    QCOMPARE(int(gone.variables().maxLevel), 254);
    QCOMPARE(int(gone.variables().sceneLevels[4]), 255);
    for (int address = 1; address < 4; ++address)
        QCOMPARE(int(m_bus->gear(address).variables().maxLevel), 254);

    // Back at its address, it is written.
    moveTo(gone, 0);
    m_bus->dialogs.syncErrors.clear();
    click(button.toLatin1().constData());
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(int(gone.variables().maxLevel), 100);
}

void tst_MainWindowFiles::searchKeepsTheSettingsHeldForAUnitFoundAgain_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("replaced"); // another unit took the address before the search
    QTest::addColumn<bool>("kept");

    QTest::newRow("devices only") << int(SearchDevicesOnly) << false << false << true;
    QTest::newRow("extended") << int(ExtendedSearch) << false << false << true;
    QTest::newRow("devices only, the units reset") << int(SearchDevicesOnly) << true << false
                                                   << false;
    QTest::newRow("another unit at the address") << int(SearchDevicesOnly) << false << true
                                                 << false;
}

void tst_MainWindowFiles::searchKeepsTheSettingsHeldForAUnitFoundAgain()
{
    QFETCH(int, mode);
    QFETCH(bool, reset);
    QFETCH(bool, replaced);
    QFETCH(bool, kept);

    sim::ControlGear &led = m_bus->gear(0);
    led.editVariables([](sim::ControlGear::Variables &v) {
        v.maxLevel = 200;
        v.sceneLevels[4] = 77;
    });
    m_bus->select(m_bus->deviceNode(0));
    click("ParamUpdate");
    m_bus->master()->device(0)->setName(QStringLiteral("Entrance"));
    m_bus->promptAnswers << path("before.pro");
    saveProject();
    const QHash<int, QJsonObject> before = gearEntriesOf(path("before.pro"));
    QCOMPARE(before.value(0).value("data").toObject().value(ParamKey::MaxLevel).toInt(), 200);

    if (replaced) {
        putBankNumber(led, 0, GtinLocation, GtinWidth, 4098765000055ull);
        putBankNumber(led, 0, SerialLocation, SerialWidth, 20260101000003ull);
    }
    search(mode, reset);
    QVERIFY(m_bus->master()->device(0));
    saveProject();
    QCOMPARE(lastMessage(), QStringLiteral("工程数据保存成功!"));

    const QHash<int, QJsonObject> after = gearEntriesOf(path("before.pro"));
    QCOMPARE(after.keys().size(), 4);
    const QJsonObject data = after.value(0).value("data").toObject();
    if (kept) {
        QCOMPARE(after.value(0), before.value(0));
    } else {
        // What the window held belongs to the unit as it was; this one holds its own.
        QVERIFY(data.value(ParamKey::MaxLevel).toInt() != 200);
        QVERIFY(data.value(ParamKey::sceneLevelKey(4)).toInt() != 77);
    }
    // The units that were not reset are the records they were.
    for (int address = 1; address < 4 && !reset; ++address)
        QCOMPARE(after.value(address), before.value(address));
    QCOMPARE(int(led.variables().maxLevel), reset ? 254 : 200);
}

QTEST_MAIN(tst_MainWindowFiles)
#include "tst_mainwindow_files.moc"
