// The bus state in the status strip and on the bus node, the port binding, tree navigation
// between the work pages, identify blinking, the device-list filter and quick dimming.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "data/devicedata.h"
#include "dialogs/quickdimming.h"
#include "master/master.h"
#include "pages/basicdevicepage.h"
#include "views/nodeitem.h"
#include "views/sortfiltermodel.h"
#include "views/tableview.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QDebug>
#include <QPersistentModelIndex>
#include <QRegExp>

#include <exception>

namespace {

// Pages of the work-page stack.
const int DeviceListPageIndex = 0;
// These indices are compared with PageStacked's current index and set on it, so each must match
// the position of its page in that stack.
const int DevicePageIndex = 1;
const int ConsolePageIndex = 2;
const int BankEditPageIndex = 3;

// Status strip colours.
const char ConnectedColour[] = "#3fc1c9";
// The disconnected state and the bus-short state both paint the strip with this colour.
const char AlertColour[] = "#ff9a00";
const char ConnectedPicture[] = ":/icon/Quenby.png";
const char FirmwareVersionKey[] = "firmwareVersion";
const char NoFirmwareVersion[] = "-";

// Bit 0 of the bus node's state: the interface is connected.
const int ConnectedStateBit = 0x01;
// IntervalTime holds seconds and the table's blink takes milliseconds, so 3 becomes 3000.
const int MillisecondsPerSecond = 1000;

// The key under which the basic device page is kept in devicePages.
const int BasicPageKey = 1002;
// The "group addressing" entry of the device page's addressing selector.
const int GroupAddressingEntry = 1;

} // namespace

// The bus node is the first row under the tree model's root. Without a TreeModel the index is
// invalid, and its NodeStateRole then reads as 0, which every caller treats as disconnected.
QModelIndex MainWindow::busNodeIndex() const
{
    TreeModel *model = qobject_cast<TreeModel *>(ui->treeView->model());
    if (!model)
        return {};
    return model->index(0, 0, model->rootIndex());
}

// May be null; callers check it before use.
NodeItem *MainWindow::currentNode() const
{
    return TreeModel::nodeOf(ui->treeView->currentIndex());
}

// port must not be null, because it is dereferenced below. The old port is disconnected first so
// its notifications stop reaching this window. The queued connection makes every later state
// arrive through this window's event loop. The direct call at the end draws the new port's current
// state at once instead of waiting for its next notification.
void MainWindow::bindPort(const QSharedPointer<Port> &port)
{
    if (boundPort)
        disconnect(boundPort.data(), &Port::stateNotify, this, &MainWindow::deviceStateChange);
    boundPort = port;
    connect(boundPort.data(), &Port::stateNotify, this, &MainWindow::deviceStateChange,
            Qt::QueuedConnection);
    deviceStateChange(boundPort->isOpen() ? Port::Connected : Port::Disconnected);
}

void MainWindow::deviceStateChange(Port::DevState state)
{
    try {
        const QModelIndex busIndex = busNodeIndex();
        QAbstractItemModel *model = ui->treeView->model();
        // The state is read once and changed by one bit, so the node's other state bits survive:
        // 0x06 becomes 0x07 on connect and 0x06 again on disconnect.
        const int nodeState = busIndex.data(NodeStateRole).toInt();

        const auto setBarColour = [this](const char *colour) {
            QPalette palette = ui->StatusBar->palette();
            palette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(colour)));
            ui->StatusBar->setPalette(palette);
        };

        // Oper_OK redraws like Connected. BusError only recolours the strip and changes its text,
        // leaving the icon, the bus node's bit and the search box as they were. Other states
        // change nothing.
        switch (state) {
        case Port::Connected:
        case Port::Oper_OK: {
            setBarColour(ConnectedColour);
            ui->ConnectStateIcon->setChecked(true);
            ui->StatusText->setText(tr("设备已连接"));
            ui->DevicePng->setPixmap(QPixmap(QLatin1String(ConnectedPicture)));
            // With no port bound, the version reads as an empty text.
            const QVariant version = boundPort
                    ? boundPort->deviceInfo(QLatin1String(FirmwareVersionKey))
                    : QVariant();
            ui->DeviceFirmwareVersion->setText(version.toString());
            if (busIndex.isValid())
                model->setData(busIndex, nodeState | ConnectedStateBit, NodeStateRole);
            // A search would readdress the unit that blinks: it waits for the blink to end.
            ui->DeviceSearchGroupBox->setEnabled(!ui->StartPosiniton_btn->isChecked());
            ui->treeView->expand(busIndex);
            break;
        }
        case Port::Disconnected:
            setBarColour(AlertColour);
            ui->ConnectStateIcon->setChecked(false);
            ui->StatusText->setText(tr("设备已断开"));
            ui->DevicePng->setPixmap(QPixmap());
            ui->DeviceFirmwareVersion->setText(QLatin1String(NoFirmwareVersion));
            if (busIndex.isValid())
                model->setData(busIndex, nodeState & ~ConnectedStateBit, NodeStateRole);
            // The search box stays disabled until the next connected state enables it again.
            ui->DeviceSearchGroupBox->setEnabled(false);
            ui->treeView->collapse(busIndex);
            break;
        case Port::BusError:
            setBarColour(AlertColour);
            ui->StatusText->setText(tr("DALI-BUS短路"));
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        qWarning() << "Src\\mainwindow"
                   << ":" << __LINE__ << e.what();
    }
}

