/*
 * Shows a unit's diagnostic and maintenance values and writes back the few the user may edit.
 * updatePage fills the read-only labels from the row tables. Each row names a key, the width of
 * its bus field, a display form and a label reached through a pointer to a member of the generated
 * form. A stored value equal to that width's MASK or TMASK code shows as that text instead of a
 * number. While updatePage runs, m_loading makes every write slot return, so filling the boxes
 * stores nothing. The two resettable counters are stored as typed values, and only when the user
 * typed in them or changed them.
 */
#include "diagnosticsmaintenance.h"
#include "ui_diagnosticsmaintenance.h"

#include "pagevalues.h"

#include "master/operationlevel.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"

#include <QLineEdit>

#include <utility>

namespace {

constexpr int SecondsPerHour = 3600;
// Temperatures are stored plus this offset.
constexpr int TemperatureOffset = 60;
constexpr int MaxTemperatureByte = 253;

using PageValue::maskOf;
using PageValue::tmaskOf;

// Chooses how labelText turns a stored number into text: as it is, seconds as hours, a tenth or a
// hundredth of the raw value, or the value less the temperature offset.
enum class Shown { Number, Hours, Tenths, Hundredths, Temperature };

struct LabelRow
{
    const char *key;
    // The width of the bus field, which selects the MASK and TMASK codes the stored value is
    // compared against.
    int bits;
    Shown shown;
    const char *pattern;
    // A pointer to the form's label member, used as ui->*label.
    QLabel *Ui::DiagnosticsMaintenance::*label;
};

using Form = Ui::DiagnosticsMaintenance;

// updatePage walks this table in order, so a new row needs only a matching label on the form.
const LabelRow GearRows[] = {
        {ParamKey::GearOperatingTime, 32, Shown::Hours, "%1H", &Form::GearOperatingTime},
        {ParamKey::GearStartCnt, 24, Shown::Number, "%1", &Form::GearStartCounter},
        {ParamKey::ExtSupplyVoltage, 16, Shown::Tenths, "%1V", &Form::GearMainsVoltage},
        {ParamKey::ExtSupplyFreq, 8, Shown::Number, "%1Hz", &Form::GearMainsFreq},
        {ParamKey::PowerFactor, 8, Shown::Hundredths, "%1", &Form::GearPowerFactor},
        {ParamKey::GearTemperature, 8, Shown::Temperature, "%1", &Form::GearCurTemperature},
        {ParamKey::OutputCurrentPercent, 8, Shown::Number, "%1", &Form::GearOutputCurrentPercent},
};

const LabelRow LampStartRow
        = {ParamKey::LampStartCnt, 24, Shown::Number, "%1", &Form::LightStartCnt};

const LabelRow LampRows[] = {
        {ParamKey::LampOnTime, 32, Shown::Hours, "%1H", &Form::LightOntime},
        {ParamKey::LampVoltage, 16, Shown::Tenths, "%1V", &Form::LightVoltage},
        {ParamKey::LampCurrent, 16, Shown::Number, "%1mA", &Form::LightCurrent},
        {ParamKey::LampTemperature, 8, Shown::Temperature, "%1", &Form::LightCurrentTemperature},
};

// Each failure flag shows in a check box. Its counter, stored under ParamKey::counterKey of the
// flag key, shows in a label.
struct FailureRow
{
    const char *flagKey;
    QCheckBox *Form::*check;
    QLabel *Form::*counter;
};

const FailureRow FailureRows[] = {
        {ParamKey::OverallFailureCondition, &Form::GearOverallFailure,
         &Form::GearOverallFailureCnt},
        {ParamKey::ExtSupplyUnderVoltage, &Form::GearExtMainUnderVoltage,
         &Form::GearExtMainUnderVoltageCnt},
        {ParamKey::ExtSupplyOverVoltage, &Form::GearExtMainOverVoltage,
         &Form::GearExtMainOverVoltageCnt},
        {ParamKey::OutputPowerLimition, &Form::GearOutputPowerLimit,
         &Form::GearOutputPowerLimitCnt},
        {ParamKey::ThermalDerating, &Form::GearThermalDerating, &Form::GearThermalDeratingCnt},
        {ParamKey::ThernalShutdown, &Form::GearThermalShutdown, &Form::GearThermalShutdownCnt},
        {ParamKey::LampOverFailureCondition, &Form::LightOverFailure, &Form::LightOverFailureCnt},
        {ParamKey::LampShortCircuit, &Form::LightShortCircuit, &Form::LightShortCircuitCnt},
        {ParamKey::LampOpenCircuit, &Form::LightOpenCircuit, &Form::LightOpenCircuitCnt},
        {ParamKey::LampThermalDerating, &Form::LightThermalDerating,
         &Form::LightThermalDeratingCnt},
        {ParamKey::LampThermalShutdown, &Form::LightThermalShutdown,
         &Form::LightThermalShutdownCnt},
};

// What the luminaire boxes show at 0 when no MASK/TMASK stands there: the box's suffix
// alone, "0" thousand hours or hundred starts.
constexpr char LifeZeroText[] = "000H";
constexpr char RatedStartsZeroText[] = "00";

// The width a failure counter may have in older files; on the bus the counter is one byte.
constexpr int FailureCounterBits = 24;
constexpr int ByteBits = 8;

QString maskText(quint64 value, int bits)
{
    // An empty result means the value is a real number, and callers test isEmpty to choose between
    // the code's text and the number.
    if (value == maskOf(bits))
        return QString::fromLatin1(PageValue::MaskText);
    if (value == tmaskOf(bits))
        return QString::fromLatin1(PageValue::TMaskText);
    return QString();
}

QString labelText(const DeviceData &data, const LabelRow &row)
{
    // A missing key reads as 0 here, so a label with no stored value shows 0 in its form rather
    // than MASK.
    const quint64 value = PageValue::unsignedValue(data.value(row.key), 0);
    const QString masked = maskText(value, row.bits);
    if (!masked.isEmpty())
        return masked;
    QString number;
    switch (row.shown) {
    case Shown::Number:
        number = QString::number(value);
        break;
    case Shown::Hours: // cut down to tenths of an hour, never rounded up
        // For example, 5400 s divided by 360 gives 15, shown as 1.5H. 5399 s gives 14, shown as
        // 1.4H, because the integer division drops the remainder before the conversion to double.
        number = PageValue::generalNumber(double(value / (SecondsPerHour / 10)) / 10.0);
        break;
    case Shown::Tenths:
        number = PageValue::generalNumber(double(value) * 0.1);
        break;
    case Shown::Hundredths:
        number = PageValue::generalNumber(double(value) * 0.01);
        break;
    case Shown::Temperature:
        // The cast to a signed type lets stored values below the offset show as negative: 85 shows
        // as 25 and 0 shows as -60.
        number = QString::number(qint64(value) - TemperatureOffset);
        break;
    }
    return QString::fromLatin1(row.pattern).arg(number);
}

} // namespace

