// Project files and device files, and taking a device out of a group or off the bus.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "fileprompt.h"

#include "data/devicedata.h"
#include "data/devicefileloader.h"
#include "data/fileloader.h"
#include "data/paramvalue.h"
#include "data/projectfileloader.h"
#include "dialogs/messagedialog.h"
#include "dialogs/paramnames.h"
#include "master/deviceoperinterface.h"
#include "master/master.h"
#include "views/groupmask.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QStringList>

#include <algorithm>

namespace {

const QChar ProjectNameEnd(QLatin1Char('.'));

void report(MainWindow *window, bool success, const QString &title, const QString &successText,
            const QString &failureText)
{
    MessageDialog box(window);
    box.showMessage(QDialogButtonBox::Ok, success ? MessageDialog::Success : MessageDialog::Failure,
                    title, success ? successText : failureText);
}

void reportFailure(MainWindow *window, const QString &title, const QString &text)
{
    MessageDialog box(window);
    box.showMessage(QDialogButtonBox::Ok, MessageDialog::Failure, title, text);
}

// Short addresses as the tree names their units: "A0, A2".
QString addressList(QList<int> addresses)
{
    std::sort(addresses.begin(), addresses.end());
    QStringList names;
    for (int address : qAsConst(addresses))
        names.append(QStringLiteral("A%1").arg(address));
    return names.join(QLatin1String(", "));
}

// What a file brought of colours the unit cannot show, and left as the unit has them.
QString leftOutColoursNote(const QStringList &keys)
{
    return MainWindow::tr("此设备不支持以下颜色的颜色类型，未应用，设备保留原有颜色：%1")
            .arg(ParamName::colours(keys));
}

// The project's name for the title bar: the file name up to its first full stop.
QString projectNameOf(const QString &path)
{
    return QFileInfo(path).fileName().section(ProjectNameEnd, 0, 0);
}

} // namespace

void MainWindow::menu_Trigger(QAction *action)
{
    if (!action)
        return;
    NodeItem *node = currentNode();
    // Only a device node offers the menu; any other node has no device to act on.
    const QSharedPointer<DeviceData> data = node && node->type() == NodeItem::DeviceNode
            ? node->objectAs<DeviceData>().toStrongRef()
            : QSharedPointer<DeviceData>();

    switch (action->data().toInt()) {
    case TreeView::LoadDeviceFileAction: {
        const QString path = FilePrompt::openFileName(this, tr("加载"), QString(),
                                                      QLatin1String(DeviceFileLoader::Filter));
        if (path.isEmpty())
            return;
        const auto loader = qSharedPointerDynamicCast<DeviceFileLoader>(
                FileLoader::getLoader(FileLoader::DeviceFile));
        if (!loader || loader->load(FileLoader::DeviceFile, path) != FileLoader::Loaded) {
            reportFailure(this, tr("设备加载"), tr("设备文件加载出错，请选择正确文件后重试!"));
            return;
        }
        QStringList leftOut;
        if (!data || !loader->loadToDevice(data, &leftOut)) {
            reportFailure(this, tr("设备加载"), tr("无法将配置应用到此类型的设备！"));
            return;
        }
        // The file's values are what the user wants to write next: a load from the bus now
        // would replace them before they could be.
        showDeviceNode(node, false);
        QStringList notes;
        if (!leftOut.isEmpty())
            notes.append(leftOutColoursNote(leftOut));
        if (!loader->refusedKeys().isEmpty()) {
            notes.append(tr("以下参数超出范围或类型不符，未被采用：%1")
                                 .arg(loader->refusedKeys().join(QStringLiteral(", "))));
        }
        if (notes.isEmpty()) {
            report(this, true, tr("设备加载"), tr("设备数据加载成功!"), QString());
            return;
        }
        notes.prepend(tr("设备数据加载成功!"));
        reportFailure(this, tr("设备加载"), notes.join(QLatin1Char('\n')));
        return;
    }
    case TreeView::SaveDeviceFileAction: {
        const QString path = FilePrompt::saveFileName(this, tr("保存"), QString(),
                                                      QLatin1String(DeviceFileLoader::Filter),
                                                      QLatin1String(DeviceFileLoader::Extension));
        const auto loader = qSharedPointerDynamicCast<DeviceFileLoader>(
                FileLoader::getLoader(FileLoader::DeviceFile));
        const bool saved = !path.isEmpty() && data && loader && loader->saveFromDevice(data)
                && loader->save(path) == FileLoader::Saved;
        report(this, saved, tr("设备保存"), tr("设备数据保存成功!"),
               tr("设备数据保存出错，请重试!"));
        return;
    }
    case TreeView::DeleteDeviceAction:
        removeDeviceNode();
        return;
    default:
        return;
    }
}

