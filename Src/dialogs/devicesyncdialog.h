#ifndef DEVICESYNCDIALOG_H
#define DEVICESYNCDIALOG_H

// The modal window shown while the bus master transfers data between the program and the
// bus: loading or saving a device's parameters, reading or writing a memory bank. It shows a
// busy page while the job runs, closes when it succeeds and explains a failure. It shows only
// the job it started: other jobs of the master (the energy page's refresh) never reach it.

#include "basedialog.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "master/master.h"

#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <QWeakPointer>

#include <cstdint>
#include <functional>

class Ui_DeviceSyncDialog;

class DeviceSyncDialog : public BaseDialog
{
    Q_OBJECT

public:
    explicit DeviceSyncDialog(QWidget *parent = nullptr);
    ~DeviceSyncDialog() override;

    // Binds the dialog to the master that runs its next job, in place of the one bound so
    // far. False when the master is gone.
    bool setMaster(QWeakPointer<Master> master);

    // The jobs. Each returns once the dialog has closed; without a live master they do
    // nothing (readBank returns false). The arguments go to the master unchanged, with the
    // master's operation level as it is at the call. While the master still runs another
    // job, the dialog waits on its busy page and hands its job over once the master is idle.
    void load(QSharedPointer<DeviceData> data, int way, int address);
    void save(QSharedPointer<DeviceData> data, int way, int address);
    // True when the master reported the bank read as finished. values receives the bank's
    // locations; it is not written once the call has returned. everyLocation as for
    // Master::readBank.
    bool readBank(DeviceData::ParamClass devClass, int shortAddress, int num, int offset,
                  int length, QList<uint16_t> *values, bool everyLocation = false);
    // True when the master reported the write as finished: every byte confirmed. content
    // names what the values are (an OEM number, say) in the error of a write that broke
    // part-way; empty names the bank.
    bool writeBank(DeviceData::ParamClass devClass, DALI_Instruction::AddressingWay way,
                   int shortAddress, int num, int offset, QList<uint16_t> values,
                   const QString &content = QString());

public slots:
    // Shows the error page for the failure.
    void errorHandle(Master::ErrorCode code);
    // Escape acts as the close button: the job is stopped before the run ends.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_CloseButton_clicked();

private:
    using Request = std::function<void(Master &)>;
    enum class JobState { None, Waiting, Running };

    // Switches to the busy page with its state text and hands back the live master, or
    // null (and changes nothing) without one.
    QSharedPointer<Master> beginJob(const QString &stateText);
    // Hands the request to the master at once when it is idle, or later from the wait timer.
    void requestWhenIdle(Request request);
    void handOverWhenIdle();
    // The master's end signals reach the dialog only while its own job runs: the first end
    // after the hand-over is that job's, since nothing else can be queued before it.
    void bindJobEnds(Master *bound);
    void unbindJobEnds();
    void jobFinished();
    void bankJobFinished();
    void jobFailed(Master::ErrorCode code);
    // What a failed write job left undone, added to its error.
    void bankPartlyWritten(int way, int address, int bank);
    void notTaken(const QString &key);
    void colourNotSent(const QString &key);
    QString unitName(int way, int address) const;
    int runModal();

    Ui_DeviceSyncDialog *ui;
    QWeakPointer<Master> master;
    bool m_inModalRun = false;
    JobState m_jobState = JobState::None;
    Request m_waitingRequest;
    QTimer m_idleWait;
    // The job's own: what its bank write carries, the parameter set it saves and the unit
    // it saves to, and what it left undone.
    QString m_bankContent;
    QWeakPointer<DeviceData> m_savedData;
    int m_savedAddress = -1;
    QStringList m_coloursNotSent;
    QStringList m_undone;
};

#endif // DEVICESYNCDIALOG_H
