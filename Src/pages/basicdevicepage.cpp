/*
 * Presents one unit's parameter set, which is held weakly, as level, fade and scene editors, and
 * stores each user edit back into that set. updatePage drops and remakes every signal connection,
 * then fills the widgets with m_loading raised, so the handlers that the filling triggers return
 * without storing. Levels are kept as arc values and shown as percentages on the unit's dimming
 * curve through DALI_Instruction. The system failure and power-on levels share one MaskableLevel
 * routine, in which an unchecked box means MASK. Fade time and fade rate share one byte, and the
 * extended fade time packs a multiplier index with a base count.
 */
#include "basicdevicepage.h"
#include "ui_basicdevicepage.h"

#include "pagevalues.h"

#include "master/operationlevel.h"

#include "dali/dali_instruction.h"
#include "dialogs/colorsettingdialog.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "data/virtual102data.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Used when the set holds no MaxLevel, both when the page loads and when the minimum slider is
// clamped.
constexpr int DefaultMaxLevel = 254;

// Extended fade time multipliers of FadeTimeMultiplier, by index, in milliseconds.
constexpr int ExtendedMultiplierMs[] = {0, 100, 1000, 10000, 60000};
// Must match the length of ExtendedMultiplierMs: showExtendedFadeTime treats any index outside
// 0..Count-1 as no duration instead of reading past the array.
constexpr int ExtendedMultiplierCount = 5;

// Puts the raw arc level in brackets after the percent sign, e.g. level 254 gives "% [254]".
QString levelSuffix(int level)
{
    return QStringLiteral("% [%1]").arg(level);
}

// Fade time code to seconds as 0.5 * sqrt(2^code): code 4 gives 0.5 * 4 = 2.0 s, and code 1 gives
// about 0.707 s. Code 0 never reaches this, because showFadeTime handles it apart.
double fadeTimeSeconds(int code)
{
    return 0.5 * std::sqrt(std::pow(2.0, code));
}

// Fade rate code to steps as 506 / sqrt(2^code): code 1 gives about 357.8, and code 7 gives 506 /
// 11.31, about 44.7.
double fadeRateSteps(int code)
{
    return 506.0 / std::sqrt(std::pow(2.0, code));
}

} // namespace

// Makes no connections. Editors are connected by updatePage, so widgets changed before the first
// load reach no handler. The colour dialog is parented to the page, so Qt deletes it with the
// page.
BasicDevicePage::BasicDevicePage(QWidget *parent)
    : DevicePage(tr("基本设置(Part 102)"), BasicParameters, parent)
    , ui(new Ui::BasicDevicePage)
    , m_colourDialog(new ColorSettingDialog(this))
{
    // Must run before the scene lookups below, because findChild only finds the widgets that
    // setupUi creates.
    ui->setupUi(this);
    m_colourDialog->setModal(true);
    // Scene widgets are found by their object names "Scene_<n>_Write/State/Level/Color". A widget
    // not found leaves its pointer null, and every scene handler checks for that.
    for (int n = 0; n < ParamKey::SceneCount; ++n) {
        SceneRow &row = m_scenes[n];
        row.write = ui->SceneSetting->findChild<QPushButton *>(
                QStringLiteral("Scene_%1_write").arg(n));
        row.state
                = ui->SceneSetting->findChild<QCheckBox *>(QStringLiteral("Scene_%1_State").arg(n));
        row.level = ui->SceneSetting->findChild<QDoubleSpinBox *>(
                QStringLiteral("Scene_%1_Level").arg(n));
        // A level counts once typing ends: the first keystroke of "10" alone would be the
        // box's minimum, which switches the scene off.
        if (row.level)
            row.level->setKeyboardTracking(false);
        row.colour = ui->SceneSetting->findChild<QPushButton *>(
                QStringLiteral("Scene_%1_Color").arg(n));
    }
    // atMask starts false. loadMaskableLevel sets it from the stored level on every load.
    m_failure = {ParamKey::SystemFailureLevel,
                 ParamKey::SystemFailureColourValue,
                 ui->FailureLevelCheck,
                 ui->FailureLevelSilder,
                 ui->FailureLevelValue,
                 ui->FailureColorSetting,
                 false};
    m_poweron = {ParamKey::PoweronLevel,
                 ParamKey::PoweronColourValue,
                 ui->PoweronLevelCheck,
                 ui->PoweronLevelSlider,
                 ui->PoweronLevelValue,
                 ui->PoweronColorSetting,
                 false};
}

