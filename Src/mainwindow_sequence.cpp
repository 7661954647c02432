// Command sequences: editing the sequence table, running it step by step or in loops, and its
// files.

#include "mainwindow.h"
#include "ui_mainwindow.h"

// Neither the new nor the old table index is read, so moving the selection changes nothing.
void MainWindow::instructionTableIndexChanged(const QModelIndex &current,
                                              const QModelIndex &previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
}

// A timeout arriving here runs no step of the sequence.
void MainWindow::instructionSeqTimeout() { }

void MainWindow::on_AddInstruction_clicked() { }

void MainWindow::on_EditInstruction_clicked() { }

void MainWindow::on_UpMoveInstruction_clicked() { }

void MainWindow::on_DownMoveInstruction_clicked() { }

void MainWindow::on_RemoveInstruction_clicked() { }

void MainWindow::on_ClearInstructions_clicked() { }

void MainWindow::on_StepExecute_clicked() { }

// Toggling loop execution on or off starts or stops nothing.
void MainWindow::on_LoopExecute_toggled(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_InstructionSEQ_Save_clicked() { }

// The chosen save action is not examined, so every entry behaves alike.
void MainWindow::instructionSaveMenuTrigger(QAction *action)
{
    Q_UNUSED(action)
}

void MainWindow::on_InstructionSEQ_Load_clicked() { }
