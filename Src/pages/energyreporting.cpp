#include "energyreporting.h"
#include "ui_energyreporting.h"

#include "pagevalues.h"

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"

#include <QDebug>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int EnergyBits = 48;
constexpr int PowerBits = 32;

struct MeasuredRow
{
    const char *valueKey;
    const char *scaleKey;
    int bits;
    quint64 defaultScale;
    const char *pattern;
    QLabel *Ui::EnergyReporting::*label;
};

// A missing scale of the last three reads as 10^-2: that is how their banks report values
// the unit does not measure.
const MeasuredRow Rows[] = {
        {ParamKey::ActiveEnergy, ParamKey::ActiveEnergyScale, EnergyBits, 0, "%1Wh",
         &Ui::EnergyReporting::ActiveEnergy},
        {ParamKey::ActivePower, ParamKey::ActivePowerScale, PowerBits, 0, "%1W",
         &Ui::EnergyReporting::ActivePower},
        {ParamKey::ApparentEnergy, ParamKey::ApparentEnergyScale, EnergyBits, 0, "%1VAh",
         &Ui::EnergyReporting::ApparentEnergy},
        {ParamKey::ApparentPower, ParamKey::ApparentPowerScale, PowerBits, 254, "%1VA",
         &Ui::EnergyReporting::ApparentPower},
        {ParamKey::LoadEnergy, ParamKey::LoadEnergyScale, EnergyBits, 254, "%1Wh",
         &Ui::EnergyReporting::LoadSideEnergy},
        {ParamKey::LoadPower, ParamKey::LoadPowerScale, PowerBits, 254, "%1W",
         &Ui::EnergyReporting::LoadSidePower},
};

QString measuredText(const DeviceData &data, const MeasuredRow &row)
{
    const quint64 mask = PageValue::maskOf(row.bits);
    const quint64 tmask = PageValue::tmaskOf(row.bits);
    const quint64 value = PageValue::unsignedValue(data.value(row.valueKey), tmask) & mask;
    if (value == mask)
        return QString::fromLatin1(PageValue::MaskText);
    if (value == tmask)
        return QString::fromLatin1(PageValue::TMaskText);
    const auto exponent
            = qint8(quint8(PageValue::unsignedValue(data.value(row.scaleKey), row.defaultScale)));
    const double factor = std::pow(10.0, exponent);
    return QString::fromLatin1(row.pattern).arg(PageValue::generalNumber(factor * double(value)));
}

} // namespace

EnergyReporting::EnergyReporting(QWidget *parent)
    : DevicePage(tr("能源管理(Part 252)"), Part252Parameters, parent)
    , ui(new Ui::EnergyReporting)
    , energyFlushTimer(new QTimer(this))
    , m_refreshState(new QLabel(this))
{
    ui->setupUi(this);
    m_refreshState->setObjectName(QStringLiteral("RefreshState"));
    m_refreshState->setText(tr("设备无应答,读数未能刷新,以下为上次读取的数值!"));
    m_refreshState->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    m_refreshState->hide();
    ui->verticalLayout_7->insertWidget(1, m_refreshState);
    energyFlushTimer->setSingleShot(true);
    energyFlushTimer->setInterval(RefreshIntervalMs);
    // Queued, so a tick runs from the event loop after the timer event has been handled.
    connect(energyFlushTimer, &QTimer::timeout, this, &EnergyReporting::energyFlushTimer_timeoutCb,
            Qt::QueuedConnection);
}

EnergyReporting::~EnergyReporting()
{
    energyFlushTimer->stop();
    delete energyFlushTimer;
    delete ui;
}

bool EnergyReporting::isRefreshing() const
{
    return energyFlushTimer->isActive();
}

bool EnergyReporting::showsStale() const
{
    return !m_refreshState->isHidden();
}

bool EnergyReporting::updatePage()
{
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    if (!data)
        return false;
    watchLoads();
    for (const MeasuredRow &row : Rows)
        (ui->*row.label)->setText(measuredText(*data, row));
    showRefreshState();

    const bool autoFlush = data->value(ParamKey::AutoFlush, false).toBool();
    m_loading = true;
    ui->autoFlush->setChecked(autoFlush);
    m_loading = false;
    if (autoFlush)
        energyFlushTimer->start(RefreshIntervalMs);
    else
        energyFlushTimer->stop();
    return true;
}

void EnergyReporting::on_autoFlush_stateChanged(int arg1)
{
    if (arg1 != 0)
        energyFlushTimer->start(RefreshIntervalMs);
    else
        energyFlushTimer->stop();
    if (m_loading)
        return;
    if (const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef())
        data->setValue(ParamKey::AutoFlush, arg1 != 0);
}

