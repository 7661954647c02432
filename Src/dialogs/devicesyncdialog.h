#ifndef DEVICESYNCDIALOG_H
#define DEVICESYNCDIALOG_H

// The modal window shown while the bus master transfers data between the program and the
// bus: loading or saving a device's parameters, reading or writing a memory bank. It shows a
// busy page while the job runs, closes when it succeeds and explains a failure.

#include "basedialog.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "master/master.h"

#include <QList>
#include <QSharedPointer>
#include <QWeakPointer>

#include <cstdint>

class Ui_DeviceSyncDialog;

class DeviceSyncDialog : public BaseDialog
{
    Q_OBJECT

public:
    explicit DeviceSyncDialog(QWidget *parent = nullptr);
    ~DeviceSyncDialog() override;

    // Binds the dialog to the master whose jobs it shows, in place of the one bound so far.
    // False when the master is gone.
    bool setMaster(QWeakPointer<Master> master);

    // The jobs. Each returns once the dialog has closed; without a live master they do
    // nothing (readBank returns false). The arguments go to the master unchanged.
    void load(QSharedPointer<DeviceData> data, int way, int address);
    void save(QSharedPointer<DeviceData> data, int way, int address);
    // True when the master reported the bank read as finished. values receives the bank's
    // locations; it is not written once the call has returned.
    bool readBank(DeviceData::ParamClass devClass, int shortAddress, int num, int offset,
                  int length, QList<uint16_t> *values);
    void writeBank(DeviceData::ParamClass devClass, DALI_Instruction::AddressingWay way,
                   int shortAddress, int num, int offset, QList<uint16_t> values);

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
    // Switches to the busy page with its state text and hands back the live master, or
    // null (and changes nothing) without one.
    QSharedPointer<Master> beginJob(const QString &stateText);
    int runModal();

    Ui_DeviceSyncDialog *ui;
    QWeakPointer<Master> master;
    bool m_inModalRun = false;
};

#endif // DEVICESYNCDIALOG_H
