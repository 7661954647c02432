#ifndef ENERGYREPORTING_H
#define ENERGYREPORTING_H

// The IEC 62386-252 page: the unit's active, apparent and load-side energy and power, with
// an automatic refresh that reloads them from the bus every three seconds while shown.

#include "devicepage.h"

class QLabel;
class QTimer;

namespace Ui {
class EnergyReporting;
}

class EnergyReporting : public DevicePage
{
    Q_OBJECT

public:
    // Time between two automatic refreshes.
    static constexpr int RefreshIntervalMs = 3000;

    explicit EnergyReporting(QWidget *parent = nullptr);
    ~EnergyReporting() override;

    bool updatePage() override;
    bool pageFlag() override { return false; }

    bool isRefreshing() const;

private slots:
    void on_autoFlush_stateChanged(int arg1);
    void energyFlushTimer_timeoutCb();

private:
    Ui::EnergyReporting *ui;
    QTimer *energyFlushTimer;
    // Set while the page fills its widgets, so that a reload never stores the switch back.
    bool m_loading = false;
};

#endif // ENERGYREPORTING_H
