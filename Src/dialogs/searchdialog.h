#ifndef SEARCHDIALOG_H
#define SEARCHDIALOG_H

// The window onto a bus search: it starts the bus master's search, shows its progress in
// two bars and a status line, lists every device found, and lets the user end the run.

#include "basedialog.h"

#include <QHash>
#include <QStandardItemModel>
#include <QWeakPointer>

class Master;
class Ui_SearchDialog;

class SearchDialog : public BaseDialog
{
    Q_OBJECT

public:
    // The result table's columns.
    enum Column { DeviceColumn = 0, GtinColumn = 1, SerialColumn = 2, TypesColumn = 3 };

    explicit SearchDialog(QWidget *parent = nullptr);
    ~SearchDialog() override;

    // Binds the dialog to the master whose search it shows, in place of the one bound so far.
    void setMaster(QWeakPointer<Master> master);
    // Starts the bound master's search and shows its progress modally. Returns 1 when the
    // user confirmed, 0 when the run ended otherwise, -1 without a live master.
    int startSearch();

public slots:
    void searchProgress(int totalStep, int resStep, int total, int res, QString hint);
    void foundDevice(int shortAddress);
    // Stops the master's search and waits for its worker to end.
    void stop();
    // The close button and Escape: the search is stopped before the run ends.
    void reject() override;

private slots:
    void on_StopSearch_btn_clicked();
    void on_CloseButton_clicked();

private:
    Ui_SearchDialog *ui;
    QStandardItemModel resultModel;
    QWeakPointer<Master> master;
    QHash<int, QString> typeNames;
};

#endif // SEARCHDIALOG_H
