// Tests of project files through the tree: the bus master's devices, the group parameter
// sets and the devices folder's set are saved, loaded back and shown in the rebuilt tree.

#include "helper_models.h"
#include "helper_viewbus.h"

#include "lumoraresources.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include "data/fileloader.h"
#include "data/paramkeys.h"
#include "master/master.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Finds group number `group` by its row in the groups folder, so row 0 is group 0. It returns that
// node's DeviceData parameter set as a strong reference for the caller to read or change.
QSharedPointer<DeviceData> groupSet(TreeView &view, int group)
{
    return view.treeModel()->groupsFolder()->child(group)->objectAs<DeviceData>().toStrongRef();
}

} // namespace

class TestTreeViewProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Resets the view before the fixture, because the view is bound to the master that the fixture
    // owns and should not outlive it.
    void cleanup();

    void emptyBusSavesTheSeventeenSets();
    void reloadInTheSameRunKeepsDevicesAndGroups();
    void loadMergesIntoTheKnownDevices();
    void groupSetsAreRestoredButNotTreeNames();
    void wrongFilesChangeNothing_data();
    void wrongFilesChangeNothing();
    void unwritablePathFails();
    void withoutMasterNothingHappens();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    QJsonArray savedDevices(const QString &file) const;

    // One temporary folder serves every test function in the run, so each test writes under file
    // names of its own.
    QTemporaryDir dir;
    std::unique_ptr<SimMasterFixture> bus;
    std::unique_ptr<TreeView> view;
};

void TestTreeViewProject::initTestCase()
{
    initLumoraResources();
    QVERIFY(dir.isValid());
}

void TestTreeViewProject::init()
{
    bus = std::make_unique<SimMasterFixture>(ledBus({}));
    view = std::make_unique<TreeView>();
    view->setMaster(bus->master);
}

void TestTreeViewProject::cleanup()
{
    view.reset();
    bus.reset();
}

// Reads back what saveProject wrote and returns its "dali102" array. A file that cannot be opened
// gives an empty array, and so does unparsable text, because its null document yields an empty
// object.
QJsonArray TestTreeViewProject::savedDevices(const QString &file) const
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("dali102")).toArray();
}

// With no devices on the bus the file still holds 17 entries. Each has device class 257, and their
// addresses run 0 to 16 in array order.
void TestTreeViewProject::emptyBusSavesTheSeventeenSets()
{
    QVERIFY(view->saveProject(path("empty.pro")));
    const QJsonArray devices = savedDevices(path("empty.pro"));
    QCOMPARE(devices.size(), 17);
    for (int i = 0; i < 17; ++i) {
        const QJsonObject entry = devices.at(i).toObject();
        QCOMPARE(entry.value(QStringLiteral("deviceclass")).toInt(), 257);
        QCOMPARE(entry.value(QStringLiteral("address")).toInt(), i);
    }
}

void TestTreeViewProject::reloadInTheSameRunKeepsDevicesAndGroups()
{
    // Judging by the group checks below, 5 (binary 101) in the low group byte puts device 4 in
    // groups 0 and 2. The 2 (binary 10) in the high byte puts device 11 in group 9.
    const auto lamp = enterDevice(*bus->master, 4, {6}, 5, 0);
    enterDevice(*bus->master, 11, {8}, 0, 2);
    lamp->setName(QStringLiteral("Desk"));
    view->updateDevices();
    QVERIFY(view->saveProject(path("bus.pro")));

    // Name and group byte are both changed after saving and pushed into the tree, so the checks
    // below pass only if loading restores them.
    lamp->setName(QStringLiteral("changed"));
    lamp->setValue(ParamKey::Group0To7, 0);
    view->updateDevices();
    QVERIFY(view->loadProject(path("bus.pro")));

    QCOMPARE(bus->master->devices().size(), 2);
    // The same object must still sit at address 4, so loading updates the known device in place
    // rather than replacing it.
    QCOMPARE(bus->master->device(4), lamp);
    QCOMPARE(lamp->name(), QStringLiteral("Desk"));
    TreeModel &model = *view->treeModel();
    QCOMPARE(addressesIn(model.devicesFolder()), QList<int>({4, 11}));
    QCOMPARE(addressesIn(model.groupsFolder()->child(0)), QList<int>({4}));
    QCOMPARE(addressesIn(model.groupsFolder()->child(2)), QList<int>({4}));
    QCOMPARE(addressesIn(model.groupsFolder()->child(9)), QList<int>({11}));
    QCOMPARE(model.groupsFolder()->child(1)->childCount(), 0);
    QVERIFY(view->isExpanded(indexOf(model, model.groupsFolder()->child(2))));
}