DiagnosticsMaintenance::DiagnosticsMaintenance(QWidget *parent)
    : DevicePage(tr("诊断&维护(Part 253)"), Part253Parameters, parent)
    , ui(new Ui::DiagnosticsMaintenance)
{
    ui->setupUi(this);
    // The boxes take no more than their bus fields hold below TMASK, so a large entry cannot
    // wrap into a counter reset when it is written. The temperature box keeps one position
    // below -60 °C for the MASK/TMASK texts.
    ui->LightStartResettableCnt->setMaximum(MaxResettableStarts);
    ui->LightOntimeResettable->setMaximum(MaxResettableOnHours);
    // With offset 60 and a top byte of 253 the range is -61 to 193: -60 is stored byte 0, 193 is
    // byte 253, and -61 is the extra position.
    ui->LuminaireInternalRefTemperature->setRange(-TemperatureOffset - 1,
                                                  MaxTemperatureByte - TemperatureOffset);
    ui->LuminaireInternalRefTemperature->setSpecialValueText(
            QString::fromLatin1(PageValue::MaskText));

    // textEdited is emitted only when the user types, never on setValue, so these flags tell the
    // editingFinished slots that the user typed.
    if (auto edit = ui->LightStartResettableCnt->findChild<QLineEdit *>())
        connect(edit, &QLineEdit::textEdited, this, [this]() { m_startsTyped = true; });
    if (auto edit = ui->LightOntimeResettable->findChild<QLineEdit *>())
        connect(edit, &QLineEdit::textEdited, this, [this]() { m_onHoursTyped = true; });
    // Every QSpinBox on the page is covered, so Return on one goes through eventFilter.
    for (QSpinBox *box : findChildren<QSpinBox *>())
        box->installEventFilter(this);
}

DiagnosticsMaintenance::~DiagnosticsMaintenance()
{
    delete ui;
}

