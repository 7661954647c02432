// Short addresses, the device page's command target, factory reset and the bus search.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "dialogs/devicesyncdialog.h"
#include "dialogs/messagedialog.h"
#include "dialogs/restorefactorydialog.h"
#include "dialogs/searchdialog.h"
#include "master/deviceoperinterface.h"
#include "master/master.h"
#include "master/operationlevel.h"
#include "master/searchoption.h"
#include "pages/basicdevicepage.h"
#include "views/groupmask.h"
#include "views/nodeitem.h"
#include "views/tableview.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QDialog>
#include <QPersistentModelIndex>

namespace {

const int BasicPageKey = BasicParameters;
const int ShortAddressRole = Qt::UserRole;
const int LastShortAddress = DeviceOperInterface::LastShortAddress;
const int LastGroup = 15;

// The addressing selector's entries are the addressing ways, in order.
enum AddressingEntry {
    ShortAddressEntry = DALI_Instruction::ShortAddress,
    GroupEntry = DALI_Instruction::GroupAddress,
    UnaddressedEntry = DALI_Instruction::BroadcastUnaddressed,
    BroadcastEntry = DALI_Instruction::Broadcast,
};

// The reset options a target may be given: a group's members keep their other groups, and
// units without a short address have none to delete.
const int GroupResetOptions
        = RestoreFactoryDialog::AllOptions & ~RestoreFactoryDialog::RestoreGroups;
const int UnaddressedResetOptions
        = RestoreFactoryDialog::AllOptions & ~RestoreFactoryDialog::DeleteShortAddress;

// The one-integer bus address of the operation sets for a command target.
int operationAddress(int way, int address)
{
    switch (way) {
    case DALI_Instruction::GroupAddress:
        return DeviceOperInterface::GroupAddressBase + address;
    case DALI_Instruction::BroadcastUnaddressed:
        return DeviceOperInterface::UnaddressedUnits;
    case DALI_Instruction::Broadcast:
        return DeviceOperInterface::AllUnits;
    default:
        return address;
    }
}

int resetOptionsFor(int way)
{
    switch (way) {
    case DALI_Instruction::GroupAddress:
        return GroupResetOptions;
    case DALI_Instruction::BroadcastUnaddressed:
        return UnaddressedResetOptions;
    default:
        return RestoreFactoryDialog::AllOptions;
    }
}

// The records of the units a reset sent to the way and address may have reached. For a
// group every unit counts: the group masks the program keeps need not be the units' own.
QList<QSharedPointer<DeviceData>> unitsReachedBy(const Master &busMaster, int way, int address)
{
    QList<QSharedPointer<DeviceData>> reached;
    if (way == DALI_Instruction::ShortAddress) {
        if (const QSharedPointer<DeviceData> device
            = busMaster.device(Master::deviceKey(DeviceData::Class102, address)))
            reached.append(device);
    } else if (way == DALI_Instruction::GroupAddress || way == DALI_Instruction::Broadcast) {
        for (const QSharedPointer<DeviceData> &device : busMaster.devices()) {
            if (device->deviceClass() == DeviceData::Class102)
                reached.append(device);
        }
    }
    return reached;
}

// After a reset that deleted short addresses: drops the units that let go of theirs from
// the bus master and the tree.
void dropUnitsWithoutAddress(Master &busMaster, DeviceOperInterface &operations, TreeView &tree,
                             int way, int address)
{
    const QList<QSharedPointer<DeviceData>> reached = unitsReachedBy(busMaster, way, address);
    // A unit that no longer answers at its address has let go of it: its record and its rows
    // would reach whichever unit takes the address next. Any answer, or a failed question,
    // keeps them.
    for (const QSharedPointer<DeviceData> &device : qAsConst(reached)) {
        if (operations.addressMayBeTaken(device->address()))
            continue;
        busMaster.removeDevice(device);
        tree.removeDevice(device.data());
    }
}

// The keys of a unit's record that hold what the reset options return to their reset
// values in the unit.
QStringList keysResetBy(int options)
{
    const QStringList groupKeys {QLatin1String(ParamKey::Group0To7),
                                 QLatin1String(ParamKey::Group8To15)};
    QStringList sceneKeys;
    for (int scene = 0; scene < ParamKey::SceneCount; ++scene)
        sceneKeys << ParamKey::sceneLevelKey(scene) << ParamKey::sceneColorValueKey(scene);

    QStringList keys;
    if (options & RestoreFactoryDialog::RestoreVariables) {
        for (const char *key :
             {ParamKey::DeviceStatus, ParamKey::MinLevel, ParamKey::MaxLevel,
              ParamKey::CurrentLevel, ParamKey::PoweronLevel, ParamKey::SystemFailureLevel,
              ParamKey::FadeTimeRate, ParamKey::ExtendFadeTime, ParamKey::CurColourValue,
              ParamKey::PoweronColourValue, ParamKey::SystemFailureColourValue,
              ParamKey::FailureStatus, ParamKey::FastFadeTime, ParamKey::DimmingCurve,
              ParamKey::GearFeaturesStatus, ParamKey::ColourStatus, ParamKey::ColourTcCoolest,
              ParamKey::ColourTcWarmest})
            keys << QLatin1String(key);
        keys << groupKeys << sceneKeys;
    }
    if (options & RestoreFactoryDialog::RestoreMemoryBanks) {
        for (const char *key :
             {ParamKey::OemGtin, ParamKey::OemIdentifyNum, ParamKey::BusPowerStatus,
              ParamKey::LampManufactureYY, ParamKey::LampManufactureWW,
              ParamKey::NomialInputPower, ParamKey::MinLevelPower, ParamKey::MinNomialAC,
              ParamKey::MaxNomialAC, ParamKey::NomialLightOut, ParamKey::Cri, ParamKey::Cct,
              ParamKey::LightDistributionType, ParamKey::LuminaireColor,
              ParamKey::LuminaireIdentificatiion, ParamKey::LampStartCntResettable,
              ParamKey::LampOnTimeResettable, ParamKey::LampLife,
              ParamKey::LampInternalTemperature, ParamKey::LampRatedStartCnt})
            keys << QLatin1String(key);
    }
    if (options & RestoreFactoryDialog::RestoreGroups)
        keys << groupKeys;
    if (options & RestoreFactoryDialog::RestoreScenes)
        keys << sceneKeys;
    return keys;
}

// What the records said of the settings the reset changed is the units' no more: it
// becomes not known (the invalid value of an unanswered query), which nothing writes
// back, until the units are read again.
void forgetResetSettings(const QList<QSharedPointer<DeviceData>> &reached, int options)
{
    const QStringList keys = keysResetBy(options);
    for (const QSharedPointer<DeviceData> &device : reached) {
        for (const QString &key : keys) {
            if (device->contains(key))
                device->setValue(key, QVariant());
        }
    }
}

// What the user set on the pages of a group or folder, for the units the reset reached, was
// set before the reset: it stays shown, but a write of that group or folder sends only what
// the user sets again. A group's or a folder's set may reach the units of a group or of the
// whole bus; the devices folder also a single unit.
void forgetSetsTypedBeforeReset(const TreeModel &model, int way, int address, int options)
{
    QList<NodeItem *> sets;
    if (NodeItem *groups = model.groupsFolder()) {
        for (NodeItem *group : groups->children()) {
            if (way == DALI_Instruction::Broadcast
                || (way == DALI_Instruction::GroupAddress && group->tag() == address))
                sets.append(group);
        }
        if (way == DALI_Instruction::Broadcast || way == DALI_Instruction::GroupAddress)
            sets.append(groups);
    }
    if (NodeItem *devices = model.devicesFolder())
        sets.append(devices);
    const QStringList keys = keysResetBy(options);
    for (NodeItem *node : qAsConst(sets)) {
        const QSharedPointer<DeviceData> set = node->objectAs<DeviceData>().toStrongRef();
        if (!set)
            continue;
        for (const QString &key : keys) {
            if (set->isTyped(key))
                set->clearTyped(key, set->value(key));
        }
    }
}

} // namespace

