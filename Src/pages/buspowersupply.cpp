#include "buspowersupply.h"
#include "ui_buspowersupply.h"

#include "pagevalues.h"

#include "master/operationlevel.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"

namespace {

// Supply currents (mA) the standard allows; anything outside shows as MASK.
constexpr quint64 MinSupplyCurrent = 50;
constexpr quint64 MaxSupplyCurrent = 250;
constexpr quint64 DefaultMaxCurrent = 255;

QString currentText(quint64 mA, bool valid)
{
    return valid ? QStringLiteral("%1mA").arg(mA) : QString::fromLatin1(PageValue::MaskText);
}

} // namespace

BusPowerSupply::BusPowerSupply(QWidget *parent)
    : DevicePage(tr("总线电源(Part 250)"), Part250Parameters, parent)
    , ui(new Ui::BusPowerSupply)
{
    ui->setupUi(this);
}

BusPowerSupply::~BusPowerSupply()
{
    delete ui;
}

bool BusPowerSupply::updatePage()
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data)
        return false;
    m_loading = true;
    // A status nobody read from the unit (or a file without it) is not "off": the box shows
    // it half ticked until the user sets it, and nothing of it is written meanwhile.
    const QVariant status = data->value(ParamKey::BusPowerStatus);
    if (status.isValid()) {
        ui->BUSPowerStatus->setTristate(false);
        ui->BUSPowerStatus->setChecked(status.toBool());
    } else {
        ui->BUSPowerStatus->setCheckState(Qt::PartiallyChecked);
    }
    m_loading = false;

    const quint64 minCurrent
            = PageValue::unsignedValue(data->value(ParamKey::BusPowerMinCurrent), 0);
    ui->MinCurrent->setText(currentText(minCurrent, minCurrent >= MinSupplyCurrent));
    const quint64 maxCurrent = PageValue::unsignedValue(data->value(ParamKey::BusPowerMaxCurrent),
                                                        DefaultMaxCurrent);
    ui->MaxCurrent->setText(currentText(
            maxCurrent, maxCurrent >= MinSupplyCurrent && maxCurrent <= MaxSupplyCurrent));

    if (!m_connected) {
        // stateChanged, not toggled: from half ticked to ticked the box stays "checked".
        connect(ui->BUSPowerStatus, &QCheckBox::stateChanged, this, [this](int state) {
            if (state == Qt::PartiallyChecked)
                return;
            // Once set, the status is on or off: a click never returns it to unknown.
            ui->BUSPowerStatus->setTristate(false);
            busPowerStatusChanged(state == Qt::Checked);
        });
        m_connected = true;
    }
    return true;
}

void BusPowerSupply::busPowerStatusChanged(bool status)
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data || m_loading)
        return;
    data->setValue(ParamKey::BusPowerStatus, status);
}
