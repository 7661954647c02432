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
    // Whether the page says that the shown unit did not answer its last refresh.
    bool showsStale() const;

private slots:
    void on_autoFlush_stateChanged(int arg1);
    void energyFlushTimer_timeoutCb();

private:
    // The end of a refresh's load: a load that succeeded shows the new readings, one that
    // failed marks the readings shown as stale.
    void refreshEnded(bool loaded);
    void showRefreshState();

    Ui::EnergyReporting *ui;
    QTimer *energyFlushTimer;
    QLabel *m_refreshState;
    // The load a refresh asked for, until the master reports its end.
    QWeakPointer<DeviceData> m_refreshing;
    QMetaObject::Connection m_loadFinished;
    QMetaObject::Connection m_loadFailed;
    // The unit whose last refresh failed: its readings shown are the last ones read.
    QWeakPointer<DeviceData> m_stale;
    // Set while the page fills its widgets, so that a reload never stores the switch back.
    bool m_loading = false;
};

#endif // ENERGYREPORTING_H
