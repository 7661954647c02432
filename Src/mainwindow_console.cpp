// The command console: composing a 16-bit or 24-bit frame and sending it on the bus.

#include "mainwindow.h"
#include "ui_mainwindow.h"

// With an empty body, a call leaves the console's widgets as they were.
void MainWindow::refreshInstruction102() { }

// The on_<object>_<signal> name is the pattern QMetaObject::connectSlotsByName matches to the
// form's widgets. This slot and the ones below take the new value without reading it.
void MainWindow::on_AddressingSelect_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_AddressInput_valueChanged(int arg1)
{
    Q_UNUSED(arg1)
}

void MainWindow::on_InstructionTabView_currentChanged(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_Instructions102Select_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_InstructionParam_valueChanged(int arg1)
{
    Q_UNUSED(arg1)
}

void MainWindow::on_LightSlider_2_valueChanged(int value)
{
    Q_UNUSED(value)
}

void MainWindow::on_ControlGearSelect_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_InputDeviceSelect_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_Instructions103Select_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_InstanceAddressingSelect_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_InstanceNumber_currentIndexChanged(int index)
{
    Q_UNUSED(index)
}

// None of the three DTR toggles is recorded, so checking one changes no frame composed here.
void MainWindow::on_DTR0Checked_toggled(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_DTR1Checked_toggled(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_DTR2Checked_toggled(bool checked)
{
    Q_UNUSED(checked)
}

// Nothing is sent: no frame is built and no port is called.
void MainWindow::on_SendInstructionButton_clicked() { }