void TestTreeViewProject::loadMergesIntoTheKnownDevices()
{
    const auto three = enterDevice(*bus->master, 3);
    const auto seven = enterDevice(*bus->master, 7, {6}, 1);
    seven->setName(QStringLiteral("From file"));
    QVERIFY(view->saveProject(path("three-seven.pro")));

    SimMasterFixture other(ledBus({}));
    TreeView otherView;
    otherView.setMaster(other.master);
    // Device 7 already exists here with another type list and a key the file lacks. Device 12 is
    // absent from the file, and device 3 is absent from this bus.
    const auto known = enterDevice(*other.master, 7, {8});
    known->setValue(QStringLiteral("onlyHere"), 42);
    enterDevice(*other.master, 12);
    QVERIFY(otherView.loadProject(path("three-seven.pro")));

    const Master::DeviceTable devices = other.master->devices();
    QCOMPARE(devices.size(), 3);
    QVERIFY(devices.contains(3) && devices.contains(12));
    // Saved keys (name, device types) overwrite the known object's values. Keys found only in
    // memory, such as "onlyHere", survive, and device 12, which the file does not list, is kept.
    QCOMPARE(devices.value(7), known);
    QCOMPARE(known->name(), QStringLiteral("From file"));
    QCOMPARE(known->intList(ParamKey::DeviceTypes), QList<int>({6}));
    QCOMPARE(known->value(QStringLiteral("onlyHere")).toInt(), 42);
    QCOMPARE(addressesIn(otherView.treeModel()->devicesFolder()), QList<int>({3, 7, 12}));
    QCOMPARE(addressesIn(otherView.treeModel()->groupsFolder()->child(0)), QList<int>({7}));
    Q_UNUSED(three)
}

void TestTreeViewProject::groupSetsAreRestoredButNotTreeNames()
{
    groupSet(*view, 5)->setValue(ParamKey::FadeTimeRate, 0x47);
    NodeItem *group5 = view->treeModel()->groupsFolder()->child(5);
    // Renames group 5's node through the model; the fresh view later shows the default name, so
    // tree names do not travel in the file.
    view->treeModel()->setData(indexOf(*view->treeModel(), group5), QStringLiteral("Lobby"));
    QCOMPARE(group5->name(), QStringLiteral("Lobby"));
    view->treeModel()->devicesFolder()->objectAs<DeviceData>().toStrongRef()->setValue(
            ParamKey::MaxLevel, 200);
    QVERIFY(view->saveProject(path("groups.pro")));

    TreeView fresh;
    // A second view bound to the same master shows that the values come from the file and not from
    // the first view's tree.
    fresh.setMaster(bus->master);
    QVERIFY(fresh.loadProject(path("groups.pro")));
    QCOMPARE(groupSet(fresh, 5)->value(ParamKey::FadeTimeRate).toInt(), 0x47);
    // Untouched group 4 reads 19, the value the test expects an unchanged set to hold.
    QCOMPARE(groupSet(fresh, 4)->value(ParamKey::FadeTimeRate).toInt(), 19);
    QCOMPARE(fresh.treeModel()->groupsFolder()->child(5)->name(), QStringLiteral("Group 5"));
    QCOMPARE(fresh.treeModel()
                     ->devicesFolder()
                     ->objectAs<DeviceData>()
                     .toStrongRef()
                     ->value(ParamKey::MaxLevel)
                     .toInt(),
             200);
}

void TestTreeViewProject::wrongFilesChangeNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("device file") << "device";
    QTest::newRow("not JSON") << "junk";
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty path") << "";
}

void TestTreeViewProject::wrongFilesChangeNothing()
{
    QFETCH(QString, file);
    // Stays empty for the "empty path" row, which matches none of the branches below.
    QString target;
    if (file == "device") {
        target = path("a.dev");
        // A valid file of the device kind, written by the device loader, which a project load must
        // turn down.
        QCOMPARE(FileLoader::getLoader(FileLoader::DeviceFile)->save(target),
                 int(FileLoader::Saved));
    } else if (file == "junk") {
        target = path("junk.pro");
        // The QFile closes when this branch ends, so the broken text is on disk before loadProject
        // reads it.
        QFile junk(target);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("{ not json");
    } else if (file == "missing") {
        target = path("nowhere/none.pro");
    }
    // Entered with low group byte 1, so device 2 belongs to group 0. The checks after the failed
    // load confirm that the device and that membership are untouched.
    enterDevice(*bus->master, 2, {6}, 1);
    view->updateDevices();

    QVERIFY(!view->loadProject(target));
    QCOMPARE(bus->master->devices().size(), 1);
    QCOMPARE(addressesIn(view->treeModel()->devicesFolder()), QList<int>({2}));
    QCOMPARE(addressesIn(view->treeModel()->groupsFolder()->child(0)), QList<int>({2}));
}

void TestTreeViewProject::unwritablePathFails()
{
    enterDevice(*bus->master, 2);
    // A folder stands where the file should go.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("taken.pro")));
    QVERIFY(!view->saveProject(path("taken.pro")));
    // An empty path must fail as well, and neither failure may touch the bus's devices.
    QVERIFY(!view->saveProject(QString()));
    QCOMPARE(bus->master->devices().size(), 1);
}

void TestTreeViewProject::withoutMasterNothingHappens()
{
    // A bound view writes a real project first, so the later load failure comes from the missing
    // master and not from a missing file.
    QVERIFY(view->saveProject(path("for-unbound.pro")));
    TreeView unbound;
    QVERIFY(!unbound.saveProject(path("unbound.pro")));
    QVERIFY(!QFile::exists(path("unbound.pro")));
    QVERIFY(!unbound.loadProject(path("for-unbound.pro")));
}

QTEST_MAIN(TestTreeViewProject)
#include "tst_treeview_project.moc"
