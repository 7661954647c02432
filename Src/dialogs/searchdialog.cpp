/*
 * Shows a bus search run by a weakly held master. setMaster moves the found-device and progress
 * connections to the new master. startSearch resets the table and the bars, starts the master and
 * runs the dialog modally, while the slots fill in rows and progress. The stop button, the close
 * button and Escape each go through stop, which halts the master and warns when units were left
 * without a short address.
 */
#include "searchdialog.h"

#include "ui_searchdialog.h"

#include "messagedialog.h"

#include "data/paramkeys.h"
#include "master/master.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

constexpr qreal ShadowBlur = 10;
const QColor HeaderBackground(QStringLiteral("#3fbac2"));
constexpr int HeaderFontPoints = 9;
constexpr int HeaderFontWeight = 9;
constexpr int DeviceColumnWidth = 80;
constexpr int NumberColumnWidth = 150;
// The name of a found device in the first column: its short address after the letter A, so address
// 5 shows as A5.
constexpr char DeviceNamePattern[] = "A%1";

QStandardItem *centredItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

SearchDialog::SearchDialog(QWidget *parent)
    : BaseDialog(parent)
    , ui(new Ui_SearchDialog)
{
    ui->setupUi(this);
    setModal(true);
    ui->tableView->horizontalHeader()->setObjectName(QStringLiteral("hHeader"));
    ui->tableView->verticalHeader()->setObjectName(QStringLiteral("vHeader"));
    // The model is attached here so the table has it before the first search; startSearch attaches
    // it again after rebuilding the headers.
    ui->tableView->setModel(&resultModel);

    // Device type codes a unit reports, with the labels the types column shows; a code missing
    // from this table is left out of the column.
    typeNames.insert(6, QStringLiteral("DT6"));
    typeNames.insert(7, QStringLiteral("DT7"));
    typeNames.insert(8, QStringLiteral("DT8"));
    typeNames.insert(200, QStringLiteral("301 push button"));
    typeNames.insert(201, QStringLiteral("302 absolute input"));
    typeNames.insert(202, QStringLiteral("303 occupancy sensor"));
    typeNames.insert(203, QStringLiteral("304 light sensor"));
    typeNames.insert(204, QStringLiteral("305 colour sensor"));
    typeNames.insert(205, QStringLiteral("307 relative inputSensor"));
    typeNames.insert(206, QStringLiteral("332 feed back"));
    typeNames.insert(207, QStringLiteral("333 manual configuration"));

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    installFrameLook(ui->DialogWidget, ShadowBlur);
}

SearchDialog::~SearchDialog()
{
    delete ui;
}

void SearchDialog::setMaster(QWeakPointer<Master> newMaster)
{
    // Disconnecting the old master first keeps a master bound earlier from adding rows or moving
    // the bars; when it is already gone there is nothing left to disconnect.
    if (const QSharedPointer<Master> old = master.toStrongRef()) {
        disconnect(old.data(), &Master::signals_foundDevice, this, &SearchDialog::foundDevice);
        disconnect(old.data(), &Master::signals_searchProgress, this,
                   &SearchDialog::searchProgress);
    }
    master = newMaster;
    if (const QSharedPointer<Master> bound = master.toStrongRef()) {
        connect(bound.data(), &Master::signals_foundDevice, this, &SearchDialog::foundDevice);
        connect(bound.data(), &Master::signals_searchProgress, this, &SearchDialog::searchProgress);
    }
}

