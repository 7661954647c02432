#ifndef LAMPINFOMATION_H
#define LAMPINFOMATION_H

// The IEC 62386-251 luminaire information page: manufacture date, powers, mains voltages,
// light output, colour rendering, colour temperature, light distribution and two texts.

#include "devicepage.h"

class QLineEdit;

namespace Ui {
class LampInfomation;
}

class LampInfomation : public DevicePage
{
    Q_OBJECT

public:
    explicit LampInfomation(QWidget *parent = nullptr);
    ~LampInfomation() override;

    bool updatePage() override;
    bool pageFlag() override { return true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_Year_valueChanged(int arg1);
    void on_Week_valueChanged(int arg1);
    void on_NomialInputPower_valueChanged(int arg1);
    void on_MinDimLevelPower_valueChanged(int arg1);
    void on_NominalMinMainsVoltage_valueChanged(int arg1);
    void on_NominalMaxMainsVoltage_valueChanged(int arg1);
    void on_NominalLightOutput_valueChanged(int arg1);
    void on_CRI_valueChanged(int arg1);
    void on_CCT_valueChanged(int arg1);
    void on_LightType_valueChanged(int arg1);
    void on_LuminaireColor_editingFinished();
    void on_LuminaireIdentification_editingFinished();

private:
    void store(const char *key, const QVariant &value);
    // Stores the box's text under the key unless it is the stored text as the box shows it.
    void storeText(const char *key, const QLineEdit *edit, int fieldBytes);
    void showLightType(int type);

    Ui::LampInfomation *ui;
    // Set while the page fills its boxes, so that a reload never stores what a box shows.
    bool m_loading = false;
    // Set by typing in the light-type box, to tell a typed 0 from a step up.
    bool m_lightTypeTyped = false;
};

#endif // LAMPINFOMATION_H
