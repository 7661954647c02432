// Direct dimming of the selected device, group or bus from the device page.
//
// A slider only shows its value while it moves; the bus hears of it when the user lets go
// of the slider or finishes typing a value.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "dialogs/typedentry.h"
#include "views/nodeitem.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QList>

namespace {

const int FrameBits = 16;
const int UnusedTransferArgument = 0;
const int ByteMask = 0xFF;
const int HighByteShift = 8;
const quint32 SixteenBits = 0xFFFF;
const int ColourControlDeviceType = 8;

// What a parameter set without these values stands for.
const int DefaultMinLevel = 0;
const int DefaultMaxLevel = 254;
const int DefaultCoolestMirek = 83;
const int DefaultWarmestMirek = 1000;
const int LevelDigits = 3;

struct Command
{
    const char *name;
    int param;
};

QSharedPointer<DeviceData> selectedParams(const TreeView *tree)
{
    NodeItem *node = TreeModel::nodeOf(tree->currentIndex());
    return node ? node->objectAs<DeviceData>().toStrongRef() : QSharedPointer<DeviceData>();
}

int selectedValue(const TreeView *tree, const char *key, int defaultValue)
{
    const QSharedPointer<DeviceData> params = selectedParams(tree);
    return params ? params->value(QLatin1String(key), defaultValue).toInt() : defaultValue;
}

// Only a unit of device type 8 takes a colour; the colour slider of any other is hidden and
// holds a value that is not its own.
bool selectedTakesColour(const TreeView *tree)
{
    NodeItem *node = TreeModel::nodeOf(tree->currentIndex());
    const QSharedPointer<DeviceData> params = selectedParams(tree);
    return node && node->type() == NodeItem::DeviceNode && params
            && params->intList(QLatin1String(ParamKey::DeviceTypes))
                       .contains(ColourControlDeviceType);
}

// The colour temperature as a temporary colour, ready for ACTIVATE or the next DAPC.
QList<Command> temporaryColour(int mirek)
{
    return {{"DTR0 (data)", mirek & ByteMask},
            {"DTR1 (data)", (mirek >> HighByteShift) & ByteMask},
            {"ENABLE DEVICE TYPE (data)", ColourControlDeviceType},
            {"SET TEMPORARY COLOUR TEMPERATURE TC", 0}};
}

// Sends the commands in order to the target; a transport failure drops the rest, and the
// page stays as it is.
void send(const QSharedPointer<Port> &port, int way, int address, const QList<Command> &commands)
{
    if (!port)
        return;
    try {
        // Held for the whole sequence: a DTR or ENABLE DEVICE TYPE must reach the units
        // right before the command that reads it, whatever other thread uses the bus.
        Port::TransactionLock lock = port->lockTransactions();
        for (const Command &command : commands) {
            const int forward = DALI_Instruction::encode102(QLatin1String(command.name), way,
                                                            address, command.param);
            if (forward < 0)
                return;
            port->transfer(DALI_Instruction::makeFrame(FrameBits, 0, forward, 0, 0, 0), nullptr,
                           UnusedTransferArgument);
        }
    } catch (Port::DevState) { }
}

} // namespace

unsigned MainWindow::getDeviceDimmingMode(const QModelIndex &index)
{
    NodeItem *node = TreeModel::nodeOf(index);
    const QSharedPointer<DeviceData> params
            = node ? node->objectAs<DeviceData>().toStrongRef() : QSharedPointer<DeviceData>();
    return params ? params->value(QLatin1String(ParamKey::DimmingCurve), 0).toUInt() : 0;
}

void MainWindow::on_LightSlider_valueChanged(int value)
{
    const int minimum = selectedValue(ui->treeView, ParamKey::MinLevel, DefaultMinLevel);
    const int maximum = selectedValue(ui->treeView, ParamKey::MaxLevel, DefaultMaxLevel);
    if (value < minimum) {
        ui->LightSlider->setValue(minimum);
        value = minimum;
    } else if (value > maximum) {
        ui->LightSlider->setValue(maximum);
        value = maximum;
    }
    const int curve = int(getDeviceDimmingMode(ui->treeView->currentIndex()));
    levelEntry->write([this, value, curve]() {
        ui->LightValue->setValue(DALI_Instruction::arcToPercent(value, curve));
        ui->LightValue->setSuffix(
                QStringLiteral("% [%1]").arg(value, LevelDigits, 10, QLatin1Char('0')));
    });
}