BasicDevicePage::~BasicDevicePage()
{
    // A focused level box finishes its edit when the widgets go, after this part of the
    // page is gone: its handler must no longer be reached.
    disconnectEditors();
    delete ui;
}

// The address is cut to one byte, e.g. 300 is kept as 44.
void BasicDevicePage::setAddressing(int way, int address)
{
    m_addressingWay = way;
    m_address = quint8(address);
}

// Returns null once the data has been released. Every handler checks for null and then does
// nothing.
QSharedPointer<DeviceData> BasicDevicePage::liveData() const
{
    return m_deviceData.toStrongRef();
}

// A set with no DimmingCurve key is shown on curve 0.
int BasicDevicePage::curve(const DeviceData &data) const
{
    return data.value(ParamKey::DimmingCurve, 0).toInt();
}

// Each connection is recorded, so that disconnectEditors drops exactly these. Calling this twice
// without disconnecting would run every handler twice, which is why updatePage disconnects first.
void BasicDevicePage::connectEditors()
{
    auto add = [this](QMetaObject::Connection c) {
        m_connections.append(c);
    };

    add(connect(ui->MaxLevelSlider, &QSlider::valueChanged, this,
                &BasicDevicePage::maxLevelSlider_valueChanged));
    // editingFinished fires on Enter and on focus loss, so a value being typed is not applied
    // halfway. Because it also fires when the box is merely left, the handlers filter through
    // levelTyped.
    add(connect(ui->MaxLevelValue, &QDoubleSpinBox::editingFinished, this,
                &BasicDevicePage::maxLevelValue_editChanged));
    add(connect(ui->MaxLevelWrite, &QPushButton::clicked, this,
                &BasicDevicePage::maxLevel_write_clicked));
    add(connect(ui->MinLevelSlider, &QSlider::valueChanged, this,
                &BasicDevicePage::minLevelSlider_valueChanged));
    add(connect(ui->MinLevelValue, &QDoubleSpinBox::editingFinished, this,
                &BasicDevicePage::minLevelValue_editChanged));
    add(connect(ui->MinLevelWrite, &QPushButton::clicked, this,
                &BasicDevicePage::minLevel_write_clicked));
    add(connect(ui->FailureLevelSilder, &QSlider::valueChanged, this,
                &BasicDevicePage::failureLevelSilder_valueChanged));
    add(connect(ui->FailureLevelValue, &QDoubleSpinBox::editingFinished, this,
                &BasicDevicePage::failureLevelValue_editChanged));
    add(connect(ui->FailureLevelCheck, &QCheckBox::clicked, this,
                &BasicDevicePage::failureLevelCheck_clicked));
    add(connect(ui->FailureColorSetting, &QPushButton::clicked, this,
                &BasicDevicePage::failureColorSetting_clicked));
    add(connect(ui->FailureLevelWrite, &QPushButton::clicked, this,
                &BasicDevicePage::failure_write_clicked));
    add(connect(ui->PoweronLevelSlider, &QSlider::valueChanged, this,
                &BasicDevicePage::poweronLevelSlider_valueChanged));
    add(connect(ui->PoweronLevelValue, &QDoubleSpinBox::editingFinished, this,
                &BasicDevicePage::poweronLevelValue_editChanged));
    add(connect(ui->PoweronLevelCheck, &QCheckBox::clicked, this,
                &BasicDevicePage::poweronLevelCheck_clicked));
    add(connect(ui->PoweronColorSetting, &QPushButton::clicked, this,
                &BasicDevicePage::poweronColorSetting_clicked));
    add(connect(ui->PoweronLevelWrite, &QPushButton::clicked, this,
                &BasicDevicePage::poweron_write_clicked));
    add(connect(ui->FadeRateSlider, &QSlider::valueChanged, this,
                &BasicDevicePage::fadeRateSlider_valueChanged));
    add(connect(ui->FadeRateWrite, &QPushButton::clicked, this,
                &BasicDevicePage::fadeRate_write_clicked));
    add(connect(ui->FadeTimeSlider, &QSlider::valueChanged, this,
                &BasicDevicePage::fadeTimeSlider_valueChanged));
    add(connect(ui->FadeTimeWrite, &QPushButton::clicked, this,
                &BasicDevicePage::fadeTime_write_clicked));
    // QOverload picks the int signal from the overloaded valueChanged and currentIndexChanged
    // signals.
    add(connect(ui->FadeTimeBase, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &BasicDevicePage::fadeTimeBase_valueChanged));
    add(connect(ui->FadeTimeMultiplier, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &BasicDevicePage::fadeTimeMultiplier_currentIndexChanged));

    // A level typed equal to the one shown changes nothing on the page, but is set.
    const auto typedAgain = [this](QDoubleSpinBox *box, const QString &key) {
        // The connections from connectTyping go into m_connections, so they are dropped and remade
        // together with the rest.
        for (const QMetaObject::Connection &c : connectTyping(box, [this, box, key]() {
                 // The data is fetched again at call time, because the page may have lost it since
                 // the connection was made.
                 const QSharedPointer<DeviceData> data = liveData();
                 // A disabled box, such as a level at MASK, stores nothing.
                 if (data && !m_loading && box->isEnabled())
                     storeTypedAgain(*data, key);
             })) {
            m_connections.append(c);
        }
    };
    typedAgain(ui->MinLevelValue, QLatin1String(ParamKey::MinLevel));
    typedAgain(ui->MaxLevelValue, QLatin1String(ParamKey::MaxLevel));
    typedAgain(m_failure.box, QLatin1String(m_failure.key));
    typedAgain(m_poweron.box, QLatin1String(m_poweron.key));

    // Scene handlers capture the scene index n by value, so one lambda serves each row.
    for (int n = 0; n < ParamKey::SceneCount; ++n) {
        const SceneRow &row = m_scenes[n];
        if (row.level)
            typedAgain(row.level, ParamKey::sceneLevelKey(n));
        if (row.state)
            add(connect(row.state, &QCheckBox::clicked, this,
                        [this, n](bool state) { sceneStateChange(n, state); }));
        if (row.level)
            add(connect(row.level, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                        [this, n](double value) { sceneLevelChange(n, value); }));
        if (row.colour)
            add(connect(row.colour, &QPushButton::clicked, this,
                        [this, n]() { sceneColorChange(n); }));
        if (row.write)
            add(connect(row.write, &QPushButton::clicked, this,
                        [this, n]() { sceneWriteClicked(n); }));
    }
}