int SearchDialog::startSearch()
{
    {
        // Not kept across the modal run: the dialog never keeps the master alive.
        const QSharedPointer<Master> bound = master.toStrongRef();
        if (!bound)
            return -1;

        // clear drops the header items along with the rows, so the headers are rebuilt for each
        // run.
        resultModel.clear();
        const QStringList headers = {tr("设备"), tr("GTIN"), tr("SN"), tr("类型")};
        QFont headerFont(QStringLiteral("微软雅黑"), HeaderFontPoints);
        headerFont.setWeight(HeaderFontWeight);
        for (int column = 0; column < headers.size(); ++column) {
            auto *item = new QStandardItem(headers.at(column));
            item->setBackground(QBrush(HeaderBackground));
            item->setFont(headerFont);
            resultModel.setHorizontalHeaderItem(column, item);
        }
        ui->tableView->setModel(&resultModel);
        ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        ui->tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        ui->tableView->setColumnWidth(DeviceColumn, DeviceColumnWidth);
        ui->tableView->setColumnWidth(GtinColumn, NumberColumnWidth);
        ui->tableView->setColumnWidth(SerialColumn, NumberColumnWidth);

        ui->LogText->setText(QString());
        // The total bar starts at 0 of 1, and the other bar, with range 0 to 0, shows as busy
        // until the first progress report.
        ui->TotalProgressBar->setRange(0, 1);
        ui->TotalProgressBar->setValue(0);
        ui->ResProgressBar->setRange(0, 0);
        ui->ResProgressBar->setValue(0);

        // The search starts before the dialog shows; rows and progress then arrive through the
        // connections made in setMaster.
        bound->startSearch();
    }
    show();
    return exec();
}

// Replaces the status line and sets both bars from the master's report: the total bar shows
// resStep of totalStep, the other shows res of total.
void SearchDialog::searchProgress(int totalStep, int resStep, int total, int res, QString hint)
{
    ui->LogText->setText(hint);
    ui->TotalProgressBar->setRange(0, totalStep);
    ui->TotalProgressBar->setValue(resStep);
    ui->ResProgressBar->setRange(0, total);
    ui->ResProgressBar->setValue(res);
}

void SearchDialog::foundDevice(int shortAddress)
{
    // Returns quietly when the master has gone or holds no device at that address, so a late
    // signal adds no row.
    const QSharedPointer<Master> bound = master.toStrongRef();
    if (!bound)
        return;
    // A copy under the master's lock: the search may be adding devices meanwhile.
    const QSharedPointer<DeviceData> device = bound->device(shortAddress);
    if (!device)
        return;

    // A missing GTIN or serial number reads as 0 and is shown as 0.
    const QString gtin
            = QString::number(device->value(QLatin1String(ParamKey::Gtin), 0).toULongLong());
    const QString serial
            = QString::number(device->value(QLatin1String(ParamKey::IdentifyNum), 0).toULongLong());
    QString types;
    const QVariantList deviceTypes
            = device->value(QLatin1String(ParamKey::DeviceTypes), QVariantList()).toList();
    // Known type names are joined, each with a trailing semicolon, so codes 6 and 8 give DT6;DT8;
    // while unknown codes are skipped and a unit with none shows an empty cell.
    for (const QVariant &type : deviceTypes) {
        const QString name = typeNames.value(type.toInt());
        if (!name.isEmpty())
            types += name + QLatin1Char(';');
    }

    resultModel.appendRow({centredItem(QString::fromLatin1(DeviceNamePattern).arg(shortAddress)),
                           centredItem(gtin), centredItem(serial), centredItem(types)});
}

void SearchDialog::stop()
{
    const QSharedPointer<Master> bound = master.toStrongRef();
    if (!bound)
        return;
    bound->stop();
    // A re-addressing stopped part-way has deleted addresses it did not give again: those
    // units answer to no short address until a search for new units addresses them.
    const Master::SearchShortfall shortfall = bound->takeSearchShortfall();
    // When no unit was left without an address, nothing is shown.
    if (shortfall.unitsWithoutAddress <= 0)
        return;
    // The notice is modal over this dialog and returns before the run ends.
    MessageDialog box(this);
    box.showMessage(QDialogButtonBox::Ok, MessageDialog::Notice, tr("设备搜索"),
                    tr("搜索已停止,") + shortfall.text());
}

void SearchDialog::reject()
{
    // Stopping comes before the base reject, so the run ends with the master already halted.
    stop();
    BaseDialog::reject();
}

void SearchDialog::on_StopSearch_btn_clicked()
{
    stop();
    // After stopping, this button ends the run as accepted, so startSearch returns 1.
    accept();
}

void SearchDialog::on_CloseButton_clicked()
{
    reject();
}
