// The window's own frame and title bar, the two tool pages, help and about.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs/about.h"
#include "dialogs/framelessframe.h"
#include "dialogs/quickdimming.h"
#include "mainwindowhittest.h"
#include "softwaresettings.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"
#include "windowfit.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

// Tool pages and work pages.
const int DeviceToolsPage = 0;
const int DebugToolsPage = 1;
const int DeviceListPageIndex = 0;
const int DevicePageIndex = 1;
const int ConsolePageIndex = 2;
const int BankEditPageIndex = 3;

// Room around the window's content while it is maximised.
const int MaximisedMargin = 7;

const char ChineseManual[] = "./doc/Lumora_ch.pdf";
const char EnglishManual[] = "./doc/Lumora_en.pdf";

} // namespace

void MainWindow::setupFrame()
{
#ifdef Q_OS_WIN
    // The platform's resizable frame style stays; nativeEvent answers its messages.
#else
    setWindowFlag(Qt::FramelessWindowHint, true);
    // The platform maximises and restores on a double-click of its own caption; here the
    // frame does it for the caption part of the title bar.
    FramelessFrame::install(this, &MainWindowHitTest::rule)->setCaptionDoubleClickMaximises(true);
#endif
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
#ifdef Q_OS_WIN
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_SIZE) {
        centralWidget()->layout()->setContentsMargins(
                QMargins() + (msg->wParam == SIZE_MAXIMIZED ? MaximisedMargin : 0));
    } else if (FramelessFrame::handleWindowsMessage(message, result, &MainWindowHitTest::rule)) {
        return true;
    }
#endif
    return QMainWindow::nativeEvent(eventType, message, result);
}

void MainWindow::changeEvent(QEvent *event)
{
#ifndef Q_OS_WIN
    if (event->type() == QEvent::WindowStateChange) {
        centralWidget()->layout()->setContentsMargins(QMargins()
                                                      + (isMaximized() ? MaximisedMargin : 0));
    }
#endif
    QMainWindow::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Before the window is mapped: a screen smaller than the form would otherwise hide the
    // window buttons and the status strip beyond its edges.
    if (!fittedToScreen && !event->spontaneous()) {
        fittedToScreen = true;
        if (const QScreen *shownOn = screen()) {
            const QRect fitted =
                    WindowFit::fitInto(geometry(), shownOn->availableGeometry(), minimumSize());
            if (fitted != geometry())
                setGeometry(fitted);
        }
    }
    QMainWindow::showEvent(event);
}

void MainWindow::on_CloseButton_clicked()
{
    quickDimmingDialog->close();
    close();
}

void MainWindow::on_MaxButton_clicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::on_MinButton_clicked()
{
    showMinimized();
}

void MainWindow::on_ToolBar_device_clicked()
{
    if (!ui->ToolBar_device->isChecked())
        ui->ToolBar_device->setChecked(true);
    ui->ToolPage->show();
    ui->ToolPage->setCurrentIndex(DeviceToolsPage);
    ui->DeviceTreeFrame->show();

    const QModelIndex current = ui->treeView->currentIndex();
    NodeItem *node = TreeModel::nodeOf(current);
    if (!current.isValid() || !node)
        return;
    if (node->type() == NodeItem::BusNode) {
        ui->PageStacked->setCurrentIndex(DeviceListPageIndex);
    } else {
        ui->PageStacked->setCurrentIndex(DevicePageIndex);
        ui->ParamUpdate->setEnabled(node->type() == NodeItem::DeviceNode);
    }
}

void MainWindow::on_ToolBar_debug_clicked()
{
    if (!ui->ToolBar_debug->isChecked())
        ui->ToolBar_debug->setChecked(true);
    ui->ToolPage->show();
    ui->ToolPage->setCurrentIndex(DebugToolsPage);
    if (ui->BankToolButton->isChecked()) {
        ui->DeviceTreeFrame->show();
        ui->PageStacked->setCurrentIndex(BankEditPageIndex);
    } else {
        ui->DeviceTreeFrame->hide();
        ui->PageStacked->setCurrentIndex(ConsolePageIndex);
    }
}

void MainWindow::on_ToolBar_help_clicked()
{
    QAction *chinese = languageActions.key(SoftwareSettings::Chinese, nullptr);
    const QLatin1String manual(chinese && chinese->isChecked() ? ChineseManual : EnglishManual);
    // Only the program's own manual, and only when it is there.
    const QFileInfo file(QDir::current().absoluteFilePath(manual));
    if (!file.isFile())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void MainWindow::on_ToolBar_about_clicked()
{
    About about(this);
    about.show();
    about.exec();
}