// The list is cleared so that the next connectEditors starts from an empty record.
void BasicDevicePage::disconnectEditors()
{
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
}

// The suffix shows the raw level, and the value is the percentage of that level on the given
// curve.
void BasicDevicePage::showLevel(QDoubleSpinBox *box, int level, int curve)
{
    box->setSuffix(levelSuffix(level));
    showPercent(box, DALI_Instruction::arcToPercent(level, curve));
}

// The value the box actually holds is recorded, not the percent passed in, since the box rounds to
// its decimals. levelTyped compares against that rounded figure, e.g. 33.3333 is recorded as
// 33.33.
void BasicDevicePage::showPercent(QDoubleSpinBox *box, double percent)
{
    box->setValue(percent);
    m_shownPercent.insert(box, box->value());
}

// A box the page never filled compares against -1.0, so any value in it counts as typed.
bool BasicDevicePage::levelTyped(const QDoubleSpinBox *box) const
{
    return box->value() != m_shownPercent.value(box, -1.0);
}

// Returns false and leaves the widgets untouched when there is no data.
bool BasicDevicePage::updatePage()
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data)
        return false;
    const int curveValue = curve(*data);

    // Reconnecting before filling means the setValue calls below reach the handlers, which
    // m_loading makes return early.
    disconnectEditors();
    connectEditors();

    m_loading = true;
    // A set without MinLevel is shown at level 0.
    const int minLevel = data->value(ParamKey::MinLevel, 0).toInt();
    ui->MinLevelSlider->setValue(minLevel);
    showLevel(ui->MinLevelValue, minLevel, curveValue);
    const int maxLevel = data->value(ParamKey::MaxLevel, DefaultMaxLevel).toInt();
    ui->MaxLevelSlider->setValue(maxLevel);
    showLevel(ui->MaxLevelValue, maxLevel, curveValue);

    loadMaskableLevel(m_failure, *data, curveValue);
    loadMaskableLevel(m_poweron, *data, curveValue);

    // The colour buttons of both maskable rows are shown only when the set's device types include
    // the colour type. Their captions are refreshed only then.
    const bool colourCapable
            = data->intList(ParamKey::DeviceTypes).contains(PageValue::ColourDeviceType);
    for (MaskableLevel *row : {&m_failure, &m_poweron}) {
        row->colourButton->setVisible(colourCapable);
        if (colourCapable)
            setColourCaption(row->colourButton,
                             data->value(row->colourKey, PageValue::maskColour()).toList());
    }

    // Only the low byte is used. Its high nibble is the fade time and its low nibble the fade
    // rate, e.g. 0x47 (71) gives time 4 and rate 7.
    const int fade = data->value(ParamKey::FadeTimeRate, 0).toInt() & 0xFF;
    const int fadeTime = fade / 16;
    int fadeRate = fade % 16;
    ui->FadeTimeSlider->setValue(fadeTime);
    showFadeTime(fadeTime);
    // Filled for every fade time, so that moving the fade time to 0 shows this unit's
    // extended fade time rather than the previous unit's.
    const int extended = data->value(ParamKey::ExtendFadeTime, 0).toInt();
    // ExtendFadeTime holds the multiplier index above bit 3 and the base minus one in the low
    // nibble. For example, 0x23 (35) gives index 2 (1000 ms) and base 3 + 1 = 4, which is shown as
    // 4 s.
    ui->FadeTimeMultiplier->setCurrentIndex(extendedMultiplierIndex(*data));
    ui->FadeTimeBase->setValue(extended % 16 + 1);
    showExtendedFadeTime();
    // A stored rate of 0 is shown as 1. Nothing is stored here, because m_loading keeps the slider
    // handler out.
    if (fadeRate == 0)
        fadeRate = 1;
    ui->FadeRateSlider->setValue(fadeRate);
    showFadeRate(fadeRate);

    for (int n = 0; n < ParamKey::SceneCount; ++n)
        loadScene(n, *data, curveValue, colourCapable);
    // Cleared before the signals below, so that the receivers see a finished page.
    m_loading = false;

    // The main window bounds its dimming slider by the shown unit's limits.
    emit valueChanged(QString::fromLatin1(ParamKey::MinLevel), ui->MinLevelSlider->value());
    emit valueChanged(QString::fromLatin1(ParamKey::MaxLevel), ui->MaxLevelSlider->value());
    return true;
}