void MainWindow::followFactoryReset(const QSharedPointer<Master> &busMaster,
                                    const QList<QSharedPointer<DeviceData>> &reached,
                                    bool readBack)
{
    const QPersistentModelIndex gear
            = ui->treeView->findParentIndex(ui->treeView->currentIndex(),
                                            NodeItem::ControlGearFolder);
    bool answering = readBack;
    for (const QSharedPointer<DeviceData> &device : reached) {
        // A unit that let go of its address has left the table and the tree.
        if (busMaster->device(Master::deviceKey(DeviceData::Class102, device->address()))
            != device)
            continue;
        if (answering) {
            // The groups come with the identity; the settings of every part with the rest.
            bool failed = false;
            const QMetaObject::Connection watch =
                    connect(busMaster.data(), &Master::signals_error, this,
                            [&failed](Master::ErrorCode) { failed = true; });
            for (const int level : {QueryDeviceTypes, AllParameters}) {
                if (failed)
                    break;
                busMaster->setOperationLevel(level);
                syncDialog->setMaster(busMaster);
                syncDialog->load(device, DALI_Instruction::ShortAddress, -1);
            }
            disconnect(watch);
            // The load's error has been shown; the units after this one keep what they hold
            // not known rather than bring up the same error each.
            answering = !failed;
        }
        if (!gear.isValid())
            continue;
        const QModelIndex groupsFolder = ui->treeView->treeModel()->index(0, 0, gear);
        const quint16 groups = GroupMask::membership(*device);
        for (int group = 0; group < GroupMask::GroupCount; ++group) {
            if (groups & (1u << group))
                ui->treeView->addToGroup(groupsFolder, group, device);
            else
                ui->treeView->removeFromGroup(groupsFolder, group, device);
        }
    }
    if (NodeItem *node = currentNode())
        showNodeOnPage(node, false);
}