void MainWindow::on_LightSlider_sliderReleased()
{
    const int level = ui->LightSlider->value() & ByteMask;
    QList<Command> commands;
    if (ui->LightAndTcAuto->isChecked() && !colourUnknown && selectedTakesColour(ui->treeView))
        commands = temporaryColour(ui->ColorTempSlider->value());
    commands.append({"DAPC", level});
    int way = DALI_Instruction::ShortAddress;
    int address = 0;
    if (!currentTarget(&way, &address))
        return; // nothing on the bus is selected: short address 0 is not a stand-in for it
    send(boundPort, way, address, commands);
}

void MainWindow::on_LightValue_editingFinished()
{
    // The keyboard only passed through the box, or the value was sent on Return already.
    if (!levelEntry->takeTyped())
        return;
    const int curve = int(getDeviceDimmingMode(ui->treeView->currentIndex()));
    const int level = DALI_Instruction::percentToArc(ui->LightValue->value(), curve);
    levelEntry->write([this, level]() {
        ui->LightValue->setSuffix(QStringLiteral("% [%1]").arg(level));
    });
    ui->LightSlider->setValue(level);
    on_LightSlider_sliderReleased();
}

void MainWindow::on_ColorTempSlider_valueChanged(int value)
{
    // Moved by the user's mouse or keys, not by a range that follows the unit's limits.
    if (ui->ColorTempSlider->isSliderDown() || ui->ColorTempSlider->hasFocus())
        colourUnknown = false;
    const int coolest = selectedValue(ui->treeView, ParamKey::ColourTcCoolest, DefaultCoolestMirek);
    const int warmest = selectedValue(ui->treeView, ParamKey::ColourTcWarmest, DefaultWarmestMirek);
    if (value > warmest) {
        ui->ColorTempSlider->setValue(warmest);
        value = warmest;
    } else if (value < coolest) {
        ui->ColorTempSlider->setValue(coolest);
        value = coolest;
    }
    colourEntry->write([this, value]() {
        ui->ColorTempValue->setValue(
                int(quint32(DALI_Instruction::mirekToKelvin(value)) & SixteenBits));
        ui->ColorTempValue->setSuffix(QStringLiteral("K[%1]").arg(value));
    });
}

void MainWindow::on_ColorTempSlider_sliderReleased()
{
    colourUnknown = false;
    QList<Command> commands = temporaryColour(ui->ColorTempSlider->value());
    if (ui->LightAndTcAuto->isChecked()) {
        commands.append({"DAPC", ui->LightSlider->value() & ByteMask});
    } else {
        commands.append({"ENABLE DEVICE TYPE (data)", ColourControlDeviceType});
        commands.append({"ACTIVATE", 0});
    }
    int way = DALI_Instruction::ShortAddress;
    int address = 0;
    if (!currentTarget(&way, &address))
        return; // nothing on the bus is selected: short address 0 is not a stand-in for it
    send(boundPort, way, address, commands);
}

void MainWindow::on_ColorTempValue_editingFinished()
{
    if (!colourEntry->takeTyped())
        return;
    const int mirek = int(quint32(DALI_Instruction::kelvinToMirek(ui->ColorTempValue->value()))
                          & SixteenBits);
    ui->ColorTempSlider->setValue(mirek);
    // The slider keeps within the unit's limits, and a value it already held moves nothing:
    // the box shows the colour temperature that goes on the bus, not the one typed.
    on_ColorTempSlider_valueChanged(ui->ColorTempSlider->value());
    on_ColorTempSlider_sliderReleased();
}

void MainWindow::on_LightAndTcAuto_toggled(bool checked)
{
    ui->LightAndTcAuto->setText(checked ? tr("自动模式") : tr("激活模式"));
}

void MainWindow::sendDimmingCommand(const char *name)
{
    int way = DALI_Instruction::ShortAddress;
    int address = 0;
    if (!currentTarget(&way, &address))
        return; // nothing on the bus is selected: short address 0 is not a stand-in for it
    send(boundPort, way, address, {{name, 0}});
}

void MainWindow::on_MaxLightLevel_clicked()
{
    sendDimmingCommand("RECALL MAX LEVEL");
}

void MainWindow::on_MinLightLevel_clicked()
{
    sendDimmingCommand("RECALL MIN LEVEL");
}

void MainWindow::on_DimmingUP_clicked()
{
    sendDimmingCommand("UP");
}

void MainWindow::on_DimmingDown_clicked()
{
    sendDimmingCommand("DOWN");
}

void MainWindow::on_OFF_clicked()
{
    sendDimmingCommand("OFF");
}