// A set without the row's key loads as MASK.
void BasicDevicePage::loadMaskableLevel(MaskableLevel &row, const DeviceData &data, int curve)
{
    const int level = data.value(row.key, PageValue::MaskLevel).toInt();
    // setSpecialValueText makes the box show the MASK text while its value is at its minimum. The
    // suffix shows the MASK level in brackets.
    if (level == PageValue::MaskLevel) {
        row.check->setChecked(false);
        row.slider->setEnabled(false);
        row.box->setEnabled(false);
        row.box->setSpecialValueText(QString::fromLatin1(PageValue::MaskText));
        row.box->setSuffix(QStringLiteral("[%1]").arg(PageValue::MaskLevel));
        // The disabled slider is parked at its maximum. atMask tells the handlers that this
        // position does not stand for a stored level.
        row.slider->setValue(row.slider->maximum());
        row.atMask = true;
        // Recording through showPercent keeps a later focus loss from counting as a typed level.
        showPercent(row.box, DALI_Instruction::arcToPercent(PageValue::MaskLevel, curve));
    } else {
        row.check->setChecked(true);
        row.slider->setEnabled(true);
        row.box->setEnabled(true);
        row.box->setSpecialValueText(QString());
        row.slider->setValue(level);
        row.atMask = false;
        showLevel(row.box, level, curve);
    }
}

// Bits 4–6 of ExtendFadeTime, e.g. 35 / 16 = 2. Indices 5 to 7 can result, but the multiplier list
// has no entry for them.
int BasicDevicePage::extendedMultiplierIndex(const DeviceData &data) const
{
    return (data.value(ParamKey::ExtendFadeTime, 0).toInt() / 16) % 8;
}

// Code 0 means the extended fade time applies, so the extended editors are enabled only then.
void BasicDevicePage::showFadeTime(int code)
{
    if (code != 0) {
        ui->FadeTimeValue->setValue(fadeTimeSeconds(code));
        ui->ExtendedFadeTime->setEnabled(false);
        ui->FadeTimeValue->setSuffix(QStringLiteral("[%1]").arg(code));
    } else {
        ui->FadeTimeValue->setValue(0);
        ui->ExtendedFadeTime->setEnabled(true);
        ui->FadeTimeValue->setSuffix(QStringLiteral("extendFadeTime [0]"));
    }
}

void BasicDevicePage::showFadeRate(int code)
{
    ui->FadeRateValue->setValue(fadeRateSteps(code));
    ui->FadeRateValue->setSuffix(QStringLiteral("[%1]").arg(code));
}

