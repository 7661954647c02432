#include "quickdimming.h"

#include "ui_quickdimming.h"

#include "typedentry.h"

#include "dali/dali_instruction.h"
#include "port/port.h"

namespace {

constexpr qreal ShadowBlur = 10;
constexpr int FrameBits = 16;
// The third argument of Port::transfer is not read by the port.
constexpr int UnusedTransferArgument = 3;
constexpr int ColourControlDeviceType = 8;
// The dimming curve the level box converts with: logarithmic.
constexpr int LogarithmicCurve = 0;

// Indexes of the addressing selector: the addressing ways.
constexpr int ShortAddressing = DALI_Instruction::ShortAddress;
constexpr int GroupAddressing = DALI_Instruction::GroupAddress;
constexpr int BroadcastAddressing = DALI_Instruction::Broadcast;
constexpr int LastShortAddress = 63;
constexpr int LastGroup = 15;

} // namespace

QuickDimming::QuickDimming(QWidget *parent)
    : BaseDialog(parent, Qt::Window | Qt::FramelessWindowHint)
    , ui(new Ui_QuickDimming)
{
    ui->setupUi(this);
    setWindowTitle(tr("快捷调光"));
    installFrameLook(ui->DialogWidget, ShadowBlur);
    connect(ui->ExitButton, &QPushButton::clicked, this, &QuickDimming::on_CloseButton_clicked);

    m_levelEntry = new TypedEntry(ui->LightValue);
    m_colourEntry = new TypedEntry(ui->ColorTempValue);

    ui->AddressingMethodSelect->setCurrentIndex(BroadcastAddressing);
    // The boxes show what the sliders stand at from the start.
    on_LightSlider_valueChanged(ui->LightSlider->value());
    on_ColorTempSlider_valueChanged(ui->ColorTempSlider->value());
}

QuickDimming::~QuickDimming()
{
    delete ui;
}

void QuickDimming::open(QWeakPointer<Port> port)
{
    m_port = port;
    // While the panel was closed other frames may have changed the units.
    m_lastSent.clear();
    QDialog::open();
}

std::pair<int, int> QuickDimming::currentAddressing() const
{
    const int way = ui->AddressingMethodSelect->currentIndex();
    const int address
            = ui->DeviceAddressSelect->isEnabled() ? ui->DeviceAddressSelect->value() : -1;
    return {way, address};
}

void QuickDimming::send(const QList<Command> &commands, Repeat repeat)
{
    const QSharedPointer<Port> port = m_port.toStrongRef();
    if (!port)
        return;
    const auto [way, address] = currentAddressing();
    SentFrames frames;
    for (const Command &command : commands) {
        const int forward = DALI_Instruction::encode102(command.name, way, address, command.param);
        if (forward < 0)
            return;
        frames.append({forward, command.flags, command.dtr0});
    }
    // Only a slider released twice at one place, with nothing sent between, is left out.
    if (repeat == Repeat::Skip && frames == m_lastSent)
        return;
    // Until the whole sequence is through, what the units hold is not known.
    m_lastSent.clear();
    try {
        // Held for the whole sequence: a DTR or ENABLE DEVICE TYPE must reach the units
        // right before the command that reads it, whatever other thread uses the bus.
        Port::TransactionLock lock = port->lockTransactions();
        for (const auto &[forward, flags, dtr0] : qAsConst(frames)) {
            const Frame request
                    = DALI_Instruction::makeFrame(FrameBits, flags, forward, dtr0, 0, 0);
            port->transfer(request, nullptr, UnusedTransferArgument);
        }
    } catch (Port::DevState) {
        // No adapter, a bus error or a lost reply: the rest of the sequence is dropped and
        // the panel stays usable; the next release sends its level again.
        return;
    }
    m_lastSent = frames;
}

void QuickDimming::sendCommand(const QString &name)
{
    send({{name, 0, 0, 0}});
}

QList<QuickDimming::Command> QuickDimming::colourCommands(int mirek) const
{
    return {{QStringLiteral("DTR0 (data)"), mirek & 0xFF, 0, 0},
            {QStringLiteral("DTR1 (data)"), mirek >> 8, 0, 0},
            {QStringLiteral("ENABLE DEVICE TYPE (data)"), ColourControlDeviceType, 0, 0},
            {QStringLiteral("SET TEMPORARY COLOUR TEMPERATURE TC"), 0, 0, 0}};
}

