// The scene rows and the colour buttons of the basic page: a scene is switched on or off, its
// level edited in percent, and colours chosen for it and for the failure and power-on levels.

#include "basicdevicepage.h"
#include "ui_basicdevicepage.h"

#include "pagevalues.h"

#include "dali/dali_instruction.h"
#include "dialogs/colorsettingdialog.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"

#include <QSignalBlocker>

namespace {

// The colour-temperature limits the colour dialog offers when the unit reported none.
constexpr unsigned DefaultTcCoolest = 83;
// Passed as the fallbacks to PageValue::unsignedValue when the set's own Tc limits are used by
// colourLimits.
constexpr unsigned DefaultTcWarmest = 1000;
// A scene switched on starts at half light on the standard curve.
constexpr double SceneOnPercent = 50.0;

// Only a Tc colour has limits, given as [coolest, warmest]. Any other type gets an empty list.
QVariantList colourLimits(const DeviceData &data, int colourType)
{
    if (colourType != PageValue::ColourTypeTc)
        return {};
    return {PageValue::unsignedValue(data.value(ParamKey::ColourTcCoolest), DefaultTcCoolest),
            PageValue::unsignedValue(data.value(ParamKey::ColourTcWarmest), DefaultTcWarmest)};
}

// An empty colour list gives type 0.
int colourType(const QVariantList &colour)
{
    return colour.isEmpty() ? 0 : colour.at(0).toInt();
}

} // namespace

// Rows lacking a state box or a level box are skipped. A missing level reads as MASK, and a
// missing colour reads as the mask colour.
void BasicDevicePage::loadScene(int scene, const DeviceData &data, int curve, bool colourCapable)
{
    const SceneRow &row = m_scenes[scene];
    if (!row.state || !row.level)
        return;
    const int level = data.value(ParamKey::sceneLevelKey(scene), PageValue::MaskLevel).toInt();
    const QVariantList colour
            = data.value(ParamKey::sceneColorValueKey(scene), PageValue::maskColour()).toList();
    const double percent = DALI_Instruction::arcToPercent(level, curve);
    if (row.colour)
        row.colour->setVisible(colourCapable);

    // On a colour unit, a scene is off only when both its level and its colour type are MASK. A
    // MASK level with a colour keeps the scene on, with the box at its minimum.
    if (colourCapable) {
        if (level == PageValue::MaskLevel && colourType(colour) == PageValue::ColourTypeMask) {
            row.level->setValue(row.level->minimum());
            row.state->setChecked(false);
            row.level->setEnabled(false);
            if (row.colour)
                row.colour->setEnabled(false);
        } else {
            row.state->setChecked(true);
            row.level->setEnabled(true);
            if (row.colour)
                row.colour->setEnabled(true);
            row.level->setValue(level == PageValue::MaskLevel ? row.level->minimum() : percent);
        }
        if (row.colour)
            setColourCaption(row.colour, colour);
    } else if (level == PageValue::MaskLevel) {
        row.level->setValue(row.level->minimum());
        row.state->setChecked(false);
        row.level->setEnabled(false);
    } else {
        row.level->setValue(percent);
        row.state->setChecked(true);
        row.level->setEnabled(true);
    }
}

// A click on the check box resets the level to half light rather than keeping the box's value.
void BasicDevicePage::sceneStateChange(int scene, bool state)
{
    applySceneState(scene, state, false);
}

// keepLevel: the scene is switched on by an edit of its level, which then stores that level
// itself; resetting the box to half light would show one level and store another.
void BasicDevicePage::applySceneState(int scene, bool state, bool keepLevel)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    const SceneRow &row = m_scenes[scene];
    if (!row.level)
        return;
    const QString colourKey = ParamKey::sceneColorValueKey(scene);
    QVariantList colour = data->value(colourKey, PageValue::maskColour()).toList();
    // isHidden reads the button's own visibility, which loadScene sets from the unit's colour
    // capability.
    const bool colourShown = row.colour && !row.colour->isHidden();

    row.level->setEnabled(state);
    if (row.colour)
        row.colour->setEnabled(state);

    // Switching off stores the MASK level.
    int level = PageValue::MaskLevel;
    if (state) {
        if (keepLevel) {
            level = DALI_Instruction::percentToArc(row.level->value(), curve(*data));
        } else {
            // Blocked so that setValue does not run sceneLevelChange, which would store a level of
            // its own.
            const QSignalBlocker blocker(row.level);
            row.level->setValue(SceneOnPercent);
            level = DALI_Instruction::percentToArc(SceneOnPercent, 0);
        }
    } else {
        const QSignalBlocker blocker(row.level);
        row.level->setValue(row.level->minimum());
        // With a colour shown, switching off also turns the colour's type into MASK, adding the
        // type element when the list is empty.
        if (colourShown) {
            if (colour.isEmpty())
                colour.append(PageValue::ColourTypeMask);
            else
                colour[0] = PageValue::ColourTypeMask;
        }
    }
    storeEdit(*data, ParamKey::sceneLevelKey(scene), level);
    if (colourShown) {
        storeEdit(*data, colourKey, colour);
        setColourCaption(row.colour, colour);
    }
}