// Picks the unit from the duration. Base 4 at index 2 is 4000 ms, shown as 4 s. Base 16 at index 4
// is 960000 ms, shown as 16 min.
void BasicDevicePage::showExtendedFadeTime()
{
    const int index = ui->FadeTimeMultiplier->currentIndex();
    // A stored multiplier the list has no entry for shows no duration.
    const qint64 ms = index >= 0 && index < ExtendedMultiplierCount
            ? qint64(ui->FadeTimeBase->value()) * ExtendedMultiplierMs[index]
            : 0;
    if (ms < 1000) {
        ui->FadeTimeRes->setSuffix(QStringLiteral("ms"));
        ui->FadeTimeRes->setValue(double(ms));
    } else if (ms < 60000) {
        ui->FadeTimeRes->setSuffix(QStringLiteral("s"));
        ui->FadeTimeRes->setValue(ms / 1000.0);
    } else {
        ui->FadeTimeRes->setSuffix(QStringLiteral("min"));
        ui->FadeTimeRes->setValue(ms / 60000.0);
    }
}

// Level editors ------------------------------------------------------------------------

void BasicDevicePage::minLevelSlider_valueChanged(int value)
{
    // Handles the slider and, through the box handler, typed percentages as well.
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    const int curveValue = curve(*data);
    // The minimum is kept between MinPhyLevel and the current maximum, e.g. with lo 85 and hi 200,
    // a move to 50 becomes 85. The signal blocker stops the corrective setValue from running this
    // handler again.
    const int lo = data->value(ParamKey::MinPhyLevel, 0).toInt();
    const int hi = data->value(ParamKey::MaxLevel, DefaultMaxLevel).toInt();
    if (value < lo || value > hi) {
        value = value < lo ? lo : hi;
        const QSignalBlocker blocker(ui->MinLevelSlider);
        ui->MinLevelSlider->setValue(value);
    }
    // The box, the stored MinLevel and the emitted value all use the clamped value.
    showLevel(ui->MinLevelValue, value, curveValue);
    storeEdit(*data, ParamKey::MinLevel, value);
    emit valueChanged(QString::fromLatin1(ParamKey::MinLevel), value);
}

// Converts the typed percentage to an arc level and lets the slider handler clamp, show and store
// it. QSlider emits only on a change, so an equal level is stored by the typedAgain connection.
void BasicDevicePage::minLevelValue_editChanged()
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading || !levelTyped(ui->MinLevelValue))
        return;
    ui->MinLevelSlider->setValue(
            DALI_Instruction::percentToArc(ui->MinLevelValue->value(), curve(*data)));
}

void BasicDevicePage::maxLevelSlider_valueChanged(int value)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    // The maximum is clamped only from below, by the stored MinLevel. Above that, only the
    // slider's own range bounds it.
    const int lo = data->value(ParamKey::MinLevel, 0).toInt();
    if (value < lo) {
        value = lo;
        const QSignalBlocker blocker(ui->MaxLevelSlider);
        ui->MaxLevelSlider->setValue(value);
    }
    showLevel(ui->MaxLevelValue, value, curve(*data));
    storeEdit(*data, ParamKey::MaxLevel, value);
    emit valueChanged(QString::fromLatin1(ParamKey::MaxLevel), value);
}

void BasicDevicePage::maxLevelValue_editChanged()
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading || !levelTyped(ui->MaxLevelValue))
        return;
    ui->MaxLevelSlider->setValue(
            DALI_Instruction::percentToArc(ui->MaxLevelValue->value(), curve(*data)));
}

// A moved slider holds a real level, so the row stops standing for MASK.
void BasicDevicePage::maskableSliderMoved(MaskableLevel &row, int value)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    row.atMask = false;
    showLevel(row.box, value, curve(*data));
    storeEdit(*data, row.key, value);
}

// Enables or disables both editors to match the check box before storing.
void BasicDevicePage::maskableCheckClicked(MaskableLevel &row, bool checked)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    row.slider->setEnabled(checked);
    row.box->setEnabled(checked);
    if (checked) {
        row.box->setSpecialValueText(QString());
        // A slider still parked at the MASK position would mean its maximum, so the stored
        // MinLevel is used instead.
        const int level
                = row.atMask ? data->value(ParamKey::MinLevel, 0).toInt() : row.slider->value();
        showLevel(row.box, level, curve(*data));
        storeEdit(*data, row.key, level);
    } else {
        // Unchecking stores the MASK level and shows 0 in the box, with the MASK text set as its
        // special value text.
        row.box->setSpecialValueText(QString::fromLatin1(PageValue::MaskText));
        showPercent(row.box, 0);
        storeEdit(*data, row.key, PageValue::MaskLevel);
    }
}

