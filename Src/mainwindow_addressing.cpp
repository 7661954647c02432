// Short addresses, the device page's command target, factory reset and the bus search.

#include "mainwindow.h"
#include "ui_mainwindow.h"

void MainWindow::on_DeviceShortAddressSelect_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_Save_ShortAddress_clicked() { }

void MainWindow::on_AddressingMethodSelect_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_DeviceAddressSelect_valueChanged(int arg1)
{
    Q_UNUSED(arg1)
}

void MainWindow::on_RestoreFactory_clicked() { }

void MainWindow::on_StartFind_btn_clicked() { }
