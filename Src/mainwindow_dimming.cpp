// Direct dimming of the selected device, group or bus from the device page.

#include "mainwindow.h"
#include "ui_mainwindow.h"

// Gives 0 as the dimming mode for every index, valid or not.
unsigned MainWindow::getDeviceDimmingMode(const QModelIndex &index)
{
    Q_UNUSED(index)
    return 0;
}

// Like the slider release, the typed values and the level buttons below, this slot sends no frame.
void MainWindow::on_LightSlider_valueChanged(int value)
{
    Q_UNUSED(value)
}

void MainWindow::on_LightSlider_sliderReleased() { }

void MainWindow::on_LightValue_editingFinished() { }

void MainWindow::on_ColorTempSlider_valueChanged(int value)
{
    Q_UNUSED(value)
}

void MainWindow::on_ColorTempSlider_sliderReleased() { }

void MainWindow::on_ColorTempValue_editingFinished() { }

// The checked state is ignored.
void MainWindow::on_LightAndTcAuto_toggled(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_MaxLightLevel_clicked() { }

void MainWindow::on_MinLightLevel_clicked() { }

void MainWindow::on_DimmingUP_clicked() { }

void MainWindow::on_DimmingDown_clicked() { }

void MainWindow::on_OFF_clicked() { }