// Ignores a box that was left without a new percentage.
void BasicDevicePage::maskableBoxEdited(MaskableLevel &row)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading || !levelTyped(row.box))
        return;
    const int level = DALI_Instruction::percentToArc(row.box->value(), curve(*data));
    // A slider still parked at its MASK position may already stand at the level typed;
    // the level is stored all the same.
    if (row.slider->value() == level)
        maskableSliderMoved(row, level);
    else
        row.slider->setValue(level);
}

// The failure and power-on handlers only pick the MaskableLevel row they act on.
void BasicDevicePage::failureLevelSilder_valueChanged(int value)
{
    maskableSliderMoved(m_failure, value);
}

void BasicDevicePage::failureLevelCheck_clicked(bool checked)
{
    maskableCheckClicked(m_failure, checked);
}

void BasicDevicePage::failureLevelValue_editChanged()
{
    maskableBoxEdited(m_failure);
}

void BasicDevicePage::poweronLevelSlider_valueChanged(int value)
{
    maskableSliderMoved(m_poweron, value);
}

void BasicDevicePage::poweronLevelValue_editChanged()
{
    maskableBoxEdited(m_poweron);
}

void BasicDevicePage::poweronLevelCheck_clicked(bool checked)
{
    maskableCheckClicked(m_poweron, checked);
}

// Fade editors -------------------------------------------------------------------------

void BasicDevicePage::fadeRateSlider_valueChanged(int value)
{
    // Each fade handler returns early while loading, so filling the sliders stores nothing.
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    showFadeRate(value);
    // Rebuilds the whole byte from both sliders, e.g. time 4 and rate 7 give 64 + 7 = 71, and tags
    // the edit with the part that changed.
    storeEditPart(*data, ParamKey::FadeTimeRate, Virtual102Data::FadeRatePart,
                  (ui->FadeTimeSlider->value() * 16) % 256 + value % 16);
}

void BasicDevicePage::fadeTimeSlider_valueChanged(int value)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    showFadeTime(value);
    storeEditPart(*data, ParamKey::FadeTimeRate, Virtual102Data::FadeTimePart,
                  (value * 16) % 256 + ui->FadeRateSlider->value() % 16);
}

// The base is stored minus one in the low nibble, e.g. index 2 with base 4 gives 32 + 3 = 35. With
// no current multiplier, the index already stored is kept.
void BasicDevicePage::fadeTimeBase_valueChanged(int arg1)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    showExtendedFadeTime();
    int index = ui->FadeTimeMultiplier->currentIndex();
    if (index < 0)
        index = extendedMultiplierIndex(*data);
    storeEdit(*data, ParamKey::ExtendFadeTime, (index % 8) * 16 + (arg1 - 1));
}

// A combo box with no current item reports -1 and stores nothing.
void BasicDevicePage::fadeTimeMultiplier_currentIndexChanged(int index)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading || index < 0)
        return;
    showExtendedFadeTime();
    storeEdit(*data, ParamKey::ExtendFadeTime, (index % 8) * 16 + (ui->FadeTimeBase->value() - 1));
}

// Colour caption -----------------------------------------------------------------------

void BasicDevicePage::setColourCaption(QPushButton *button, const QVariantList &colour)
{
    // The icon is cleared every time. An empty colour list leaves the text as it was.
    button->setIcon(QIcon());
    if (colour.isEmpty())
        return;
    // Only the low byte of the first element gives the colour type.
    const int type = colour.at(0).toInt() & 0xFF;
    if (type == PageValue::ColourTypeMask) {
        button->setText(QString::fromLatin1(PageValue::MaskText));
    } else if (type & PageValue::ColourTypeTc) {
        // A Tc colour without a second element is read as the Tc MASK value. Other values are
        // converted to kelvin and cut to 16 bits for the caption.
        const quint16 mirek
                = colour.size() > 1 ? quint16(colour.at(1).toUInt()) : PageValue::TcMask;
        if (mirek == PageValue::TcMask)
            button->setText(QString::fromLatin1(PageValue::MaskText));
        else
            button->setText(
                    QStringLiteral("Tc:%1K").arg(quint16(DALI_Instruction::mirekToKelvin(mirek))));
    } else {
        button->setText(QStringLiteral("unknown"));
    }
}