bool DiagnosticsMaintenance::eventFilter(QObject *watched, QEvent *event)
{
    // Return on a box showing "MASK" or "TMASK" would store the box's lowest value over the
    // code the unit gave.
    if (PageValue::endEditOnSpecialText(watched, event))
        return true;
    return DevicePage::eventFilter(watched, event);
}

// Uses a plain setValue, while storeTyped below uses setTypedValue, which marks the value as
// typed. Both do nothing while updatePage fills the boxes or when no set is bound.
void DiagnosticsMaintenance::store(const char *key, const QVariant &value)
{
    if (m_loading)
        return;
    if (const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef())
        data->setValue(QString::fromLatin1(key), value);
}

void DiagnosticsMaintenance::storeTyped(const char *key, const QVariant &value)
{
    if (m_loading)
        return;
    if (const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef())
        data->setTypedValue(QString::fromLatin1(key), value);
}

bool DiagnosticsMaintenance::updatePage()
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data)
        return false;
    // Reads a stored value as unsigned and returns the given default when the key holds none.
    auto read = [&data](const QString &key, quint64 missing) {
        return PageValue::unsignedValue(data->value(key), missing);
    };
    // This is set before any box changes, so the valueChanged slots fired by setValue return
    // without storing.
    m_loading = true;

    for (const LabelRow &row : GearRows)
        (ui->*row.label)->setText(labelText(*data, row));

    for (const FailureRow &row : FailureRows) {
        const QString flagKey = QString::fromLatin1(row.flagKey);
        // A missing flag reads as the byte MASK, so a condition that was never read shows MASK
        // with its check box disabled.
        const quint64 flag = read(flagKey, maskOf(ByteBits)) & 0xFF;
        // Counters are bytes on the bus; wider stored values come from older files.
        const quint64 counter = read(ParamKey::counterKey(flagKey), maskOf(FailureCounterBits));
        QCheckBox *check = ui->*row.check;
        QLabel *label = ui->*row.counter;
        // The box is unchecked first, so the MASK and TMASK cases leave it unticked.
        check->setChecked(false);
        // Either width's code counts, so a counter from either source shows as MASK or TMASK.
        if (flag == maskOf(ByteBits) || counter == maskOf(ByteBits)
            || counter == maskOf(FailureCounterBits)) {
            check->setEnabled(false);
            label->setText(QString::fromLatin1(PageValue::MaskText));
        } else if (flag == tmaskOf(ByteBits) || counter == tmaskOf(ByteBits)
                   || counter == tmaskOf(FailureCounterBits)) {
            label->setText(QString::fromLatin1(PageValue::TMaskText));
        } else {
            check->setChecked(flag != 0);
            label->setText(QString::number(counter));
        }
    }

    const quint64 starts = read(ParamKey::LampStartCntResettable, 0);
    QSpinBox *startBox = ui->LightStartResettableCnt;
    // The box is enabled again first, so a box disabled for an earlier MASK becomes editable once
    // a real value is loaded.
    startBox->setEnabled(true);
    // The text is empty when the value is real, so no special text stands in for the box's value.
    startBox->setSpecialValueText(maskText(starts, 24));
    if (starts == maskOf(24))
        startBox->setEnabled(false);
    // The value is capped at MaxResettableStarts, so a larger stored value shows as that maximum.
    // A MASK or TMASK code sets 0 instead.
    startBox->setValue(
            maskText(starts, 24).isEmpty() ? int(qMin<quint64>(starts, MaxResettableStarts)) : 0);
    // Remembered so that editingFinished can tell whether the value differs from what was loaded.
    // The typed flag is cleared because loading is not typing.
    m_shownStarts = startBox->value();
    m_startsTyped = false;

    ui->LightStartCnt->setText(labelText(*data, LampStartRow));

    const quint64 onTime = read(ParamKey::LampOnTimeResettable, 0);
    QDoubleSpinBox *onTimeBox = ui->LightOntimeResettable;
    onTimeBox->setEnabled(true);
    onTimeBox->setSpecialValueText(maskText(onTime, 32));
    if (onTime == maskOf(32))
        onTimeBox->setEnabled(false);
    // Stored in seconds and shown in hours: 7200 shows as 2.0 and 5400 as 1.5.
    onTimeBox->setValue(maskText(onTime, 32).isEmpty() ? double(onTime) / SecondsPerHour : 0.0);
    m_shownOnHours = onTimeBox->value();
    m_onHoursTyped = false;

    for (const LabelRow &row : LampRows)
        (ui->*row.label)->setText(labelText(*data, row));

    const quint64 life = read(ParamKey::LampLife, 0);
    const QString lifeMask = maskText(life, 8);
    ui->LuminaireUsefulLife->setSpecialValueText(
            lifeMask.isEmpty() ? QString::fromLatin1(LifeZeroText) : lifeMask);
    // A real value shows as it is. A MASK or TMASK code sets 0, where the special text set just
    // above takes its place.
    ui->LuminaireUsefulLife->setValue(lifeMask.isEmpty() ? int(life) : 0);

    const quint64 temperature = read(ParamKey::LampInternalTemperature, 0);
    QSpinBox *temperatureBox = ui->LuminaireInternalRefTemperature;
    const QString temperatureMask = maskText(temperature, 8);
    // A real value shows less the offset, with MASK ready at the lowest position. A MASK or TMASK
    // code moves the box to its minimum, where that code's text shows.
    if (temperatureMask.isEmpty()) {
        temperatureBox->setSpecialValueText(QString::fromLatin1(PageValue::MaskText));
        temperatureBox->setValue(int(temperature) - TemperatureOffset);
    } else {
        temperatureBox->setSpecialValueText(temperatureMask);
        temperatureBox->setValue(temperatureBox->minimum());
    }

    const quint64 ratedStarts = read(ParamKey::LampRatedStartCnt, 0);
    const QString ratedMask = maskText(ratedStarts, 16);
    ui->LuminaireStartCnt->setSpecialValueText(
            ratedMask.isEmpty() ? QString::fromLatin1(RatedStartsZeroText) : ratedMask);
    ui->LuminaireStartCnt->setValue(ratedMask.isEmpty() ? int(ratedStarts) : 0);

    m_loading = false;
    return true;
}