void QuickDimming::on_CloseButton_clicked()
{
    close();
}

void QuickDimming::on_GotoSceneBtn_clicked()
{
    sendCommand(QStringLiteral("GO TO SCENE %1").arg(ui->SceneSelect->currentIndex()));
}

void QuickDimming::on_SaveToScene_clicked()
{
    QList<Command> commands = colourCommands(ui->ColorTempSlider->value());
    commands.append({QStringLiteral("SET SCENE %1").arg(ui->SceneSelect->currentIndex()), 0,
                     Frame::LoadDtr0 | Frame::SendTwice, ui->LightSlider->value()});
    send(commands);
}

void QuickDimming::on_RemoveScene_clicked()
{
    send({{QStringLiteral("REMOVE FROM SCENE %1").arg(ui->SceneSelect->currentIndex()), 0,
           Frame::SendTwice, 0}});
}

void QuickDimming::on_LightSlider_valueChanged(int value)
{
    m_levelEntry->write([this, value]() {
        ui->LightValue->setValue(DALI_Instruction::arcToPercent(value, LogarithmicCurve));
    });
    m_shownPercent = ui->LightValue->value();
}

void QuickDimming::on_LightSlider_sliderReleased()
{
    send({{QStringLiteral("DAPC"), ui->LightSlider->value(), 0, 0}}, Repeat::Skip);
}

void QuickDimming::on_ColorTempSlider_valueChanged(int value)
{
    m_colourEntry->write([this, value]() {
        ui->ColorTempValue->setValue(DALI_Instruction::mirekToKelvin(quint16(value)));
    });
}

void QuickDimming::on_ColorTempSlider_sliderReleased()
{
    const int mirek = ui->ColorTempSlider->value();
    QList<Command> commands = colourCommands(mirek);
    commands.append({QStringLiteral("ENABLE DEVICE TYPE (data)"), ColourControlDeviceType, 0, 0});
    commands.append({QStringLiteral("ACTIVATE"), 0, 0, 0});
    send(commands, Repeat::Skip);
}

void QuickDimming::on_MaxLightLevel_clicked()
{
    sendCommand(QStringLiteral("RECALL MAX LEVEL"));
}

void QuickDimming::on_MinLightLevel_clicked()
{
    sendCommand(QStringLiteral("RECALL MIN LEVEL"));
}

void QuickDimming::on_DimmingUP_clicked()
{
    sendCommand(QStringLiteral("UP"));
}

void QuickDimming::on_DimmingDown_clicked()
{
    sendCommand(QStringLiteral("DOWN"));
}

void QuickDimming::on_StepUpAndOn_clicked()
{
    sendCommand(QStringLiteral("ON AND STEP UP"));
}

void QuickDimming::on_StepDownAndOff_clicked()
{
    sendCommand(QStringLiteral("STEP DOWN AND OFF"));
}

void QuickDimming::on_OFF_clicked()
{
    sendCommand(QStringLiteral("OFF"));
}

void QuickDimming::on_AddressingMethodSelect_currentIndexChanged(int index)
{
    ui->DeviceAddressSelectFrame->setEnabled(index == ShortAddressing || index == GroupAddressing);
    if (index == ShortAddressing)
        ui->DeviceAddressSelect->setMaximum(LastShortAddress);
    else if (index == GroupAddressing)
        ui->DeviceAddressSelect->setMaximum(LastGroup);
}

void QuickDimming::on_LightValue_editingFinished()
{
    // Leaving the box as it stands sets nothing.
    if (!m_levelEntry->takeTyped())
        return;
    // Typed as the box shows it: the slider's level, not the one the rounded text maps to.
    if (ui->LightValue->value() != m_shownPercent)
        ui->LightSlider->setValue(
                DALI_Instruction::percentToArc(ui->LightValue->value(), LogarithmicCurve));
    on_LightSlider_sliderReleased();
}

void QuickDimming::on_ColorTempValue_editingFinished()
{
    if (!m_colourEntry->takeTyped())
        return;
    ui->ColorTempSlider->setValue(
            DALI_Instruction::kelvinToMirek(quint16(ui->ColorTempValue->value())));
    on_ColorTempSlider_sliderReleased();
}
