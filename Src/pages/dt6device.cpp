/*
 * Edits the fast fade time and dimming curve of the bound unit's parameter set, and shows the
 * unit's feature and failure flags as rows. updatePage fills the widgets with the editor
 * connections dropped, then reconnects them, so a reload never writes what it shows back into the
 * data. After that, each user edit is stored at once. Fast fade is kept as a bus code in the data
 * and as a slider position in 100 ms steps on the page, and the two static helpers convert between
 * them.
 */
#include "dt6device.h"
#include "ui_dt6device.h"

#include "pagevalues.h"

#include "master/operationlevel.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"

namespace {

constexpr int MaxFastFadePosition = 7;
constexpr int FastFadeStepMs = 100;

// One Yes/No row: the bit tested in the stored flags and a pointer to the form's label member that
// shows it, so one loop serves every row.
struct FlagRow
{
    int bit;
    QLabel *Ui::DT6Device::*label;
};

// Only the bits listed here get a row; other bits of the stored value are not shown.
const FlagRow FeatureRows[] = {
        {0, &Ui::DT6Device::Features_1}, {1, &Ui::DT6Device::Features_2},
        {2, &Ui::DT6Device::Features_3}, {3, &Ui::DT6Device::Features_4},
        {5, &Ui::DT6Device::Features_6}, {6, &Ui::DT6Device::Features_7},
};

const FlagRow FailureRows[] = {
        {0, &Ui::DT6Device::Failure_1}, {1, &Ui::DT6Device::Failure_2},
        {2, &Ui::DT6Device::Failure_3}, {3, &Ui::DT6Device::Failure_4},
        {5, &Ui::DT6Device::Failure_6}, {6, &Ui::DT6Device::Failure_7},
        {7, &Ui::DT6Device::Failure_8},
};

QString yesNo(bool yes)
{
    return QString::fromLatin1(yes ? PageValue::YesText : PageValue::NoText);
}

// The rows of the flags the unit reported under the key; a unit not read yet (or whose
// query got no answer) has nothing to say about them.
template<size_t N>
void showFlags(Ui::DT6Device *ui, const FlagRow (&rows)[N], const QVariant &stored)
{
    // toInt fails on a missing or non-numeric value, and then every row shows the not-read text
    // instead of No.
    bool ok = false;
    const int flags = stored.toInt(&ok);
    for (const FlagRow &row : rows) {
        (ui->*row.label)->setText(ok ? yesNo(flags & (1 << row.bit))
                                     : QString::fromLatin1(PageValue::NotReadText));
    }
}

} // namespace

DT6Device::DT6Device(QWidget *parent)
    : DevicePage(tr("DT6设备(Part 207)"), DT6Parameters, parent)
    , ui(new Ui::DT6Device)
{
    ui->setupUi(this);
}

DT6Device::~DT6Device()
{
    delete ui;
}

// Position 0, or any position outside 1..7, gives code 0, which updatePage reads as fast fade off;
// position 3 gives 4*3-2 = 10.
int DT6Device::fastFadePositionToCode(int position)
{
    if (position < 1 || position > MaxFastFadePosition)
        return 0;
    return 4 * position - 2;
}

// Inverse of fastFadePositionToCode with rounding: codes 1 to 5 give 1, code 10 gives (10+2)/4 =
// 3, and any code of 26 or more gives position 7.
int DT6Device::fastFadeCodeToPosition(int code)
{
    if (code <= 0)
        return 0;
    if (code < 6)
        return 1;
    return qMin((code + 2) / 4, MaxFastFadePosition);
}

void DT6Device::connectEditors()
{
    // The dimming radio uses toggled, which also fires on setChecked, so these connections must be
    // absent while updatePage sets the widgets; clicked on the enable box fires only for the user.
    m_connections << connect(ui->FastFadeTimeSlider, &QSlider::valueChanged, this,
                             &DT6Device::fastFadeTimeSlider_valueChanged)
                  << connect(ui->FastFadeTimeSlider, &QSlider::sliderReleased, this,
                             &DT6Device::fastFadeTimeSlider_sliderReleased)
                  << connect(ui->FastFadeTimeEnable, &QCheckBox::clicked, this,
                             &DT6Device::fastFadeTimeEnable_toggled)
                  << connect(ui->LineDimming, &QRadioButton::toggled, this,
                             &DT6Device::lineDimming_toggled);
}

