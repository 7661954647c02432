#include "colorsettingdialog.h"

#include "ui_colorsettingdialog.h"

#include "dali/dali_instruction.h"

#include <limits>

namespace {

constexpr qreal ShadowBlur = 10;
constexpr uint UnreportedLimit = 0xFFFF;

enum Page { ColourTemperaturePage = 0, UnsupportedTypePage = 1 };

int toSliderValue(const QVariant &value)
{
    return int(qMin<uint>(value.toUInt(), uint(std::numeric_limits<int>::max())));
}

} // namespace

ColorSettingDialog::ColorSettingDialog(QWidget *parent)
    : BaseDialog(parent, Qt::Window | Qt::FramelessWindowHint)
    , ui(new Ui_ColorSettingDialog)
{
    ui->setupUi(this);
    installFrameLook(ui->DialogWidget, ShadowBlur);

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->CloseButton, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->ColorType_Tc, &QRadioButton::toggled, this, &ColorSettingDialog::colorTypeChanged);
}

ColorSettingDialog::~ColorSettingDialog()
{
    delete ui;
}

void ColorSettingDialog::setColourType(int type, int reserved1, int reserved2)
{
    Q_UNUSED(type)
    Q_UNUSED(reserved1)
    Q_UNUSED(reserved2)
}

QList<QVariant> ColorSettingDialog::getColour(ColorSettingDialog *dialog, QList<QVariant> colour,
                                              QList<QVariant> limits)
{
    if (colour.isEmpty())
        return {MaskType};
    dialog->prepare(colour, limits);
    dialog->open();
    if (dialog->exec() == QDialog::Rejected)
        return colour;
    return dialog->result(colour);
}

void ColorSettingDialog::prepare(const QList<QVariant> &colour, const QList<QVariant> &limits)
{
    const uint type = colour.first().toUInt();
    ui->ColourState->setChecked(true);
    if (type == MaskType) {
        // The page and the slider stay as the last run left them.
        ui->ColourState->setChecked(false);
        return;
    }
    if (type != ColourTemperatureType) {
        ui->ColourSettingWidget->setCurrentIndex(UnsupportedTypePage);
        return;
    }

    ui->ColourSettingWidget->setCurrentIndex(ColourTemperaturePage);
    int coolest = DefaultCoolestMirek;
    int warmest = DefaultWarmestMirek;
    if (limits.size() >= 2) {
        const uint first = limits.at(0).toUInt();
        const uint second = limits.at(1).toUInt();
        if (first != UnreportedLimit && second != UnreportedLimit && second >= first) {
            coolest = toSliderValue(first);
            warmest = toSliderValue(second);
        }
    }
    ui->ColorTempSlider->setMinimum(coolest);
    ui->ColorTempSlider->setMaximum(warmest);
    if (colour.size() >= 2)
        ui->ColorTempSlider->setValue(toSliderValue(colour.at(1)));
    // The box shows the slider's value even when the slider did not move (a value typed in
    // an earlier run may still stand there).
    on_ColorTempSlider_valueChanged(ui->ColorTempSlider->value());
}

QList<QVariant> ColorSettingDialog::result(const QList<QVariant> &colour) const
{
    // A colour of another type is shown as unsupported: the slider there is left from an
    // earlier run, possibly of another unit, so OK keeps the colour as it was.
    const uint type = colour.first().toUInt();
    if (type != ColourTemperatureType && type != MaskType && ui->ColourState->isChecked())
        return colour;
    if (colourType == ColourTemperatureType && ui->ColourState->isChecked())
        return {ColourTemperatureType, ui->ColorTempSlider->value()};
    return {MaskType};
}

void ColorSettingDialog::on_ColorTempSlider_valueChanged(int value)
{
    ui->ColorTempValue->setValue(DALI_Instruction::mirekToKelvin(quint16(value)));
}

void ColorSettingDialog::on_ColorTempValue_editingFinished()
{
    ui->ColorTempSlider->setValue(
            DALI_Instruction::kelvinToMirek(quint16(ui->ColorTempValue->value())));
}

void ColorSettingDialog::colorTypeChanged(bool state)
{
    if (state)
        colourType = ColourTemperatureType;
}
