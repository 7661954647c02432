// The device page: showing a device, group or folder, and reading and writing its parameters.

#include "mainwindow.h"
#include "ui_mainwindow.h"

void MainWindow::showDeviceNode(NodeItem *node)
{
    Q_UNUSED(node)
}

// Returns true for any node, null included, without touching the page.
bool MainWindow::showGroupNode(NodeItem *node)
{
    Q_UNUSED(node)
    return true;
}

// The current address is not used to pick an entry.
void MainWindow::fillShortAddressList(int currentAddress)
{
    Q_UNUSED(currentAddress)
}

void MainWindow::updateAddressingFrame(NodeItem *node)
{
    Q_UNUSED(node)
}

void MainWindow::setDeviceInfoEnabled(bool on)
{
    Q_UNUSED(on)
}

void MainWindow::setColourTempControlsEnabled(bool on)
{
    Q_UNUSED(on)
}

// Neither out-parameter is written, so a caller keeps whatever it stored in way and address before
// the call.
void MainWindow::currentTarget(int *way, int *address)
{
    Q_UNUSED(way)
    Q_UNUSED(address)
}

void MainWindow::deviceParameFinish() { }

// The key and the value are neither stored nor shown.
void MainWindow::devicePageParamChanged(const QString &key, const QVariant &value)
{
    Q_UNUSED(key)
    Q_UNUSED(value)
}

void MainWindow::on_ParamUpdate_clicked() { }

void MainWindow::on_SingleParamUpdate_clicked() { }

void MainWindow::on_ParamWrite_clicked() { }

void MainWindow::on_SingleParamWrite_clicked() { }

void MainWindow::DevicePages_currentChanged(int index)
{
    Q_UNUSED(index)
}
