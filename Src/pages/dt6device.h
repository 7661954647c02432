#ifndef DT6DEVICE_H
#define DT6DEVICE_H

// The IEC 62386-207 (LED module) page: fast fade time and dimming curve, edited into the
// parameter set, and the unit's feature and failure flags shown as Yes/No rows.

#include "devicepage.h"

#include <QList>
#include <QMetaObject>

namespace Ui {
class DT6Device;
}

class DT6Device : public DevicePage
{
    Q_OBJECT

public:
    explicit DT6Device(QWidget *parent = nullptr);
    ~DT6Device() override;

    bool updatePage() override;
    bool pageFlag() override { return true; }

    // Fast fade time slider positions (0 to 7, 100 ms each) and the bus codes they stand for.
    static int fastFadePositionToCode(int position);
    static int fastFadeCodeToPosition(int code);

private slots:
    void fastFadeTimeSlider_sliderReleased();
    void fastFadeTimeSlider_valueChanged(int value);
    void lineDimming_toggled(bool checked);
    void fastFadeTimeEnable_toggled(bool checked);

private:
    void connectEditors();
    void disconnectEditors();

    Ui::DT6Device *ui;
    QList<QMetaObject::Connection> m_connections;
};

#endif // DT6DEVICE_H
