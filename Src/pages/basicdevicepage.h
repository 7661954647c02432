#ifndef BASICDEVICEPAGE_H
#define BASICDEVICEPAGE_H

// The IEC 62386-102 page: levels, fade time and rate, the sixteen scenes and the failure and
// power-on colours, shown on the unit's dimming curve, stored on edit and written to the bus.

#include "devicepage.h"

#include "dali/frame.h"
#include "master/unitswrite.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSharedPointer>
#include <QVariantList>
#include <QVector>

#include <array>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QSlider;
class ColorSettingDialog;
class Port;

namespace Ui {
class BasicDevicePage;
}

class BasicDevicePage : public DevicePage
{
    Q_OBJECT

public:
    explicit BasicDevicePage(QWidget *parent = nullptr);
    ~BasicDevicePage() override;

    bool updatePage() override;
    bool pageFlag() override { return true; }

    // The target of the write buttons: an addressing way (short, group, broadcast
    // unaddressed, broadcast) and a short address or group number, kept as one byte.
    void setAddressing(int way, int address);
    int addressingWay() const { return m_addressingWay; }
    int address() const { return m_address; }

    // Shows a colour value on a colour button: "Tc:<K>K", "MASK" or "unknown".
    static void setColourCaption(QPushButton *button, const QVariantList &colour);

private slots:
    void minLevelSlider_valueChanged(int value);
    void minLevelValue_editChanged();
    void minLevel_write_clicked(bool clicked);
    void maxLevelSlider_valueChanged(int value);
    void maxLevelValue_editChanged();
    void maxLevel_write_clicked(bool clicked);
    void failureLevelSilder_valueChanged(int value);
    void failureLevelCheck_clicked(bool checked);
    void failureLevelValue_editChanged();
    void failureColorSetting_clicked();
    void failure_write_clicked(bool clicked);
    void poweronLevelSlider_valueChanged(int value);
    void poweronLevelValue_editChanged();
    void poweronLevelCheck_clicked(bool checked);
    void poweronColorSetting_clicked();
    void poweron_write_clicked(bool clicked);
    void fadeRateSlider_valueChanged(int value);
    void fadeRate_write_clicked(bool clicked);
    void fadeTimeSlider_valueChanged(int value);
    void fadeTimeBase_valueChanged(int arg1);
    void fadeTimeMultiplier_currentIndexChanged(int index);
    void fadeTime_write_clicked(bool clicked);
    void sceneStateChange(int scene, bool state);
    void sceneLevelChange(int scene, double value);
    void sceneColorChange(int scene);
    void sceneWriteClicked(int scene);

private:
    struct SceneRow
    {
        QPushButton *write = nullptr;
        QCheckBox *state = nullptr;
        QDoubleSpinBox *level = nullptr;
        QPushButton *colour = nullptr;
    };

    // One of the two levels that may be MASK (system failure, power-on).
    struct MaskableLevel
    {
        const char *key;
        const char *colourKey;
        QCheckBox *check;
        QSlider *slider;
        QDoubleSpinBox *box;
        QPushButton *colourButton;
        // The slider stands for MASK (its range has no position for 255) until it is moved.
        bool atMask;
    };

    void connectEditors();
    void disconnectEditors();

    QSharedPointer<DeviceData> liveData() const;
    int curve(const DeviceData &data) const;
    void showLevel(QDoubleSpinBox *box, int level, int curve);
    void showPercent(QDoubleSpinBox *box, double percent);
    bool levelTyped(const QDoubleSpinBox *box) const;
    void loadMaskableLevel(MaskableLevel &row, const DeviceData &data, int curve);
    void maskableSliderMoved(MaskableLevel &row, int value);
    void maskableCheckClicked(MaskableLevel &row, bool checked);
    void maskableBoxEdited(MaskableLevel &row);
    void chooseLevelColour(MaskableLevel &row);
    void showFadeTime(int code);
    void showFadeRate(int code);
    void showExtendedFadeTime();
    int extendedMultiplierIndex(const DeviceData &data) const;
    void loadScene(int scene, const DeviceData &data, int curve, bool colourCapable);
    void applySceneState(int scene, bool state, bool keepLevel);
    // Runs the colour dialog for a colour type; Cancel gives the colour back unchanged.
    QVariantList chooseColour(int dialogType, const QVariantList &colour,
                              const QVariantList &limits);

    // Bus writes: each list of frames goes out in one transaction of the bound bus's port.
    QSharedPointer<Port> busPort() const;
    Frame commandFrame(const char *name, int flags, int dtr0 = 0) const;
    Frame dataFrame(const char *name, int value) const;
    void appendColourTemperature(QVector<Frame> &frames, quint16 mirek) const;
    void writeLevel(const char *command, const char *key, int level);
    void writeMaskableLevel(const MaskableLevel &row, const char *command);
    // Sends the frames; on a group's or folder's set, the records of the units addressed
    // then follow what the frames carried (write), or forget it when they broke off.
    void send(const QVector<Frame> &frames, const UnitsWrite &write = UnitsWrite());

    Ui::BasicDevicePage *ui;
    // One dialog serves every colour button; each run starts from the colour it is given.
    ColorSettingDialog *m_colourDialog;
    std::array<SceneRow, 16> m_scenes;
    MaskableLevel m_failure;
    MaskableLevel m_poweron;
    QList<QMetaObject::Connection> m_connections;
    // What each level box was given last by the page, to tell a typed percentage from a
    // box merely left: the two-decimal percentage of a level need not map back to it.
    QHash<const QDoubleSpinBox *, double> m_shownPercent;
    // Set while the page fills its widgets from the parameter set: the editors then only
    // show, so a reload never writes into the set.
    bool m_loading = false;
    int m_addressingWay = 0;
    quint8 m_address = 0;
};

#endif // BASICDEVICEPAGE_H
