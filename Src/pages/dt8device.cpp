/*
 * Edits the colour-control values of the bound unit's parameter set: the automatic activation bit
 * and four colour-temperature limits, held in mirek sliders with Kelvin boxes beside them. It also
 * shows read-only status and colour-type rows. updatePage reads all limits first, sets the slider
 * ranges and then the values, all under m_loading so the slider handlers neither store nor emit
 * meanwhile. Each slider handler keeps the other sliders' ranges in step and stores its limit, and
 * the two user limits also emit valueChanged for the main window. The Kelvin boxes go through
 * kelvinEdited, which moves the slider and lets its handler do the storing.
 */
#include "dt8device.h"
#include "ui_dt8device.h"

#include "pagevalues.h"

#include "master/operationlevel.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"

#include <QSignalBlocker>

namespace {

// Limits a unit without colour-temperature data reads as, in mirek.
constexpr quint64 DefaultWarmest = 1000;
constexpr quint64 DefaultCoolest = 50;

// Bit 0 of the gear features byte; the next two are bits of the colour status byte and the last
// two bits of the colour type features byte, so equal values here test different bytes.
constexpr int AutomaticActivationBit = 0x01;
constexpr int TcOutOfRangeBit = 0x02;
constexpr int TcActiveBit = 0x20;
constexpr int XyCapableBit = 0x01;
constexpr int TcCapableBit = 0x02;

QString yesNo(bool yes)
{
    return QString::fromLatin1(yes ? PageValue::YesText : PageValue::NoText);
}

// A zero count shows as No, any other count as its number.
QString countOrNo(int count)
{
    return count != 0 ? QString::number(count) : QString::fromLatin1(PageValue::NoText);
}

// A limit as the page shows it. A limit is a 16-bit field: a wider value (a read that failed
// leaves all ones in 32 bits) is unknown, shown as MASK is.
int shownLimit(const DeviceData &data, const char *key, quint64 defaultValue)
{
    // A stored value above the 16-bit field, such as 0xFFFFFFFF left by a failed read, is clamped
    // down to PageValue::TcMask; a unit without the value reads as defaultValue.
    return int(qMin<quint64>(PageValue::unsignedValue(data.value(key), defaultValue),
                             PageValue::TcMask));
}

} // namespace

DT8Device::DT8Device(QWidget *parent)
    : DevicePage(tr("DT8设备(Part 209)"), DT8Parameters, parent)
    , ui(new Ui::DT8Device)
{
    ui->setupUi(this);
}

DT8Device::~DT8Device()
{
    delete ui;
}

void DT8Device::connectEditors()
{
    // toggled fires on setChecked as well, so the automatic activation handler relies on m_loading
    // rather than on these connections being absent.
    m_connections << connect(ui->gearFeaturesStatusBit_0, &QCheckBox::toggled, this,
                             &DT8Device::gearFeaturesBit_0_clicked)
                  << connect(ui->TcPHYWarmestLimitSlider, &QSlider::valueChanged, this,
                             &DT8Device::tcPHYWarmestLimitSlider_valueChanged)
                  << connect(ui->TcPHYCoolestLimitSlider, &QSlider::valueChanged, this,
                             &DT8Device::tcPHYCoolestLimitSlider_valueChanged)
                  << connect(ui->TcWarmestLimitSlider, &QSlider::valueChanged, this,
                             &DT8Device::tcWarmestLimitSlider_valueChanged)
                  << connect(ui->TcCoolestLimitSlider, &QSlider::valueChanged, this,
                             &DT8Device::tcCoolestLimitSlider_valueChanged);
}

void DT8Device::disconnectEditors()
{
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
}

void DT8Device::showKelvin(QSpinBox *box, int mirek)
{
    // The Kelvin value is cut to 16 bits for the box, and the suffix keeps the mirek: mirek 250
    // shows "K [250]" after the Kelvin number.
    box->setValue(quint16(DALI_Instruction::mirekToKelvin(mirek)));
    box->setSuffix(QStringLiteral("K [%1]").arg(mirek));
}

void DT8Device::showLimit(QSlider *slider, QSpinBox *box, int mirek)
{
    // The slider is moved before the box is written; while m_loading is set, the slider's handler
    // does nothing, so showKelvin here is what fills the box.
    slider->setValue(mirek);
    showKelvin(box, mirek);
}

