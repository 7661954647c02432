#ifndef COLORSETTINGDIALOG_H
#define COLORSETTINGDIALOG_H

// Picks the colour value stored for a power-on level, a system-failure level or a scene of a
// colour-controllable unit: a colour temperature within the unit's limits, or no colour.

#include "basedialog.h"

#include <QList>
#include <QVariant>

class Ui_ColorSettingDialog;

class ColorSettingDialog : public BaseDialog
{
    Q_OBJECT

public:
    // The colour types of a colour value [type, value]: a colour temperature in mirek, or
    // MASK, no colour at all.
    static constexpr int ColourTemperatureType = 0x20;
    static constexpr int MaskType = 0xFF;
    // Coolest and warmest colour temperature offered when the unit's limits are unknown.
    static constexpr int DefaultCoolestMirek = 85;
    static constexpr int DefaultWarmestMirek = 1000;

    explicit ColorSettingDialog(QWidget *parent = nullptr);
    ~ColorSettingDialog() override;

    // Colour temperature is the only type the dialog edits, and getColour takes the type
    // from the value itself, so this changes nothing.
    void setColourType(int type, int reserved1, int reserved2);

    // Shows colour (a colour value) in the dialog, with the slider within limits (empty, or
    // [coolest, warmest] in mirek; 0xFFFF or more for a limit the unit did not report or that
    // failed to read), runs it and returns the chosen colour value; the input unchanged when
    // the user cancels, and on OK for a colour type the dialog does not edit unless colour
    // control was switched off. Each run starts from its own input, never from what an
    // earlier run left. An empty colour gives MASK without showing the dialog.
    static QList<QVariant> getColour(ColorSettingDialog *dialog, QList<QVariant> colour,
                                     QList<QVariant> limits);

private slots:
    void on_ColorTempSlider_valueChanged(int value);
    void on_ColorTempValue_editingFinished();
    void colorTypeChanged(bool state);

private:
    void prepare(const QList<QVariant> &colour, const QList<QVariant> &limits);
    // What OK gives for the colour value the dialog was prepared with.
    QList<QVariant> result(const QList<QVariant> &colour) const;

    Ui_ColorSettingDialog *ui;
    int colourType = ColourTemperatureType;
};

#endif // COLORSETTINGDIALOG_H