// A value at the box's minimum stands for MASK, and any other value stands for a level on the
// unit's curve.
void BasicDevicePage::sceneLevelChange(int scene, double value)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    const SceneRow &row = m_scenes[scene];
    if (!row.state || !row.level)
        return;
    if (value != row.level->minimum()) {
        // Switching on here goes through applySceneState with keepLevel, so the level typed is the
        // one stored.
        if (!row.state->isChecked()) {
            row.state->setChecked(true);
            applySceneState(scene, true, true);
        }
        storeEdit(*data, ParamKey::sceneLevelKey(scene),
                  DALI_Instruction::percentToArc(value, curve(*data)));
    } else {
        // With a colour set the scene stays in use with a MASK level. A unit without colour
        // has none, whatever the hidden button still reads from a unit shown before.
        const bool colourShown = row.colour && !row.colour->isHidden();
        // When the button is missing or hidden, the caption is not read, and the scene is switched
        // off.
        if (!colourShown || row.colour->text() == QLatin1String(PageValue::MaskText)) {
            row.state->setChecked(false);
            applySceneState(scene, false, false);
        }
        storeEdit(*data, ParamKey::sceneLevelKey(scene), PageValue::MaskLevel);
    }
}

// The dialog always opens as a Tc dialog. Since Cancel returns the colour unchanged, the store
// below then rewrites the same value.
void BasicDevicePage::sceneColorChange(int scene)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    const SceneRow &row = m_scenes[scene];
    if (!row.colour || !row.level || !row.state)
        return;
    const QString colourKey = ParamKey::sceneColorValueKey(scene);
    const QVariantList colour = data->value(colourKey, PageValue::maskColour()).toList();
    const QVariantList result = chooseColour(PageValue::ColourTypeTc, colour,
                                             colourLimits(*data, colourType(colour)));
    storeEdit(*data, colourKey, result);
    setColourCaption(row.colour, result);

    // A MASK colour with the box at its minimum leaves nothing in use, so the row is disabled and
    // unchecked. Any other result enables it.
    const bool noColour = colourType(result) == PageValue::ColourTypeMask;
    const bool noLevel = row.level->value() == row.level->minimum();
    if (noColour && noLevel) {
        row.colour->setEnabled(false);
        row.level->setEnabled(false);
        row.state->setChecked(false);
    } else {
        row.colour->setEnabled(true);
        row.level->setEnabled(true);
        row.state->setEnabled(true);
    }
}

// The dialog opens as Tc only for a stored Tc colour, and as type 0 otherwise. Limits are given
// only for Tc.
void BasicDevicePage::chooseLevelColour(MaskableLevel &row)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data || m_loading)
        return;
    const QVariantList colour = data->value(row.colourKey, PageValue::maskColour()).toList();
    const int type = colourType(colour);
    const QVariantList result
            = chooseColour(type == PageValue::ColourTypeTc ? PageValue::ColourTypeTc : 0, colour,
                           colourLimits(*data, type));
    storeEdit(*data, row.colourKey, result);
    setColourCaption(row.colourButton, result);
}

void BasicDevicePage::failureColorSetting_clicked()
{
    chooseLevelColour(m_failure);
}

void BasicDevicePage::poweronColorSetting_clicked()
{
    chooseLevelColour(m_poweron);
}

// The one shared dialog is reconfigured before each run, so a previous run's type does not carry
// over.
QVariantList BasicDevicePage::chooseColour(int dialogType, const QVariantList &colour,
                                           const QVariantList &limits)
{
    m_colourDialog->setColourType(dialogType, 0, 0);
    return ColorSettingDialog::getColour(m_colourDialog, colour, limits);
}
