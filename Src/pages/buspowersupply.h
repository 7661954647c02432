#ifndef BUSPOWERSUPPLY_H
#define BUSPOWERSUPPLY_H

// The IEC 62386-250 page (integrated bus power supply): the supply's nominal and maximum
// currents and its on/off status, which the user may switch.

#include "devicepage.h"

namespace Ui {
class BusPowerSupply;
}

class BusPowerSupply : public DevicePage
{
    Q_OBJECT

public:
    explicit BusPowerSupply(QWidget *parent = nullptr);
    ~BusPowerSupply() override;

    bool updatePage() override;
    bool pageFlag() override { return false; }

private slots:
    void busPowerStatusChanged(bool status);

private:
    Ui::BusPowerSupply *ui;
    bool m_connected = false;
    bool m_loading = false;
};

#endif // BUSPOWERSUPPLY_H
