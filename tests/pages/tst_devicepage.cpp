// Binding a page to a node of the bus tree: the node's parameter set and the master of its
// bus, and what a page does once they are gone.

#include "helper_pages.h"

#include "data/devicedata.h"
#include "data/virtual102data.h"
#include "master/corestartup.h"
#include "master/master.h"
#include "pages/buspowersupply.h"
#include "views/nodeitem.h"

#include <QtTest>

namespace {

// A port type nothing creates: the master then has no port, which binding does not need.
constexpr int NoPortType = 99;

} // namespace

// Builds a small bus tree for each test and binds a BusPowerSupply page to its nodes, checking
// which parameter set and which master the page ends up holding.
class TestDevicePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nullNodeKeepsBindings();
    void busAndRootLeaveNoParameterSet_data();
    void busAndRootLeaveNoParameterSet();
    void unitAndGroupBindTheirSetAndBus_data();
    void unitAndGroupBindTheirSetAndBus();
    void folderWithoutSetShowsNothing();
    void removedUnitIsNoLongerShown();

private:
    NodeItem *m_root = nullptr;
    NodeItem *m_bus = nullptr;
    NodeItem *m_gearFolder = nullptr;
    NodeItem *m_group = nullptr;
    NodeItem *m_unit = nullptr;
    QSharedPointer<Master> m_master;
    QSharedPointer<DeviceData> m_unitData;
    QSharedPointer<Virtual102Data> m_groupData;
};

void TestDevicePage::initTestCase()
{
    // Runs once for the whole test case, before any init.
    initCoreLibrary();
}

// Tree layout: root, then a bus node holding the master, a gear folder, a groups folder, group 2
// holding the group set with tag 2, and unit A3 under the group holding the unit set.
void TestDevicePage::init()
{
    m_master = QSharedPointer<Master>(new Master(NoPortType));
    m_unitData = QSharedPointer<DeviceData>::create(DeviceData::Class102, 3);
    m_groupData = QSharedPointer<Virtual102Data>::create(2);
    m_root = new NodeItem;
    m_bus = m_root->appendChild("DALI-USB", NodeItem::BusNode, m_master, NodeItem::NoTag);
    m_gearFolder = m_bus->appendChild("gear", NodeItem::ControlGearFolder, {}, NodeItem::NoTag);
    NodeItem *groups
            = m_gearFolder->appendChild("groups", NodeItem::GroupsFolder, {}, NodeItem::NoTag);
    m_group = groups->appendChild("Group 2", NodeItem::GroupNode, m_groupData, 2);
    m_unit = m_group->appendChild("A3", NodeItem::DeviceNode, m_unitData, NodeItem::NoTag);
}

// The tree is deleted from its root and the test's master pointer is dropped, so the next init
// builds everything anew.
void TestDevicePage::cleanup()
{
    delete m_root;
    m_master.reset();
}

// A null node makes setNode return false and leaves both the unit's set and the bus master bound.
void TestDevicePage::nullNodeKeepsBindings()
{
    BusPowerSupply page;
    QVERIFY(page.setNode(m_unit));
    QVERIFY(!page.setNode(nullptr));
    QCOMPARE(page.deviceData().toStrongRef(), m_unitData);
    QCOMPARE(page.master().toStrongRef(), m_master);
}

void TestDevicePage::busAndRootLeaveNoParameterSet_data()
{
    QTest::addColumn<bool>("root");
    QTest::newRow("bus node") << false;
    QTest::newRow("root") << true;
}

// Binding the bus node or the root after a unit returns false and clears the parameter set, but in
// both cases the page still reports the same master.
void TestDevicePage::busAndRootLeaveNoParameterSet()
{
    QFETCH(bool, root);
    BusPowerSupply page;
    QVERIFY(page.setNode(m_unit));
    QVERIFY(!page.setNode(root ? m_root : m_bus));
    QVERIFY(page.deviceData().isNull());
    QCOMPARE(page.master().toStrongRef(), m_master);
}

void TestDevicePage::unitAndGroupBindTheirSetAndBus_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("unit under a group") << false;
    QTest::newRow("group") << true;
}

void TestDevicePage::unitAndGroupBindTheirSetAndBus()
{
    QFETCH(bool, group);
    BusPowerSupply page;
    QVERIFY(page.setNode(group ? m_group : m_unit));
    // The group's Virtual102Data is compared through a DeviceData pointer so both sides of
    // QCOMPARE have the same type.
    QCOMPARE(page.deviceData().toStrongRef(),
             group ? m_groupData.staticCast<DeviceData>() : m_unitData);
    QCOMPARE(page.master().toStrongRef(), m_master);
}

// A folder binds without error but has no set, so updatePage then returns false and the box keeps
// the 60mA shown from the unit.
void TestDevicePage::folderWithoutSetShowsNothing()
{
    BusPowerSupply page;
    m_unitData->setValue("BusPowerMinCurrent", 60);
    QVERIFY(page.setNode(m_unit));
    QVERIFY(page.updatePage());
    QVERIFY(page.setNode(m_gearFolder));
    QVERIFY(page.deviceData().isNull());
    QVERIFY(!page.updatePage());
    QCOMPARE(shownText(&page, "MinCurrent"), QString("60mA"));
}

void TestDevicePage::removedUnitIsNoLongerShown()
{
    BusPowerSupply page;
    m_unitData->setValue("BusPowerMinCurrent", 60);
    QVERIFY(page.setNode(m_unit));
    QVERIFY(page.updatePage());
    // The unit is the group's only child, so index 0 removes it; once the test's pointer is also
    // reset, the page can no longer reach the set.
    m_group->removeChild(0);
    m_unitData.reset();
    QVERIFY(!page.updatePage());
    QCOMPARE(shownText(&page, "MinCurrent"), QString("60mA"));
}

QTEST_MAIN(TestDevicePage)
#include "tst_devicepage.moc"