bool DT8Device::updatePage()
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data)
        return false;
    // Reconnecting at once only keeps each connection single; m_loading, not a missing connection,
    // silences the handlers during the fill.
    disconnectEditors();
    connectEditors();

    // All four are read before any range moves a slider.
    auto limit = [&data](const char *key, quint64 defaultValue) {
        return shownLimit(*data, key, defaultValue);
    };
    const int warmest = limit(ParamKey::ColourTcWarmest, DefaultWarmest);
    const int coolest = limit(ParamKey::ColourTcCoolest, DefaultCoolest);
    const int phyWarmest = limit(ParamKey::ColourTcPhyWarmest, DefaultWarmest);
    const int phyCoolest = limit(ParamKey::ColourTcPhyCoolest, DefaultCoolest);

    // Ranges stay within the span the physical sliders cover, so that a MASK limit (65535)
    // bounds nothing beyond it.
    auto inSpan = [this](int mirek) {
        // The physical coolest slider's range alone serves as the span for every bound.
        return qBound(ui->TcPHYCoolestLimitSlider->minimum(), mirek,
                      ui->TcPHYCoolestLimitSlider->maximum());
    };

    m_loading = true;
    // Ranges come before any value, since QSlider clamps a value to its current range. The user
    // coolest slider is kept between the physical coolest and the user warmest, and the user
    // warmest slider between the user coolest and the physical warmest.
    ui->TcCoolestLimitSlider->setMaximum(inSpan(warmest));
    ui->TcWarmestLimitSlider->setMinimum(inSpan(coolest));
    showLimit(ui->TcPHYWarmestLimitSlider, ui->TcPHYWarmestLimitValue, phyWarmest);
    ui->TcWarmestLimitSlider->setMaximum(inSpan(phyWarmest));
    showLimit(ui->TcPHYCoolestLimitSlider, ui->TcPHYCoolestLimitValue, phyCoolest);
    ui->TcCoolestLimitSlider->setMinimum(inSpan(phyCoolest));
    // Set last, so they land within the ranges above; a stored limit outside them is shown
    // clamped.
    showLimit(ui->TcWarmestLimitSlider, ui->TcWarmestLimitValue, warmest);
    showLimit(ui->TcCoolestLimitSlider, ui->TcCoolestLimitValue, coolest);

    const quint64 features = PageValue::unsignedValue(data->value(ParamKey::GearFeaturesStatus), 0);
    // Only bit 0 of the features is shown; the handler keeps the other low bits when this box
    // changes.
    ui->gearFeaturesStatusBit_0->setChecked(features & AutomaticActivationBit);

    // What the unit reports of itself shows only once it has been read from the unit.
    const QString notRead = QString::fromLatin1(PageValue::NotReadText);
    const QVariant storedStatus = data->value(ParamKey::ColourStatus);
    const quint64 status = PageValue::unsignedValue(storedStatus, 0);
    // isValid tells an absent value from a stored 0: absent shows the not-read text, 0 shows No.
    const bool statusRead = storedStatus.isValid();
    ui->ColorStatus_1->setText(statusRead ? yesNo(status & TcOutOfRangeBit) : notRead);
    ui->ColorStatus_6->setText(statusRead ? yesNo(status & TcActiveBit) : notRead);

    const QVariant storedTypes = data->value(ParamKey::ColourTypeFeatures);
    // Only the low byte counts. For example, 0x4E gives No for bit 0, Yes for bit 1, 3 from bits 2
    // to 4 and 2 from bits 5 to 7.
    const int types = int(PageValue::unsignedValue(storedTypes, 0) & 0xFF);
    const bool typesRead = storedTypes.isValid();
    ui->ColourTypeFeaturesBit_0->setText(typesRead ? yesNo(types & XyCapableBit) : notRead);
    ui->ColourTypeFeaturesBit_1->setText(typesRead ? yesNo(types & TcCapableBit) : notRead);
    ui->ColourTypeFeaturesBit_2->setText(typesRead ? countOrNo((types >> 2) & 7) : notRead);
    ui->ColourTypeFeaturesBit_5->setText(typesRead ? countOrNo(types >> 5) : notRead);
    // Cleared before the emits below, which send the slider values; these can differ from the
    // stored limits where a range clamped them.
    m_loading = false;

    // The main window bounds its colour slider by the limits as the sliders show them.
    emit valueChanged(QString::fromLatin1(ParamKey::ColourTcWarmest),
                      ui->TcWarmestLimitSlider->value());
    emit valueChanged(QString::fromLatin1(ParamKey::ColourTcCoolest),
                      ui->TcCoolestLimitSlider->value());
    return true;
}

void DT8Device::gearFeaturesBit_0_clicked(bool checked)
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data || m_loading)
        return;
    // Bits 1 to 7 are kept and bit 0 is set from the box, while anything above the low byte is
    // dropped. For example, 0x06 checked stores 0x07, and 0x07 unchecked stores 0x06.
    const quint64 features = PageValue::unsignedValue(data->value(ParamKey::GearFeaturesStatus), 0);
    data->setValue(ParamKey::GearFeaturesStatus,
                   uint((features & 0xFE) | (checked ? AutomaticActivationBit : 0)));
}

