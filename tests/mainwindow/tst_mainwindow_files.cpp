// Project and device files from the main window, and taking a device out of a group or off
// the bus through the tree's menu; every outcome is reported in a message box.

#include "helper_windowbus.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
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
    void loadedDeviceFileIsNotOverwrittenByTheRedraw();
    void deviceFileThatDoesNotFitIsRefused_data();
    void deviceFileThatDoesNotFitIsRefused();
    void cancelledDeviceSaveIsReported();
    void valuesOutOfRangeInAFileAreRefusedAndNamed_data();
    void valuesOutOfRangeInAFileAreRefusedAndNamed();
    void removalFromAGroupFollowsTheUnit_data();
    void removalFromAGroupFollowsTheUnit();
    void removalFromTheDevicesFolderTakesTheUnitOffTheBus();
    void failedRemovalFromTheBusKeepsTheUnitsRowsAndIsTold_data();
    void failedRemovalFromTheBusKeepsTheUnitsRowsAndIsTold();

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
    m_bus = std::make_unique<WindowBus>(WindowBus::fourUnits());
    for (int address = 0; address < 4; ++address)
        QVERIFY(m_bus->addDevice(address));
}

void tst_MainWindowFiles::cleanup()
{
    m_bus.reset();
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
    m_bus->promptAnswers << file;
    if (project)
        saveProject();
    else
        trigger(TreeView::SaveDeviceFileAction);
    QVERIFY(editUnit(file, 0,
                     {{QStringLiteral("maxLevel"), 300},
                      {QStringLiteral("minLevel"), QStringLiteral("abc")},
                      {QStringLiteral("poweronLevel"), -5},
                      {QStringLiteral("systemFailureLevel"), 100},
                      {QStringLiteral("scene.3.level"), 22.5}}));

    m_bus->promptAnswers << file;
    if (project)
        importProject();
    else
        trigger(TreeView::LoadDeviceFileAction);

    const QString text = lastMessage();
    for (const char *key : {"maxLevel", "minLevel", "poweronLevel", "scene.3.level"})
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

QTEST_MAIN(tst_MainWindowFiles)
#include "tst_mainwindow_files.moc"
