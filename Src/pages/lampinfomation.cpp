#include "lampinfomation.h"
#include "ui_lampinfomation.h"

#include "pagevalues.h"
#include "utf8lengthvalidator.h"

#include "master/operationlevel.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "data/paramvalue.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <utility>

namespace {

// Field values of IEC 62386-251.
constexpr int Unknown = -1; // the boxes' "unknown" position; stored as all ones by the save
constexpr int MaxYear = 99;
constexpr int MinWeek = 1;
constexpr int MaxWeek = 53;
constexpr int WeekMask = 0xFF;
constexpr int MinMains = 90;
constexpr int MaxMains = 480;
constexpr int MainsMask = 0xFFFF;
constexpr int PowerMask = 0xFFFF;
constexpr int LightOutputMask = 0xFFFFFF;
constexpr int MaxCri = 100;
constexpr int MaxCct = 17000;
constexpr int CctPart209 = 0xFFFE;
constexpr int CctMask = 0xFFFF;
constexpr int LightTypeNotSpecified = 0;
constexpr int LightTypeMask = 0xFF;

constexpr char UnknownText[] = "unknown";
constexpr char Part209Text[] = "Part 209 implemented";
constexpr char NotSpecifiedText[] = "not specified";
constexpr char LightTypePrefix[] = "Type ";

} // namespace

LampInfomation::LampInfomation(QWidget *parent)
    : DevicePage(tr("灯具信息(Part 251)"), Part251Parameters, parent)
    , ui(new Ui::LampInfomation)
{
    ui->setupUi(this);
    // The texts take what their fields in bank 1 hold, so the page shows what goes out.
    ui->LuminaireColor->setValidator(
            new Utf8LengthValidator(ParamKey::LuminaireColorBytes, ui->LuminaireColor));
    ui->LuminaireIdentification->setValidator(new Utf8LengthValidator(
            ParamKey::LuminaireIdentificationBytes, ui->LuminaireIdentification));
    if (auto edit = ui->LightType->findChild<QLineEdit *>())
        connect(edit, &QLineEdit::textEdited, this, [this]() { m_lightTypeTyped = true; });
    // Typing that changed no value leaves nothing behind for the next step.
    connect(ui->LightType, &QSpinBox::editingFinished, this,
            [this]() { m_lightTypeTyped = false; });
    for (QSpinBox *box : findChildren<QSpinBox *>())
        box->installEventFilter(this);
}

LampInfomation::~LampInfomation()
{
    // A focused light-type box finishes its edit when the widgets go, after this part of
    // the page is gone: the typing marks must no longer be reached.
    if (auto edit = ui->LightType->findChild<QLineEdit *>())
        disconnect(edit, nullptr, this, nullptr);
    disconnect(ui->LightType, nullptr, this, nullptr);
    delete ui;
}

bool LampInfomation::eventFilter(QObject *watched, QEvent *event)
{
    // Return on a box showing "not specified", "Part 209 implemented" or "unknown" for a
    // value out of its range would store "unknown" over what the text stands for.
    if (PageValue::endEditOnSpecialText(watched, event))
        return true;
    return DevicePage::eventFilter(watched, event);
}

void LampInfomation::store(const char *key, const QVariant &value)
{
    if (m_loading)
        return;
    if (const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef())
        storeEdit(*data, QString::fromLatin1(key), value);
}

bool LampInfomation::updatePage()
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data)
        return false;
    // A value the record no longer knows (a write to the unit broke off) shows as missing:
    // read as a number it would show 0.
    auto number = [&data](const char *key, int defaultValue) {
        const QVariant stored = data->value(QString::fromLatin1(key));
        return stored.isValid() ? stored.toInt() : defaultValue;
    };

    m_loading = true;
    const int year = number(ParamKey::LampManufactureYY, Unknown);
    ui->Year->setValue(year <= MaxYear ? year : Unknown);
    const int week = number(ParamKey::LampManufactureWW, Unknown);
    ui->Week->setValue(week >= MinWeek && week <= MaxWeek ? week : ui->Week->minimum());
    const int inputPower = number(ParamKey::NomialInputPower, PowerMask);
    ui->NomialInputPower->setValue(inputPower == PowerMask ? Unknown : inputPower);
    const int minPower = number(ParamKey::MinLevelPower, PowerMask);
    ui->MinDimLevelPower->setValue(minPower == PowerMask ? Unknown : minPower);
    const int minMains = number(ParamKey::MinNomialAC, Unknown);
    ui->NominalMinMainsVoltage->setValue(minMains >= MinMains && minMains <= MaxMains
                                                 ? minMains
                                                 : ui->NominalMinMainsVoltage->minimum());
    const int maxMains = number(ParamKey::MaxNomialAC, Unknown);
    ui->NominalMaxMainsVoltage->setValue(maxMains >= MinMains && maxMains <= MaxMains
                                                 ? maxMains
                                                 : ui->NominalMaxMainsVoltage->minimum());
    const int lightOutput = number(ParamKey::NomialLightOut, LightOutputMask);
    ui->NominalLightOutput->setValue(lightOutput == LightOutputMask ? Unknown : lightOutput);
    const int cri = number(ParamKey::Cri, Unknown);
    ui->CRI->setValue(cri <= MaxCri ? cri : Unknown);

    const int cct = number(ParamKey::Cct, CctMask);
    if (cct <= MaxCct) {
        ui->CCT->setSpecialValueText(QString());
        ui->CCT->setValue(cct);
    } else {
        ui->CCT->setSpecialValueText(
                QString::fromLatin1(cct == CctPart209 ? Part209Text : UnknownText));
        ui->CCT->setValue(Unknown);
    }
    showLightType(number(ParamKey::LightDistributionType, LightTypeMask));
    m_lightTypeTyped = false;

    ui->LuminaireColor->setText(data->value(ParamKey::LuminaireColor).toString());
    ui->LuminaireIdentification->setText(
            data->value(ParamKey::LuminaireIdentificatiion).toString());
    m_loading = false;
    return true;
}