void EnergyReporting::energyFlushTimer_timeoutCb()
{
    // A tick queued just before the box was unticked comes after: the refresh is over.
    if (!isVisible() || !ui->autoFlush->isChecked()) {
        qDebug() << "energyFlush timer stop\n";
        return;
    }
    const QSharedPointer<DeviceData> data = m_deviceData.toStrongRef();
    const QSharedPointer<Master> master = m_master.toStrongRef();
    if (!data || !master) {
        // The unit or its bus is gone: nothing left to refresh.
        qDebug() << "energyFlush timer stop\n";
        return;
    }
    qDebug() << "energyReport flush\n";
    energyFlushTimer->start(RefreshIntervalMs);
    // The timer also fires inside the modal runs of other jobs: a load requested now would
    // change the level of a job waiting to start, and its result would end that job's
    // dialog. The tick is left out and the next one tries again.
    if (master->isBusy())
        return;
    watchLoads();
    master->setOperationLevel(Part252Parameters);
    m_askingRefresh = true;
    master->load(data, DALI_Instruction::ShortAddress, -1);
    m_askingRefresh = false;
}

void EnergyReporting::watchLoads()
{
    const QSharedPointer<Master> master = m_master.toStrongRef();
    if (master.data() == m_watched)
        return;
    disconnect(m_loadRequested);
    disconnect(m_loadFinished);
    disconnect(m_loadFailed);
    m_reading.clear();
    m_watched = master.data();
    if (!master)
        return;
    Master *watched = master.data();
    // Asked for in this thread, so the master's level is still the one the load was given.
    m_loadRequested = connect(watched, &Master::signals_loader, this,
                              [this, watched](const QSharedPointer<DeviceData> &data) {
                                  loadRequested(watched, data);
                              });
    // Connected for as long as the master is watched: its worker may end a load before this
    // thread has heard that the load was asked for.
    m_loadFinished = connect(watched, &Master::signals_loaderFinish, this,
                             [this]() { loadEnded(true); });
    m_loadFailed = connect(watched, &Master::signals_error, this,
                           [this](Master::ErrorCode) { loadEnded(false); });
}

void EnergyReporting::loadRequested(Master *master, const QSharedPointer<DeviceData> &data)
{
    // Every load goes to an idle master (the refresh skips a busy one, the synchronisation
    // dialog waits for it), so the next end the master reports is this load's. An earlier
    // load still waiting for its end was stopped, before or while it ran: a stopped load
    // reports no end, and read nothing that counts.
    m_reading = data;
    const int level = master->operationLevel();
    m_readsReadings = level == AllParameters || level == Part252Parameters;
    m_ownRefresh = m_askingRefresh;
}

void EnergyReporting::loadEnded(bool loaded)
{
    // Without a load asked for, the end is another job's.
    const QSharedPointer<DeviceData> read = m_reading.toStrongRef();
    m_reading.clear();
    if (!read)
        return;
    // The page may show another unit by now; that one's readings were not asked for.
    const bool shown = read == m_deviceData.toStrongRef();
    if (loaded) {
        if (!m_readsReadings)
            return;
        // Whatever read them, the unit's readings are fresh: the last refresh's failure no
        // longer speaks for them.
        markStale(read, false);
        if (shown)
            updatePage();
        return;
    }
    // A read the user asked for reports its failure in its own dialog.
    if (!m_ownRefresh || !shown)
        return;
    // No message box: the next tick asks again, and a box every period would bury the
    // window. The readings stay as they were shown, marked as old.
    markStale(read, true);
    showRefreshState();
}

void EnergyReporting::markStale(const QSharedPointer<DeviceData> &data, bool stale)
{
    // The marks of units that are gone go as well.
    const auto dropped = [&data](const QWeakPointer<DeviceData> &marked) {
        const QSharedPointer<DeviceData> unit = marked.toStrongRef();
        return !unit || unit == data;
    };
    m_stale.erase(std::remove_if(m_stale.begin(), m_stale.end(), dropped), m_stale.end());
    if (stale)
        m_stale.append(data);
}

void EnergyReporting::showRefreshState()
{
    const QSharedPointer<DeviceData> shown = m_deviceData.toStrongRef();
    const bool stale = shown
            && std::any_of(m_stale.cbegin(), m_stale.cend(),
                           [&shown](const QWeakPointer<DeviceData> &marked) {
                               return marked.toStrongRef() == shown;
                           });
    m_refreshState->setVisible(stale);
}