void DT8Device::tcPHYWarmestLimitSlider_valueChanged(int value)
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data || m_loading)
        return;
    // The physical warmest may not fall below the stored physical coolest, and with no stored
    // coolest the move stands. For example, with 153 stored, a drag to 100 puts the slider back at
    // 153 and stores 153.
    if (data->contains(ParamKey::ColourTcPhyCoolest)) {
        const int coolest
                = int(PageValue::unsignedValue(data->value(ParamKey::ColourTcPhyCoolest), 0));
        if (value < coolest) {
            value = coolest;
            // Blocked so that the corrective setValue does not run this handler again.
            const QSignalBlocker blocker(ui->TcPHYWarmestLimitSlider);
            ui->TcPHYWarmestLimitSlider->setValue(value);
        }
    }
    // The user warmest limit can go no higher than the new physical warmest.
    ui->TcWarmestLimitSlider->setMaximum(value);
    showKelvin(ui->TcPHYWarmestLimitValue, value);
    data->setValue(ParamKey::ColourTcPhyWarmest, value);
}

void DT8Device::tcPHYCoolestLimitSlider_valueChanged(int value)
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data || m_loading)
        return;
    if (data->contains(ParamKey::ColourTcPhyWarmest)) {
        const int warmest
                = int(PageValue::unsignedValue(data->value(ParamKey::ColourTcPhyWarmest), 0));
        // Mirror of the warmest check: the physical coolest may not rise above the stored physical
        // warmest.
        if (value > warmest) {
            value = warmest;
            const QSignalBlocker blocker(ui->TcPHYCoolestLimitSlider);
            ui->TcPHYCoolestLimitSlider->setValue(value);
        }
    }
    ui->TcCoolestLimitSlider->setMinimum(value);
    showKelvin(ui->TcPHYCoolestLimitValue, value);
    data->setValue(ParamKey::ColourTcPhyCoolest, value);
}

void DT8Device::tcWarmestLimitSlider_valueChanged(int value)
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data || m_loading)
        return;
    // Keeps the user coolest at or below this warmest, then stores the limit and announces it.
    ui->TcCoolestLimitSlider->setMaximum(value);
    showKelvin(ui->TcWarmestLimitValue, value);
    data->setValue(ParamKey::ColourTcWarmest, value);
    emit valueChanged(QString::fromLatin1(ParamKey::ColourTcWarmest), value);
}

void DT8Device::tcCoolestLimitSlider_valueChanged(int value)
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data || m_loading)
        return;
    // Keeps the user warmest at or above this coolest, then stores the limit and announces it.
    ui->TcWarmestLimitSlider->setMinimum(value);
    showKelvin(ui->TcCoolestLimitValue, value);
    data->setValue(ParamKey::ColourTcCoolest, value);
    emit valueChanged(QString::fromLatin1(ParamKey::ColourTcCoolest), value);
}

void DT8Device::kelvinEdited(QSlider *slider, QSpinBox *box, const char *key,
                             quint64 defaultValue)
{
    // The typed Kelvin becomes a mirek cut to 16 bits, and setValue clamps it to the slider's
    // range. Any real move runs the slider's handler, which does the storing.
    const int mirek = quint16(DALI_Instruction::kelvinToMirek(box->value()));
    const int before = slider->value();
    slider->setValue(mirek);
    // The slider keeps within the other limits, and where it does not move nothing is
    // stored: the box shows the limit as it is stored, not the value typed.
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    // An unmoved slider, because the same value was typed or a clamp brought it back, stores
    // nothing, so the box is reset to the stored limit; with the data gone, the box shows the
    // slider value instead.
    if (slider->value() == before && data)
        showKelvin(box, shownLimit(*data, key, defaultValue));
    else
        showKelvin(box, slider->value());
}

void DT8Device::on_TcPHYWarmestLimitValue_editingFinished()
{
    // Each box passes the slider, key and default of its own limit, so a reset reads the same
    // stored value the slider was filled from.
    kelvinEdited(ui->TcPHYWarmestLimitSlider, ui->TcPHYWarmestLimitValue,
                 ParamKey::ColourTcPhyWarmest, DefaultWarmest);
}

void DT8Device::on_TcPHYCoolestLimitValue_editingFinished()
{
    kelvinEdited(ui->TcPHYCoolestLimitSlider, ui->TcPHYCoolestLimitValue,
                 ParamKey::ColourTcPhyCoolest, DefaultCoolest);
}

void DT8Device::on_TcWarmestLimitValue_editingFinished()
{
    kelvinEdited(ui->TcWarmestLimitSlider, ui->TcWarmestLimitValue, ParamKey::ColourTcWarmest,
                 DefaultWarmest);
}

void DT8Device::on_TcCoolestLimitValue_editingFinished()
{
    kelvinEdited(ui->TcCoolestLimitSlider, ui->TcCoolestLimitValue, ParamKey::ColourTcCoolest,
                 DefaultCoolest);
}