void MainWindow::on_DeviceShortAddressSelect_currentIndexChanged(int index)
{
    bool ok = false;
    const int address = index < 0
            ? -1
            : ui->DeviceShortAddressSelect->itemData(index, ShortAddressRole).toInt(&ok);
    const NodeItem *node = currentNode();
    const QSharedPointer<DeviceData> device = node && node->type() == NodeItem::DeviceNode
            ? node->objectAs<DeviceData>().toStrongRef()
            : QSharedPointer<DeviceData>();
    ui->Save_ShortAddress->setEnabled(ok && address >= 0 && address <= LastShortAddress && device
                                      && device->address() != address);
}

void MainWindow::on_Save_ShortAddress_clicked()
{
    const NodeItem *node = currentNode();
    if (!node || node->type() != NodeItem::DeviceNode)
        return;
    const QSharedPointer<DeviceData> device = node->objectAs<DeviceData>().toStrongRef();
    const QSharedPointer<Master> busMaster = busMasterOf(node);
    const int index = ui->DeviceShortAddressSelect->currentIndex();
    bool ok = false;
    const int address = index < 0
            ? -1
            : ui->DeviceShortAddressSelect->itemData(index, ShortAddressRole).toInt(&ok);
    if (!device || !busMaster || !ok || address < 0 || address > LastShortAddress)
        return;
    if (!busMaster->setShortAddress(device, address))
        return;
    fillShortAddressList(address);
    // The unit's rows in the tree show its address.
    ui->treeView->treeModel()->deviceChanged(device.data());
}

void MainWindow::on_AddressingMethodSelect_currentIndexChanged(int index)
{
    int way = DALI_Instruction::Broadcast;
    switch (index) {
    case ShortAddressEntry:
    case GroupEntry:
        ui->DeviceAddressSelect->setEnabled(true);
        ui->DeviceAddressSelect->setMaximum(index == GroupEntry ? LastGroup : LastShortAddress);
        ui->DeviceAddressSelect->setValue(0);
        ui->DeviceAddressSelectFrame->show();
        way = index;
        break;
    case UnaddressedEntry:
        ui->DeviceAddressSelectFrame->hide();
        way = DALI_Instruction::BroadcastUnaddressed;
        break;
    case BroadcastEntry:
        ui->DeviceAddressSelectFrame->hide();
        break;
    default:
        return;
    }
    if (auto *basic = qobject_cast<BasicDevicePage *>(devicePages.value(BasicPageKey)))
        basic->setAddressing(way, 0);
}

