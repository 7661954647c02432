#ifndef SIMMASTERFIXTURE_H
#define SIMMASTERFIXTURE_H

// A bus master over a simulated installation: port type 0 makes ports over the
// installation while the fixture lives, and the master's port is watched from the moment it
// is made, so waiting for the link never misses it. Also a recorder of the master's result
// signals, received queued in the test thread.

#include "master/master.h"
#include "sim/siminstallation.h"

#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <memory>

class SimMasterFixture
{
public:
    // Calls initCoreLibrary(), registers the installation as port type 0 and makes the
    // master; connect() waits for its link.
    explicit SimMasterFixture(std::unique_ptr<sim::SimBus> bus);
    ~SimMasterFixture();

    SimMasterFixture(const SimMasterFixture &) = delete;
    SimMasterFixture &operator=(const SimMasterFixture &) = delete;

    // Waits until the master's port reports Connected.
    bool connect(int timeoutMs = 5000);
    // Waits until the master has no job waiting or running.
    bool waitIdle(int timeoutMs = 10000);

    sim::SimBus &bus() { return installation.bus(); }
    // Shorts the bus from the moment address 1 answers the search's scan until the scan is
    // over, as the master's worker sees it.
    void shortTheScanAfterAddressOne();
    QSharedPointer<Port> port() const { return master->port().toStrongRef(); }

    sim::SimInstallation installation;
    QSharedPointer<Master> master;

private:
    std::shared_ptr<std::atomic<bool>> m_connected;
};

// Records the master's result signals in the order they arrive.
class MasterRecorder : public QObject
{
    Q_OBJECT

public:
    explicit MasterRecorder(Master *master);

    struct Event
    {
        QString name; // the signal's name without "signals_"
        QVariantList args;
    };

    QList<Event> events;

    QStringList names() const;
    QList<int> errors() const;
    // Finish and error signals of the jobs (the search's finish included).
    int jobEnds() const;
    // Waits until at least this many jobs have ended.
    bool waitForJobEnds(int count = 1, int timeoutMs = 10000);
    void clear() { events.clear(); }

private:
    void record(const QString &name, const QVariantList &args = {});
};

#endif // SIMMASTERFIXTURE_H