void MainWindow::nodeChange(const QModelIndex &current, const QModelIndex &previous)
{
    if (!current.isValid())
        return;
    try {
        // Unchecking the blink button runs its toggled handler, which ends a blink and gives back
        // the widgets it disabled before the new node is drawn.
        ui->StartPosiniton_btn->setChecked(false);

        NodeItem *node = TreeModel::nodeOf(current);
        if (!node)
            return;
        NodeItem *busNode = node->ancestorOfType(NodeItem::BusNode);
        const QSharedPointer<Master> busMaster
                = busNode ? busNode->objectAs<Master>().toStrongRef() : QSharedPointer<Master>();
        // A node outside a bus, or one whose master is gone, is not accepted, and the selection
        // goes back to previous.
        if (!busMaster) {
            ui->treeView->setCurrentIndex(previous);
            return;
        }

        const QSharedPointer<Port> port = busMaster->port().toStrongRef();
        // Selecting a node on another bus binds that bus's port, so the status strip follows the
        // selected bus.
        if (port && port != boundPort)
            bindPort(port);

        showNodeOnPage(node, true);
    } catch (const std::exception &e) {
        qWarning() << "Src\\mainwindow"
                   << ":" << __LINE__ << e.what();
    }
}

void MainWindow::redrawShownToolPage()
{
    // The console shows no node; every other work page shows the one selected now, which
    // may have been chosen while another page was shown.
    NodeItem *node = currentNode();
    if (!node || ui->PageStacked->currentIndex() == ConsolePageIndex)
        return;
    try {
        // A unit chosen meanwhile is read as its selection would have read it; the unit the
        // page was drawn for is not read again.
        showNodeOnPage(node, ui->treeView->currentIndex() != drawnNode);
    } catch (const std::exception &e) {
        qWarning() << "Src\\mainwindow"
                   << ":" << __LINE__ << e.what();
    }
}