void MainWindow::on_DeviceAddressSelect_valueChanged(int arg1)
{
    auto *basic = qobject_cast<BasicDevicePage *>(devicePages.value(BasicPageKey));
    if (!basic)
        return;
    switch (ui->AddressingMethodSelect->currentIndex()) {
    case ShortAddressEntry:
        basic->setAddressing(DALI_Instruction::ShortAddress, arg1);
        break;
    case GroupEntry:
        basic->setAddressing(DALI_Instruction::GroupAddress, arg1);
        break;
    case UnaddressedEntry:
        basic->setAddressing(DALI_Instruction::BroadcastUnaddressed, 0);
        break;
    case BroadcastEntry:
        basic->setAddressing(DALI_Instruction::Broadcast, 0);
        break;
    default:
        break;
    }
}

void MainWindow::on_RestoreFactory_clicked()
{
    int way = DALI_Instruction::ShortAddress;
    int address = 0;
    if (!currentTarget(&way, &address))
        return;

    RestoreFactoryDialog dialog(this);
    dialog.setEnabledMask(resetOptionsFor(way));
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The dialog's run may have changed the selection: the target chosen above still holds,
    // but only a node under the control gear is reset.
    const NodeItem *node = currentNode();
    if (!node || !node->ancestorOfType(NodeItem::ControlGearFolder))
        return;
    const QSharedPointer<Master> busMaster = busMasterOf(node);
    const QSharedPointer<DeviceOperInterface> operations = busMaster
            ? busMaster->operInterface(DeviceData::Class102).toStrongRef()
            : QSharedPointer<DeviceOperInterface>();
    if (!operations)
        return;
    const int options = dialog.checkedMask();
    const bool reset = operations->reset(operationAddress(way, address), options);
    // Even a reset that failed on the way may have reached some of the units.
    const QList<QSharedPointer<DeviceData>> reached = unitsReachedBy(*busMaster, way, address);
    forgetResetSettings(reached, options);
    forgetSetsTypedBeforeReset(*ui->treeView->treeModel(), way, address, options);
    if (!(options & RestoreFactoryDialog::DeleteShortAddress)) {
        followFactoryReset(busMaster, reached, reset);
        return;
    }
    if (!reset) {
        followFactoryReset(busMaster, reached, false);
        MessageDialog box(this);
        box.showMessage(QDialogButtonBox::Ok, MessageDialog::Failure, tr("恢复出厂"),
                        tr("恢复出厂错误,请检查电气连接是否正常后重试!"));
        return;
    }
    dropUnitsWithoutAddress(*busMaster, *operations, *ui->treeView, way, address);
    followFactoryReset(busMaster, reached, true);
}

void MainWindow::on_StartFind_btn_clicked()
{
    const NodeItem *node = currentNode();
    if (!node)
        return;

    int option = (ui->SearchMode->currentIndex() & SearchModeMask) | BaseStep;
    if (ui->ParamReset->isChecked())
        option |= ResetDevices;
    if (ui->DeviceIdentify->isChecked())
        option |= IdentifyDevices;
    searchDialog->setWindowTitle(ui->SearchMode->currentText());

    {
        // Only the bus node itself holds a master.
        const QSharedPointer<Master> busMaster = node->objectAs<Master>().toStrongRef();
        if (!busMaster)
            return;
        busMaster->setSearchOption(option);
        searchDialog->setMaster(busMaster);
    }
    const int notStarted = -1;
    if (searchDialog->startSearch() == notStarted)
        return;

    // However the dialog was closed, the search has replaced every unit's record: rows of the
    // records before it would act on whichever unit now holds their address.
    ui->treeView->updateDevices();
    // Rebuilding the tree drops its selection; the bus node itself stays.
    const QModelIndex bus = busNodeIndex();
    ui->treeView->setCurrentIndex(bus);
    ui->DeviceTable->showNode(TreeModel::nodeOf(bus));
}
