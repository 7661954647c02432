// OEM identity of a unit and the memory-bank editor.

#include "mainwindow.h"
#include "ui_mainwindow.h"

// The edited text is not read. Q_UNUSED only keeps the compiler from warning about the unread
// parameter.
void MainWindow::on_OEM_GTIN_textEdited(const QString &arg1)
{
    Q_UNUSED(arg1)
}

void MainWindow::on_OEM_GTIN_editingFinished() { }

void MainWindow::on_OEM_IdentifyNumber_editingFinished() { }

void MainWindow::on_OEMGTIN_Read_clicked() { }

void MainWindow::on_OENSN_Read_clicked() { }

void MainWindow::on_OEMGTIN_Write_clicked() { }

void MainWindow::on_OENSN_Write_clicked() { }

// The toggle state is not read, so checking and unchecking the bank tool button behave alike.
void MainWindow::on_BankToolButton_toggled(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_BankRead_clicked() { }
