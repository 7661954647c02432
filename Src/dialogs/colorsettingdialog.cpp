#include "colorsettingdialog.h"

#include "ui_colorsettingdialog.h"

#include "dali/dali_instruction.h"

#include <limits>

namespace {

constexpr qreal ShadowBlur = 10;
// 0xFFFF is a limit the unit did not report; one that failed to read is stored wider still.
constexpr qulonglong UnreportedLimit = 0xFFFF;
// The colour temperature of no colour (MASK).
constexpr qulonglong TcMask = 0xFFFF;

enum Page { ColourTemperaturePage = 0, UnsupportedTypePage = 1 };

int toSliderValue(qulonglong value)
{
    return int(qMin<qulonglong>(value, qulonglong(std::numeric_limits<int>::max())));
}

// A reported limit in mirek; false for a missing, unreadable or unreported one.
bool reportedLimit(const QVariant &value, int *mirek)
{
    bool ok = false;
    const qulonglong limit = value.toULongLong(&ok);
    if (!ok || limit >= UnreportedLimit)
        return false;
    *mirek = int(limit);
    return true;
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
    ui->ColourState->setChecked(type != MaskType);
    if (type != ColourTemperatureType && type != MaskType) {
        ui->ColourSettingWidget->setCurrentIndex(UnsupportedTypePage);
        return;
    }

    // Every run starts from its own colour value: what an earlier run (possibly of another
    // unit) left on the page must not be what OK gives when colour control is switched on.
    ui->ColourSettingWidget->setCurrentIndex(ColourTemperaturePage);
    int coolest = DefaultCoolestMirek;
    int warmest = DefaultWarmestMirek;
    int first = 0;
    int second = 0;
    if (limits.size() >= 2 && reportedLimit(limits.at(0), &first)
        && reportedLimit(limits.at(1), &second) && second >= first) {
        coolest = first;
        warmest = second;
    }
    ui->ColorTempSlider->setMinimum(coolest);
    ui->ColorTempSlider->setMaximum(warmest);

    // A value without colour may still hold the colour temperature it had before colour was
    // switched off; otherwise the slider starts at the coolest end.
    int mirek = coolest;
    bool ok = false;
    const qulonglong value = colour.value(1).toULongLong(&ok);
    if (ok && (type == ColourTemperatureType || value < TcMask))
        mirek = toSliderValue(value);
    ui->ColorTempSlider->setValue(mirek);
    // The box shows the slider's value even when the slider did not move.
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
    // The slider keeps within the unit's limits, and a value it already held moves nothing:
    // the box shows the colour temperature OK gives, not the one typed.
    on_ColorTempSlider_valueChanged(ui->ColorTempSlider->value());
}

void ColorSettingDialog::colorTypeChanged(bool state)
{
    if (state)
        colourType = ColourTemperatureType;
}