void DiagnosticsMaintenance::on_LuminaireUsefulLife_valueChanged(int arg1)
{
    if (m_loading)
        return;
    // An edit replaces a MASK/TMASK: at 0 the box now shows the 0 it stores.
    ui->LuminaireUsefulLife->setSpecialValueText(QString::fromLatin1(LifeZeroText));
    store(ParamKey::LampLife, arg1);
}

void DiagnosticsMaintenance::on_LuminaireInternalRefTemperature_valueChanged(int arg1)
{
    if (m_loading)
        return;
    // The lowest position of the box stands for "no reference temperature".
    if (arg1 == ui->LuminaireInternalRefTemperature->minimum()) {
        ui->LuminaireInternalRefTemperature->setSpecialValueText(
                QString::fromLatin1(PageValue::MaskText));
        // The lowest position stores the 8-bit MASK code. Any other value is stored plus the
        // offset, so 25 stores 85.
        store(ParamKey::LampInternalTemperature, int(maskOf(ByteBits)));
    } else {
        store(ParamKey::LampInternalTemperature, arg1 + TemperatureOffset);
    }
}

void DiagnosticsMaintenance::on_LuminaireStartCnt_valueChanged(int arg1)
{
    if (m_loading)
        return;
    ui->LuminaireStartCnt->setSpecialValueText(QString::fromLatin1(RatedStartsZeroText));
    store(ParamKey::LampRatedStartCnt, arg1);
}

void DiagnosticsMaintenance::on_LightStartResettableCnt_editingFinished()
{
    const int value = ui->LightStartResettableCnt->value();
    // The flag is read and cleared in one step, so it never carries past this edit, even when the
    // slot returns early.
    const bool typed = std::exchange(m_startsTyped, false);
    // Nothing is stored while loading, without a bound set, or when the user only entered and left
    // the box with the value unchanged. A typed value equal to the shown one is still stored.
    if (m_loading || (!typed && value == m_shownStarts) || !m_deviceData.toStrongRef())
        return;
    m_shownStarts = value;
    // Clears the MASK/TMASK text so that the stored value shows as a number from now on.
    ui->LightStartResettableCnt->setSpecialValueText(QString());
    storeTyped(ParamKey::LampStartCntResettable, value);
}

void DiagnosticsMaintenance::on_LightOntimeResettable_editingFinished()
{
    const double hours = ui->LightOntimeResettable->value();
    const bool typed = std::exchange(m_onHoursTyped, false);
    if (m_loading || (!typed && hours == m_shownOnHours) || !m_deviceData.toStrongRef())
        return;
    m_shownOnHours = hours;
    ui->LightOntimeResettable->setSpecialValueText(QString());
    // Converts hours back to seconds as a double, so 1.5 stores 5400.
    storeTyped(ParamKey::LampOnTimeResettable, hours * SecondsPerHour);
}
