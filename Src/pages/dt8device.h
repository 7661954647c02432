#ifndef DT8DEVICE_H
#define DT8DEVICE_H

// The IEC 62386-209 (colour control) page: the unit's status bytes, automatic activation and
// the four colour-temperature limits, kept in mirek and shown in Kelvin and mirek.

#include "devicepage.h"

#include <QList>
#include <QMetaObject>

class QSlider;
class QSpinBox;

namespace Ui {
class DT8Device;
}

class DT8Device : public DevicePage
{
    Q_OBJECT

public:
    explicit DT8Device(QWidget *parent = nullptr);
    ~DT8Device() override;

    bool updatePage() override;
    bool pageFlag() override { return true; }

private slots:
    void gearFeaturesBit_0_clicked(bool checked);
    void tcPHYWarmestLimitSlider_valueChanged(int value);
    void tcPHYCoolestLimitSlider_valueChanged(int value);
    void tcWarmestLimitSlider_valueChanged(int value);
    void tcCoolestLimitSlider_valueChanged(int value);
    void on_TcPHYWarmestLimitValue_editingFinished();
    void on_TcPHYCoolestLimitValue_editingFinished();
    void on_TcWarmestLimitValue_editingFinished();
    void on_TcCoolestLimitValue_editingFinished();

private:
    void connectEditors();
    void disconnectEditors();
    static void showLimit(QSlider *slider, QSpinBox *box, int mirek);
    static void showKelvin(QSpinBox *box, int mirek);
    // Takes the Kelvin value typed in the box for the slider of the limit stored under key.
    void kelvinEdited(QSlider *slider, QSpinBox *box, const char *key, quint64 defaultValue);

    Ui::DT8Device *ui;
    QList<QMetaObject::Connection> m_connections;
    // Set while the page fills its widgets, so that a reload never stores or announces the
    // in-between values the sliders pass while their ranges change.
    bool m_loading = false;
};

#endif // DT8DEVICE_H