void MainWindow::showNodeOnPage(NodeItem *node, bool allowLoading)
{
    // Hidden for every node; only the device case shows it again.
    ui->LightDimmingSettingFrame->hide();

    const int type = node->type();
    // On the bank edit page the page itself stays. Only the device selectors change: they are
    // enabled for any node other than a single device.
    if (ui->PageStacked->currentIndex() == BankEditPageIndex) {
        const bool otherThanDevice = type != NodeItem::DeviceNode;
        ui->BankDeviceSelect->setEnabled(otherThanDevice);
        ui->BankDeviceAddress->setEnabled(otherThanDevice);
        return;
    }

    if (type == NodeItem::BusNode || type == NodeItem::ControlGearFolder
        || type == NodeItem::ControlDeviceFolder) {
        ui->PageStacked->setCurrentIndex(DeviceListPageIndex);
        // drawnNode is recorded before drawing, so redrawShownToolPage can tell the node this page
        // was drawn for from one chosen later.
        drawnNode = ui->treeView->currentIndex();
        ui->DeviceTable->showNode(node);
        const bool bus = type == NodeItem::BusNode;
        // The device info and the search box belong to the bus node only, not to the two folders.
        ui->DeviceInfo->setVisible(bus);
        ui->DeviceSearchGroupBox->setVisible(bus);
        return;
    }

    // Nodes outside the control gear folder, such as control devices, leave the page as it was.
    if (!node->ancestorOfType(NodeItem::ControlGearFolder))
        return;

    // May be null when the device's object is gone, and the basic page's addressing is then left
    // unchanged.
    const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
    updateAddressingFrame(node);
    qDebug() << "Src\\mainwindow"
             << ":" << __LINE__ << "node switch to " << type;

    switch (type) {
    case NodeItem::GroupNode:
    case NodeItem::DevicesFolder:
    case NodeItem::GroupsFolder:
        ui->ParamUpdate->setEnabled(false);
        ui->SingleParamUpdate->setEnabled(false);
        ui->PageStacked->setCurrentIndex(DevicePageIndex);
        drawnNode = ui->treeView->currentIndex();
        showGroupNode(node);
        if (type == NodeItem::GroupsFolder)
            ui->AddressingMethodSelect->setCurrentIndex(GroupAddressingEntry);
        setDeviceInfoEnabled(false);
        break;
    case NodeItem::DeviceNode: {
        ui->SingleParamUpdate->setEnabled(true);
        ui->ParamUpdate->setEnabled(true);
        ui->LightDimmingSettingFrame->show();
        ui->PageStacked->setCurrentIndex(DevicePageIndex);
        if (data) {
            if (auto *basic = qobject_cast<BasicDevicePage *>(devicePages.value(BasicPageKey)))
                basic->setAddressing(DALI_Instruction::ShortAddress, data->address());
        }
        // A persistent index stays valid while showDeviceNode changes the model, so the comparison
        // below still refers to the same node.
        const QPersistentModelIndex selected = ui->treeView->currentIndex();
        drawnNode = selected;
        showDeviceNode(node, allowLoading);
        // Drawing the unit can move the selection (a load that takes it out of the group it
        // was chosen under): the page has been drawn for the new node meanwhile.
        if (ui->treeView->currentIndex() != selected)
            return;
        setDeviceInfoEnabled(true);
        break;
    }
    default:
        break;
    }
}

// Blinking needs a table row to blink, so the button is enabled only with a valid index.
void MainWindow::tableViewIndexChanged(const QModelIndex &index)
{
    ui->StartPosiniton_btn->setEnabled(index.isValid());
}

void MainWindow::on_StartPosiniton_btn_toggled(bool checked)
{
    // While a device blinks, nothing may change the bus or the table under it.
    for (QWidget *widget :
         {static_cast<QWidget *>(ui->IntervalTime), static_cast<QWidget *>(ui->FilterItemSelect),
          static_cast<QWidget *>(ui->FilterKey), static_cast<QWidget *>(ui->DeviceSearchGroupBox),
          static_cast<QWidget *>(ui->ProjectImportButton),
          static_cast<QWidget *>(ui->ProjectSaveButton), static_cast<QWidget *>(ui->treeView),
          static_cast<QWidget *>(ui->ToolBar_debug), static_cast<QWidget *>(ui->ToolBar_device)}) {
        widget->setEnabled(!checked);
    }
    // The search needs the interface as well: it follows the last link state reported.
    if (!checked)
        ui->DeviceSearchGroupBox->setEnabled(busNodeIndex().data(NodeStateRole).toInt()
                                             & ConnectedStateBit);
    if (checked) {
        ui->DeviceTable->startFlicker(ui->IntervalTime->value() * MillisecondsPerSecond);
        ui->StartPosiniton_btn->setText(tr("停止"));
    } else {
        ui->DeviceTable->stopFlicker();
        ui->StartPosiniton_btn->setText(tr("开始"));
    }
}

// The selector's entries start at table column 1: entry 0 filters column 1, and column 0 is never
// filtered from here.
void MainWindow::on_FilterItemSelect_currentIndexChanged(int index)
{
    ui->DeviceTable->filterModel()->setFilterKeyColumn(index + 1);
}

// A case-sensitive regular expression; an empty text matches every row.
void MainWindow::on_FilterKey_textChanged(const QString &arg1)
{
    ui->DeviceTable->filterModel()->setFilterRegExp(
            QRegExp(arg1, Qt::CaseSensitive, QRegExp::RegExp));
}

// One dialog is reused, and an open one is brought to the front rather than reopened. It gets a
// weak reference, so it does not keep the port alive, and the reference is null while no port is
// bound.
void MainWindow::on_QuickDimming_clicked()
{
    if (quickDimmingDialog->isVisible())
        quickDimmingDialog->activateWindow();
    else
        quickDimmingDialog->open(boundPort.toWeakRef());
}
