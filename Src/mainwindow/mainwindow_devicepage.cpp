// The device page: showing a device, group or folder, and reading and writing its parameters.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "dialogs/devicesyncdialog.h"
#include "dialogs/messagedialog.h"
#include "master/master.h"
#include "master/unitswrite.h"
#include "master/operationlevel.h"
#include "pages/basicdevicepage.h"
#include "pages/devicepage.h"
#include "views/devicetypes.h"
#include "views/groupmask.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QDebug>
#include <QPersistentModelIndex>
#include <QStandardItemModel>

#include <exception>

namespace {

const int BasicPageKey = BasicParameters;
// The pages a group or folder shows besides the basic one: luminaire information.
const int GroupExtraPageKey = Part251Parameters;

const char GroupButtonPattern[] = "GroupButton_%1";
const char ShortAddressPattern[] = "A%1-%2";
const char DeviceTypeSeparator[] = "; ";
const int ShortAddressCount = 64;

// Shown for identity values a unit has not reported.
const char UnknownNumber[] = "000000000";
const char UnknownVersion[] = "null";

// Slider ranges while a unit has not reported its limits.
const int DefaultMinLevel = 0;
const int DefaultMaxLevel = 254;
const int DefaultCurrentLevel = 0;
const int DefaultTcWarmest = 1000; // mirek
const int DefaultTcCoolest = 50;   // mirek
// The colour type of a colour value that holds a colour temperature.
const int ColourTypeTemperature = 0x20;
const int GroupCount = GroupMask::GroupCount;

// The entry of each short address keeps its number, so no entry's meaning depends on its
// (translated) text or on its position.
const int ShortAddressRole = Qt::UserRole;

// A key whose value a unit could not give (stored empty) reads as missing.
QString textValue(const DeviceData &data, const char *key, const char *fallback)
{
    const QVariant value = data.value(QLatin1String(key));
    return value.isValid() ? value.toString() : QString::fromLatin1(fallback);
}

// A tab takes "&" for the mark of its shortcut letter: a page title such as "诊断&维护" keeps
// its "&" only doubled.
QString tabTitleOf(const DevicePage &page)
{
    QString title = page.title();
    return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

int intValue(const DeviceData &data, const char *key, int fallback)
{
    bool ok = false;
    const int value = data.value(QLatin1String(key), fallback).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

QSharedPointer<Master> MainWindow::busMasterOf(const NodeItem *node) const
{
    const NodeItem *bus = node ? node->ancestorOfType(NodeItem::BusNode) : nullptr;
    return bus ? bus->objectAs<Master>().toStrongRef() : QSharedPointer<Master>();
}

void MainWindow::showDeviceNode(NodeItem *node)
{
    showDeviceNode(node, true);
}

void MainWindow::showDeviceNode(NodeItem *node, bool allowLoading)
{
    // Loading the current tab runs a modal job, and syncing the groups can move the tree's
    // current index away from this node (and delete it): from here on the page works from
    // its own strong reference to the device and from the index it started with.
    const QSharedPointer<DeviceData> data
            = node ? node->objectAs<DeviceData>().toStrongRef() : QSharedPointer<DeviceData>();
    if (!data)
        return;
    const QPersistentModelIndex selected = ui->treeView->currentIndex();
    const auto stillSelected = [this, &selected]() {
        return selected.isValid() && ui->treeView->currentIndex() == selected;
    };

    fillShortAddressList(data->address());

    disconnect(ui->DevicePages, &QTabWidget::currentChanged, this,
               &MainWindow::DevicePages_currentChanged);
    ui->DevicePages->clear();

    const QList<int> deviceTypes = data->intList(QLatin1String(ParamKey::DeviceTypes));
    if (DevicePage *basic = devicePages.value(BasicPageKey))
        ui->DevicePages->addTab(basic, tabTitleOf(*basic));
    QString typeText;
    for (int type : deviceTypes) {
        // Types without a page of their own (device type 7, unknown ones) are only named.
        DevicePage *page = devicePages.value(type);
        if (page && ui->DevicePages->indexOf(page) < 0)
            ui->DevicePages->addTab(page, tabTitleOf(*page));
        typeText += deviceTypeName(type) + QLatin1String(DeviceTypeSeparator);
    }
    ui->DeviceType->setText(typeText);

    const int remembered = data->pageIndex();
    ui->DevicePages->setCurrentIndex(remembered);
    showDevicePageTab(remembered, allowLoading);
    connect(ui->DevicePages, &QTabWidget::currentChanged, this,
            &MainWindow::DevicePages_currentChanged, Qt::UniqueConnection);
    // The load ran the event loop: another node may be shown by now.
    if (!stillSelected())
        return;

    ui->GTIN->setText(textValue(*data, ParamKey::Gtin, UnknownNumber));
    ui->IdentifyNumber->setText(textValue(*data, ParamKey::IdentifyNum, UnknownNumber));
    ui->OEM_GTIN->setText(textValue(*data, ParamKey::OemGtin, UnknownNumber));
    ui->OEM_IdentifyNumber->setText(textValue(*data, ParamKey::OemIdentifyNum, UnknownNumber));
    ui->FirmwareVersion->setText(textValue(*data, ParamKey::FirmwareVer, UnknownVersion));
    ui->HardwareVersion->setText(textValue(*data, ParamKey::HardwareVer, UnknownVersion));
    ui->DALIVersion->setText(textValue(*data, ParamKey::DaliVer, UnknownVersion));

    ui->LightSlider->setMinimum(intValue(*data, ParamKey::MinLevel, DefaultMinLevel));
    ui->LightSlider->setMaximum(intValue(*data, ParamKey::MaxLevel, DefaultMaxLevel));
    ui->LightSlider->setValue(intValue(*data, ParamKey::CurrentLevel, DefaultCurrentLevel));

    if (deviceTypes.contains(DeviceType::ColourControl)) {
        bool ok = false;
        const QList<int> colour = data->intList(QLatin1String(ParamKey::CurColourValue), &ok);
        // A unit without a colour temperature set keeps the controls as they were, with a
        // value that is not its own.
        colourUnknown = !(ok && colour.size() > 1 && colour.first() == ColourTypeTemperature);
        if (!colourUnknown) {
            setColourTempControlsEnabled(true);
            ui->ColorTempSlider->setMaximum(
                    intValue(*data, ParamKey::ColourTcWarmest, DefaultTcWarmest));
            ui->ColorTempSlider->setMinimum(
                    intValue(*data, ParamKey::ColourTcCoolest, DefaultTcCoolest));
            ui->ColorTempSlider->setValue(colour.at(1));
        }
    } else {
        // The slider keeps the colour of the unit shown before; it is not this unit's.
        colourUnknown = true;
        setColourTempControlsEnabled(false);
    }

    // The tree's group folders follow the groups stored with the device. Checking a button
    // from here sends nothing: the buttons are wired to their clicks.
    const quint16 groups = GroupMask::membership(*data);
    const QPersistentModelIndex groupsFolder = ui->treeView->treeModel()->index(
            0, 0, ui->treeView->findParentIndex(selected, NodeItem::ControlGearFolder));
    for (int group = 0; group < GroupCount; ++group) {
        const bool member = groups & (1u << group);
        if (member)
            ui->treeView->addToGroup(groupsFolder, group, data);
        else
            ui->treeView->removeFromGroup(groupsFolder, group, data);
        // Removing the shown node from its group moved the selection to a neighbour, which
        // has been drawn meanwhile: the buttons are that node's now.
        if (!stillSelected())
            continue;
        auto *button = ui->DeviceGroupButtons->findChild<QPushButton *>(
                QString::fromLatin1(GroupButtonPattern).arg(group));
        if (!button) {
            qWarning() << "Src\\mainwindow"
                       << ":" << __LINE__ << "group button bing error";
            continue;
        }
        button->setChecked(member);
    }
}

bool MainWindow::showGroupNode(NodeItem *node)
{
    const QSharedPointer<DeviceData> data
            = node ? node->objectAs<DeviceData>().toStrongRef() : QSharedPointer<DeviceData>();

    ui->DevicePages->clear();
    for (int key : {BasicPageKey, GroupExtraPageKey}) {
        DevicePage *page = devicePages.value(key);
        if (!page)
            continue;
        ui->DevicePages->addTab(page, tabTitleOf(*page));
        page->setNode(node);
        page->updatePage();
    }

    int way = DALI_Instruction::ShortAddress;
    int address = 0;
    if (currentTarget(&way, &address)) {
        if (auto *basic = qobject_cast<BasicDevicePage *>(devicePages.value(BasicPageKey)))
            basic->setAddressing(way, address);
    }

    const QString gtin = data ? textValue(*data, ParamKey::OemGtin, UnknownNumber)
                              : QString::fromLatin1(UnknownNumber);
    const QString number = data ? textValue(*data, ParamKey::OemIdentifyNum, UnknownNumber)
                                : QString::fromLatin1(UnknownNumber);
    ui->OEM_GTIN->setText(gtin);
    ui->OEM_IdentifyNumber->setText(number);
    return true;
}

void MainWindow::fillShortAddressList(int currentAddress)
{
    const QModelIndex current = ui->treeView->currentIndex();
    if (!current.isValid())
        return;
    const QSharedPointer<Master> busMaster = busMasterOf(TreeModel::nodeOf(current));
    const QList<int> free
            = busMaster ? busMaster->freeAddresses(DeviceData::Class102) : QList<int>();

    auto *model = qobject_cast<QStandardItemModel *>(ui->DeviceShortAddressSelect->model());
    {
        const QSignalBlocker blocker(ui->DeviceShortAddressSelect);
        for (int address = 0; address < ShortAddressCount; ++address) {
            QString mark;
            bool selectable = true;
            if (free.contains(address)) {
                mark = tr("未使用");
            } else if (address == currentAddress) {
                mark = tr("当前");
            } else {
                mark = tr("已使用");
                selectable = false;
            }
            ui->DeviceShortAddressSelect->setItemText(
                    address, QString::fromLatin1(ShortAddressPattern).arg(address).arg(mark));
            ui->DeviceShortAddressSelect->setItemData(address, address, ShortAddressRole);
            if (QStandardItem *item = model ? model->item(address) : nullptr)
                item->setEnabled(selectable);
        }
    }
    const bool valid = currentAddress >= 0 && currentAddress < ShortAddressCount;
    ui->DeviceShortAddressSelect->setCurrentIndex(valid ? currentAddress : -1);
    ui->Save_ShortAddress->setEnabled(false);
}

void MainWindow::updateAddressingFrame(NodeItem *node)
{
    if (!node)
        return;
    // Entries of the console's and the page's addressing selectors.
    const int shortAddressing = 0;
    const int groupAddressing = 1;

    switch (node->type()) {
    case NodeItem::DeviceNode:
        ui->DeviceGroupButtons->show();
        ui->AddressingFrame->hide();
        ui->DeviceAddressSelect->setEnabled(true);
        break;
    case NodeItem::GroupNode:
        ui->DeviceGroupButtons->hide();
        ui->AddressingFrame->show();
        ui->AddressingSelectFrame->hide();
        ui->AddressingSelect->setCurrentIndex(groupAddressing);
        ui->DeviceAddressSelect->setValue(node->tag());
        ui->DeviceAddressSelect->setEnabled(false);
        break;
    case NodeItem::DevicesFolder:
        ui->DeviceGroupButtons->hide();
        ui->AddressingFrame->show();
        ui->AddressingSelectFrame->show();
        ui->AddressingSelect->setCurrentIndex(shortAddressing);
        ui->DeviceAddressSelect->setEnabled(true);
        break;
    case NodeItem::GroupsFolder:
        ui->DeviceGroupButtons->hide();
        ui->AddressingFrame->show();
        ui->AddressingSelectFrame->hide();
        ui->AddressingSelect->setCurrentIndex(groupAddressing);
        ui->DeviceAddressSelect->setEnabled(true);
        break;
    default:
        break;
    }
}

void MainWindow::setDeviceInfoEnabled(bool on)
{
    for (QWidget *widget :
         {static_cast<QWidget *>(ui->DeviceShortAddressSelect),
          static_cast<QWidget *>(ui->DeviceShortAddressSelect_label),
          static_cast<QWidget *>(ui->Save_ShortAddress),
          static_cast<QWidget *>(ui->DeviceType_label), static_cast<QWidget *>(ui->DeviceType),
          static_cast<QWidget *>(ui->IdentifyNumber_label),
          static_cast<QWidget *>(ui->IdentifyNumber), static_cast<QWidget *>(ui->GTIN_Label),
          static_cast<QWidget *>(ui->GTIN), static_cast<QWidget *>(ui->DALIVersion_label),
          static_cast<QWidget *>(ui->DALIVersion),
          static_cast<QWidget *>(ui->HardwareVersion_label),
          static_cast<QWidget *>(ui->HardwareVersion),
          static_cast<QWidget *>(ui->FirmwareVersion_label),
          static_cast<QWidget *>(ui->FirmwareVersion)}) {
        widget->setVisible(on);
    }
    ui->OENSN_Read->setEnabled(on);
    ui->OEMGTIN_Read->setEnabled(on);
    // Counting the number up serves a series of units written through a group or folder.
    ui->OEM_IdentifyNumber_inc->setEnabled(!on);
}

void MainWindow::setColourTempControlsEnabled(bool on)
{
    for (QWidget *widget :
         {static_cast<QWidget *>(ui->ColorTempValue), static_cast<QWidget *>(ui->ColorTempSlider),
          static_cast<QWidget *>(ui->ColorTempValue_label),
          static_cast<QWidget *>(ui->LightAndTcAuto)}) {
        widget->setVisible(on);
    }
}

bool MainWindow::currentTarget(int *way, int *address)
{
    const NodeItem *node = currentNode();
    if (!node || !way || !address)
        return false;
    switch (node->type()) {
    case NodeItem::DeviceNode: {
        const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
        if (!data)
            return false;
        *way = DALI_Instruction::ShortAddress;
        *address = data->address();
        return true;
    }
    case NodeItem::GroupNode:
        *way = DALI_Instruction::GroupAddress;
        *address = node->tag();
        return true;
    case NodeItem::DevicesFolder:
        // The selector's entries are the addressing ways, in order.
        if (ui->AddressingMethodSelect->currentIndex() < 0)
            return false;
        *way = ui->AddressingMethodSelect->currentIndex();
        *address = ui->DeviceAddressSelect->value();
        return true;
    case NodeItem::GroupsFolder:
        *way = DALI_Instruction::GroupAddress;
        *address = ui->DeviceAddressSelect->value();
        return true;
    default:
        return false;
    }
}

void MainWindow::deviceParameFinish()
{
    showDeviceNode(currentNode());
}

void MainWindow::devicePageParamChanged(const QString &key, const QVariant &value)
{
    const std::function<void(int)> setter = paramSetters.value(key);
    if (setter)
        setter(value.toInt());
}

void MainWindow::on_ParamUpdate_clicked()
{
    NodeItem *node = currentNode();
    if (!node || node->type() != NodeItem::DeviceNode)
        return;
    const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
    if (!data)
        return;
    const QPersistentModelIndex selected = ui->treeView->currentIndex();
    {
        const QSharedPointer<Master> busMaster = busMasterOf(node);
        if (!busMaster)
            return;
        busMaster->setOperationLevel(AllParameters);
        syncDialog->setMaster(busMaster);
    }
    syncDialog->load(data, DALI_Instruction::ShortAddress, -1);
    if (selected.isValid() && ui->treeView->currentIndex() == selected)
        showDeviceNode(TreeModel::nodeOf(selected));
}

void MainWindow::on_SingleParamUpdate_clicked()
{
    NodeItem *node = currentNode();
    if (!node || node->type() != NodeItem::DeviceNode)
        return;
    const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
    auto *page = qobject_cast<DevicePage *>(ui->DevicePages->currentWidget());
    if (!data || !page)
        return;
    const QPersistentModelIndex selected = ui->treeView->currentIndex();
    {
        const QSharedPointer<Master> busMaster = busMasterOf(node);
        if (!busMaster)
            return;
        busMaster->setOperationLevel(page->level());
        syncDialog->setMaster(busMaster);
    }
    syncDialog->load(data, DALI_Instruction::ShortAddress, -1);
    if (!selected.isValid() || ui->treeView->currentIndex() != selected)
        return;
    page->setNode(TreeModel::nodeOf(selected));
    page->updatePage();
}

void MainWindow::on_ParamWrite_clicked()
{
    NodeItem *node = currentNode();
    int way = DALI_Instruction::ShortAddress;
    int address = 0;
    if (!node || !currentTarget(&way, &address)
        || !node->ancestorOfType(NodeItem::ControlGearFolder)) {
        return;
    }
    const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
    QSharedPointer<Master> busMaster = busMasterOf(node);
    if (!data || !busMaster)
        return;

    switch (node->type()) {
    case NodeItem::DeviceNode:
        // The OEM identity goes with the other parameters, as it stands in its edits.
        storeOemFields(*data);
        way = DALI_Instruction::ShortAddress;
        address = -1;
        break;
    case NodeItem::GroupNode:
    case NodeItem::DevicesFolder:
    case NodeItem::GroupsFolder:
        if (!hasValuesForUnits(*data, AllParameters, tr("全局写入")))
            return;
        break;
    default:
        return;
    }
    busMaster->setOperationLevel(AllParameters);
    syncDialog->setMaster(busMaster);
    busMaster.clear();
    syncDialog->save(data, way, address);
}

void MainWindow::on_SingleParamWrite_clicked()
{
    NodeItem *node = currentNode();
    auto *page = qobject_cast<DevicePage *>(ui->DevicePages->currentWidget());
    int way = DALI_Instruction::ShortAddress;
    int address = 0;
    if (!node || !page || !node->ancestorOfType(NodeItem::ControlGearFolder)
        || !currentTarget(&way, &address)) {
        return;
    }
    switch (node->type()) {
    case NodeItem::DeviceNode:
    case NodeItem::GroupNode:
    case NodeItem::DevicesFolder:
    case NodeItem::GroupsFolder:
        break;
    default:
        return;
    }
    const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
    QSharedPointer<Master> busMaster = busMasterOf(node);
    if (!data || !busMaster)
        return;
    if (node->type() != NodeItem::DeviceNode
        && !hasValuesForUnits(*data, page->level(), tr("写入")))
        return;
    busMaster->setOperationLevel(page->level());
    syncDialog->setMaster(busMaster);
    busMaster.clear();
    syncDialog->save(data, way, address);
}

bool MainWindow::hasValuesForUnits(const DeviceData &set, int level, const QString &title)
{
    // A group's or folder's set sends only what was set on its pages: with nothing set, a
    // write would send nothing and report success.
    if (!UnitsWrite::sentAt(set, level).isEmpty())
        return true;
    MessageDialog box(this);
    box.showMessage(QDialogButtonBox::Ok, MessageDialog::Failure, title,
                    tr("页面上没有设置任何参数，没有数据发送到设备!"));
    return false;
}

void MainWindow::DevicePages_currentChanged(int index)
{
    showDevicePageTab(index, true);
}

void MainWindow::showDevicePageTab(int index, bool allowLoading)
{
    try {
        NodeItem *node = currentNode();
        if (!node)
            return;
        // Not held across the modal load: the window's and the tree's references keep it.
        QSharedPointer<Master> busMaster = busMasterOf(node);
        if (!busMaster || node->type() != NodeItem::DeviceNode)
            return;
        const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
        if (!data)
            return;
        data->setPageIndex(index);

        auto *page = qobject_cast<DevicePage *>(ui->DevicePages->currentWidget());
        if (!page)
            return;
        qDebug() << "device data loading " << page->level();
        busMaster->setOperationLevel(page->level());
        syncDialog->setMaster(busMaster);
        busMaster.clear();

        const QPersistentModelIndex selected = ui->treeView->currentIndex();
        if (allowLoading && ui->AutoLoading->isChecked())
            syncDialog->load(data, DALI_Instruction::ShortAddress, -1);
        // While the load ran, the node may have been removed or another one chosen.
        if (!selected.isValid() || ui->treeView->currentIndex() != selected)
            return;
        page->setNode(TreeModel::nodeOf(selected));
        page->updatePage();
    } catch (const std::exception &e) {
        qWarning() << "Src\\mainwindow"
                   << ":" << __LINE__ << e.what();
    }
}