void DT6Device::disconnectEditors()
{
    // Each handle is dropped and the list emptied, so the next connectEditors never doubles a
    // connection.
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
}

bool DT6Device::updatePage()
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data)
        return false;
    // From here to connectEditors the widgets change without anything being stored.
    disconnectEditors();

    // The stored minimum bounds the slider from below; a minimum of 0 leaves position 0 reachable.
    int minimum = data->value(ParamKey::MinFastFadeTime, 0).toInt();
    if (minimum != 0)
        minimum = fastFadeCodeToPosition(minimum);
    ui->FastFadeTimeSlider->setMinimum(minimum);

    // A stored code of 0 means fast fade is off: the box is cleared, the slider disabled and the
    // text shows 0 ms.
    const int fastFade = data->value(ParamKey::FastFadeTime, 0).toInt();
    if (fastFade != 0) {
        ui->FastFadeTimeEnable->setChecked(true);
        ui->FastFadeTimeSlider->setEnabled(true);
        const int position = fastFadeCodeToPosition(fastFade);
        ui->FastFadeTimeSlider->setValue(position);
        ui->FastFadeTimeText->setValue(position * FastFadeStepMs);
    } else {
        ui->FastFadeTimeEnable->setChecked(false);
        ui->FastFadeTimeSlider->setEnabled(false);
        ui->FastFadeTimeText->setValue(0);
    }

    // Any nonzero curve value selects linear dimming.
    if (data->value(ParamKey::DimmingCurve, 0).toInt() != 0)
        ui->LineDimming->setChecked(true);
    else
        ui->CurveDimming->setChecked(true);

    showFlags(ui, FeatureRows, data->value(ParamKey::Dt6DeviceFeatures));
    showFlags(ui, FailureRows, data->value(ParamKey::FailureStatus));

    connectEditors();
    return true;
}

void DT6Device::fastFadeTimeSlider_valueChanged(int value)
{
    // A disabled slider stores nothing, so moves made while fast fade is off leave the stored 0
    // alone.
    if (!ui->FastFadeTimeSlider->isEnabled())
        return;
    ui->FastFadeTimeText->setValue(value * FastFadeStepMs);
    // The keyboard moves the slider without a release: what it shows is stored at once.
    if (const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef())
        data->setValue(ParamKey::FastFadeTime, fastFadePositionToCode(value));
}

void DT6Device::fastFadeTimeSlider_sliderReleased()
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data)
        return;
    // Stores the final position again when the mouse lets go.
    data->setValue(ParamKey::FastFadeTime, fastFadePositionToCode(ui->FastFadeTimeSlider->value()));
}

void DT6Device::lineDimming_toggled(bool checked)
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data)
        return;
    data->setValue(ParamKey::DimmingCurve, checked ? 1 : 0);
}

void DT6Device::fastFadeTimeEnable_toggled(bool checked)
{
    // The slider is enabled first, so that the valueChanged handler, which ignores a disabled
    // slider, can act on the position set next.
    ui->FastFadeTimeSlider->setEnabled(checked);
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (checked) {
        // Turning fast fade on starts at the lowest position the unit allows: for example, minimum
        // 2 gives code 6 and 200 ms.
        const int position = ui->FastFadeTimeSlider->minimum();
        ui->FastFadeTimeSlider->setValue(position);
        ui->FastFadeTimeText->setValue(position * FastFadeStepMs);
        if (data)
            data->setValue(ParamKey::FastFadeTime, fastFadePositionToCode(position));
    } else {
        // Off is stored as code 0, not as a position; the slider keeps its last value but stays
        // disabled.
        ui->FastFadeTimeText->setValue(0);
        if (data)
            data->setValue(ParamKey::FastFadeTime, 0);
    }
}