void LampInfomation::showLightType(int type)
{
    const QSignalBlocker blocker(ui->LightType);
    if (type == LightTypeNotSpecified) {
        ui->LightType->setPrefix(QString());
        ui->LightType->setSpecialValueText(QString::fromLatin1(NotSpecifiedText));
        ui->LightType->setValue(Unknown);
    } else if (type >= LightTypeMask) {
        ui->LightType->setSpecialValueText(QString::fromLatin1(UnknownText));
        ui->LightType->setPrefix(QString());
        ui->LightType->setValue(Unknown);
    } else {
        ui->LightType->setPrefix(QString::fromLatin1(LightTypePrefix));
        ui->LightType->setSpecialValueText(QString::fromLatin1(UnknownText));
        ui->LightType->setValue(type);
    }
}

void LampInfomation::on_Year_valueChanged(int arg1)
{
    store(ParamKey::LampManufactureYY, arg1);
}

void LampInfomation::on_Week_valueChanged(int arg1)
{
    store(ParamKey::LampManufactureWW, arg1 == ui->Week->minimum() ? WeekMask : arg1);
}

void LampInfomation::on_NomialInputPower_valueChanged(int arg1)
{
    store(ParamKey::NomialInputPower, arg1);
}

void LampInfomation::on_MinDimLevelPower_valueChanged(int arg1)
{
    store(ParamKey::MinLevelPower, arg1);
}

void LampInfomation::on_NominalMinMainsVoltage_valueChanged(int arg1)
{
    store(ParamKey::MinNomialAC, arg1 == ui->NominalMinMainsVoltage->minimum() ? MainsMask : arg1);
}

void LampInfomation::on_NominalMaxMainsVoltage_valueChanged(int arg1)
{
    store(ParamKey::MaxNomialAC, arg1 == ui->NominalMaxMainsVoltage->minimum() ? MainsMask : arg1);
}

void LampInfomation::on_NominalLightOutput_valueChanged(int arg1)
{
    store(ParamKey::NomialLightOut, arg1);
}

void LampInfomation::on_CRI_valueChanged(int arg1)
{
    store(ParamKey::Cri, arg1);
}

void LampInfomation::on_CCT_valueChanged(int arg1)
{
    if (m_loading || !m_deviceData.toStrongRef())
        return;
    if (arg1 < 0) {
        ui->CCT->setSpecialValueText(QString::fromLatin1(UnknownText));
        store(ParamKey::Cct, CctMask);
    } else if (arg1 <= MaxCct) {
        store(ParamKey::Cct, arg1);
    } else {
        ui->CCT->setSpecialValueText(
                QString::fromLatin1(arg1 == CctPart209 ? Part209Text : UnknownText));
        {
            const QSignalBlocker blocker(ui->CCT);
            ui->CCT->setValue(Unknown);
        }
        store(ParamKey::Cct, arg1);
    }
}

void LampInfomation::on_LightType_valueChanged(int arg1)
{
    if (m_loading || !m_deviceData.toStrongRef())
        return;
    // "not specified" stands at the box's lowest position, one below 0: a step up from
    // there gives 0, which is "not specified" again, so it goes on to type 1. A 0 typed
    // means "not specified".
    const bool typed = std::exchange(m_lightTypeTyped, false);
    if (!typed && arg1 == LightTypeNotSpecified
        && ui->LightType->specialValueText() == QLatin1String(NotSpecifiedText))
        arg1 = LightTypeNotSpecified + 1;
    showLightType(arg1 < 0 ? Unknown : arg1);
    store(ParamKey::LightDistributionType, arg1);
}

void LampInfomation::on_LuminaireColor_editingFinished()
{
    storeText(ParamKey::LuminaireColor, ui->LuminaireColor, ParamKey::LuminaireColorBytes);
}

void LampInfomation::on_LuminaireIdentification_editingFinished()
{
    storeText(ParamKey::LuminaireIdentificatiion, ui->LuminaireIdentification,
              ParamKey::LuminaireIdentificationBytes);
}

void LampInfomation::storeText(const char *key, const QLineEdit *edit, int fieldBytes)
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data)
        return;
    // A longer text (from a file of an earlier build) shows as it goes out; leaving the box
    // without an edit keeps it whole.
    const QString stored = data->value(QString::fromLatin1(key)).toString();
    if (edit->text() == QString::fromUtf8(ParamValue::utf8Prefix(stored, fieldBytes)))
        return;
    store(key, edit->text());
}