void MainWindow::removeDeviceNode()
{
    NodeItem *node = currentNode();
    if (!node || node->type() != NodeItem::DeviceNode || !node->parentNode())
        return;
    const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
    const QSharedPointer<Master> busMaster = busMasterOf(node);
    if (!data || !busMaster)
        return;

    TreeView *tree = ui->treeView;
    TreeModel *model = tree->treeModel();
    const QPersistentModelIndex nodeIndex = tree->currentIndex();
    const NodeItem *parent = node->parentNode();
    // Moves the selection off the node before its row goes, as the tree does itself.
    const auto removeRow = [tree, model, &nodeIndex]() {
        if (!nodeIndex.isValid())
            return;
        if (tree->currentIndex() == nodeIndex)
            tree->setCurrentIndex(tree->neighbourIndex(nodeIndex));
        if (nodeIndex.isValid())
            model->removeRows(nodeIndex.row(), 1, nodeIndex.parent());
    };
    const auto reportBusFailure = [this]() {
        reportFailure(this, tr("删除"), tr("删除错误,请检查电气连接是否正常后重试!"));
    };

    if (parent->type() == NodeItem::DevicesFolder) {
        // The rows go only once the unit has let go of its address: after a failed delete
        // it is still on the bus under it, and its rows still reach it alone.
        if (!busMaster->setShortAddress(data, DeviceOperInterface::NoShortAddress)) {
            reportBusFailure();
            return;
        }
        tree->removeDevice(data.data());
        return;
    }

    if (parent->type() != NodeItem::GroupNode)
        return;
    const int group = parent->tag();
    const QString key = GroupMask::keyOf(group);
    int mask = 0;
    if (key.isEmpty() || !ParamValue::toInt(data->value(key), &mask))
        return;
    // The unit is told first: the tree and the stored groups change only when it took the
    // command, so they never claim what the bus does not hold.
    const QSharedPointer<DeviceOperInterface> operations
            = busMaster->operInterface(DeviceData::Class102).toStrongRef();
    if (!operations || !operations->removeFromGroup(data->address(), group)) {
        reportBusFailure();
        return;
    }
    data->setValue(key, uint(mask & ~GroupMask::bitOf(group)));
    removeRow();
}

void MainWindow::on_ProjectSaveButton_clicked()
{
    if (projectPath.isEmpty()) {
        const QString path = FilePrompt::saveFileName(this, tr("工程保存"), QDir::homePath(),
                                                      QLatin1String(ProjectFileLoader::Filter),
                                                      QLatin1String(ProjectFileLoader::Extension));
        if (path.isEmpty())
            return;
        projectPath = path;
    }
    saveProjectAs(projectPath, tr("工程保存"));
}

void MainWindow::projectSaveMenuTrigger(QAction *action)
{
    const int save = 0;
    if (projectSaveActions.value(action, -1) == save) {
        on_ProjectSaveButton_clicked();
        return;
    }
    // Cancelling "save as" forgets the project's file: the next save asks again.
    projectPath = FilePrompt::saveFileName(this, tr("另存为"), QDir::homePath(),
                                           QLatin1String(ProjectFileLoader::Filter),
                                           QLatin1String(ProjectFileLoader::Extension));
    if (projectPath.isEmpty())
        return;
    saveProjectAs(projectPath, tr("另存为"));
}

void MainWindow::saveProjectAs(const QString &path, const QString &title)
{
    const bool saved = ui->treeView->saveProject(path);
    if (saved)
        ui->ProjectName->setText(projectNameOf(path));
    report(this, saved, title, tr("工程数据保存成功!"), tr("工程数据保存出错，请重试!"));
}

void MainWindow::on_ProjectImportButton_clicked()
{
    const QString folder = projectPath.isEmpty() ? QDir::homePath() : projectPath;
    const QString path = FilePrompt::openFileName(this, tr("工程导入"), folder,
                                                  QLatin1String(ProjectFileLoader::Filter));
    if (path.isEmpty())
        return;

    const bool loaded = ui->treeView->loadProject(path);
    if (loaded) {
        // Only a project that was read becomes the one the next save writes: a failed
        // import must not lead to the file being overwritten with the bus as it is.
        projectPath = path;
        ui->treeView->selectionModel()->setCurrentIndex(
                busNodeIndex(), QItemSelectionModel::Toggle | QItemSelectionModel::Current);
        ui->ProjectName->setText(projectNameOf(path));
    }

    // The user is told what the import left out, and where the bus holds other units than
    // the project names by their short addresses, before anything is written to them.
    QStringList notes;
    const auto loader = qSharedPointerDynamicCast<ProjectFileLoader>(
            FileLoader::getLoader(FileLoader::ProjectFile));
    if (loaded && loader) {
        if (!loader->refusedKeys().isEmpty()) {
            notes.append(tr("以下参数超出范围或类型不符，未被采用：%1")
                                 .arg(loader->refusedKeys().join(QStringLiteral("; "))));
        }
        const QMap<int, QStringList> leftOut = loader->leftOutColours();
        for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
            notes.append(QStringLiteral("A%1: ").arg(it.key()) + leftOutColoursNote(it.value()));
        if (!loader->otherUnits().isEmpty()) {
            notes.append(tr("以下地址上的设备与工程中的不同(GTIN、序列号或设备类型不符)，"
                            "已载入工程中该地址的参数，写入前请核对: %1")
                                 .arg(addressList(loader->otherUnits())));
        }
        if (master && master->hasSearched() && !loader->unitsNotRead().isEmpty()) {
            notes.append(tr("以下工程设备在上次搜索中无应答: %1")
                                 .arg(addressList(loader->unitsNotRead())));
        }
    }
    if (notes.isEmpty()) {
        report(this, loaded, tr("工程导入"), tr("工程数据导入成功!"), tr("工程数据导入失败!"));
        return;
    }
    notes.prepend(tr("工程数据导入成功!"));
    MessageDialog box(this);
    box.showMessage(QDialogButtonBox::Ok, MessageDialog::Failure, tr("工程导入"),
                    notes.join(QLatin1Char('\n')));
}
