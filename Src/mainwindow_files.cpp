// Project files and device files.

#include "mainwindow.h"
#include "ui_mainwindow.h"

// The triggered action is not examined, so every menu entry reaching this slot behaves alike.
void MainWindow::menu_Trigger(QAction *action)
{
    Q_UNUSED(action)
}

void MainWindow::on_ProjectSaveButton_clicked() { }

void MainWindow::projectSaveMenuTrigger(QAction *action)
{
    Q_UNUSED(action)
}

void MainWindow::on_ProjectImportButton_clicked() { }
