#ifndef ENERGYREPORTING_H
#define ENERGYREPORTING_H

// The IEC 62386-252 page: the unit's active, apparent and load-side energy and power, with
// an automatic refresh that reloads them from the bus every three seconds while shown.

#include "devicepage.h"

#include <QPointer>
#include <QVector>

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
    // Follows the loads the bound master is asked for, whoever asks (the refresh, the
    // window's read buttons), and the ends of its jobs: a load that reads this part brings a
    // unit's readings fresh.
    void watchLoads();
    void loadRequested(Master *master, const QSharedPointer<DeviceData> &data);
    // The end of a job: for the load asked for last, one that read the readings shows them,
    // a refresh that failed marks the readings shown as stale.
    void loadEnded(bool loaded);
    void markStale(const QSharedPointer<DeviceData> &data, bool stale);
    void showRefreshState();

    Ui::EnergyReporting *ui;
    QTimer *energyFlushTimer;
    QLabel *m_refreshState;
    QPointer<Master> m_watched;
    QMetaObject::Connection m_loadRequested;
    // The load asked for last, until the master reports its end: its unit, whether it reads
    // this part, and whether the refresh asked for it.
    QWeakPointer<DeviceData> m_reading;
    bool m_readsReadings = false;
    bool m_ownRefresh = false;
    QMetaObject::Connection m_loadFinished;
    QMetaObject::Connection m_loadFailed;
    // Set while the refresh hands its load to the master.
    bool m_askingRefresh = false;
    // The units whose last refresh failed, each until a load reads its readings again: their
    // readings shown are the last ones read.
    QVector<QWeakPointer<DeviceData>> m_stale;
    // Set while the page fills its widgets, so that a reload never stores the switch back.
    bool m_loading = false;
};

#endif // ENERGYREPORTING_H
