// OEM identity of a unit and the memory-bank editor.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "dialogs/devicesyncdialog.h"
#include "master/master.h"
#include "views/banktableview.h"
#include "views/nodeitem.h"

#include <QToolTip>

#include <cstdint>

namespace {

// Memory bank 1 of IEC 62386-102 control gear holds the luminaire maker's identity, most
// significant byte first.
const int OemBank = 1;
const int OemGtinOffset = 3;
const int OemGtinLength = 6;
const int OemIdentifyNumberOffset = 9;
const int OemIdentifyNumberLength = 8;
const quint64 LargestOemGtin = 281474976710655ULL; // 2^48 - 1
const int GtinHintMs = 20000;

const int LargestByte = 0xFF;
const int BitsPerByte = 8;
const int BitsPerNumber = 64;

// Shown, as on the device page, for an OEM number nobody has stored.
const char UnknownNumber[] = "000000000";

const int ConsolePageIndex = 2; // shown when the editor closes
const int BankEditPageIndex = 3;
const int ControlDeviceEntry = 1; // "103设备" in the editor's device selector

// The number an OEM field holds within length bytes; false for an emptied, non-digit or
// too large text, which must never reach the unit as 0.
bool oemNumber(const QString &text, int length, quint64 *value)
{
    bool ok = false;
    *value = text.toULongLong(&ok);
    const int bits = length * BitsPerByte;
    return ok && (bits >= BitsPerNumber || (*value >> bits) == 0);
}

// How the error of a broken write names the OEM field.
QString oemFieldName(const char *key)
{
    return qstrcmp(key, ParamKey::OemGtin) == 0 ? QStringLiteral("OEM GTIN")
                                                : QStringLiteral("OEM SN");
}

// The field shows the stand-in for a number the program does not know (the unit's bank 1
// gave no answer, or nothing is stored), and the user has typed nothing over it.
bool showsUnknownNumber(const QLineEdit *edit)
{
    return !edit->isModified() && edit->text() == QLatin1String(UnknownNumber);
}

// Stores the number the user typed into the field under the key of the node's parameter
// set, marked as typed: only such a number goes out with the other parameters. A field the
// user has not typed in shows what is stored already (or the stand-in for an unknown
// number). A field without a number keeps the stored value: a click on the write button
// leaves the field first, and the write then shows that value again.
void storeOemNumber(const QSharedPointer<DeviceData> &data, const char *key, int length,
                    const QLineEdit *edit)
{
    quint64 value = 0;
    if (data && edit->isModified() && oemNumber(edit->text(), length, &value))
        data->setTypedValue(QLatin1String(key), edit->text());
}

} // namespace

void MainWindow::on_OEM_GTIN_textEdited(const QString &arg1)
{
    bool ok = false;
    const quint64 value = arg1.toULongLong(&ok);
    if (!ok || value <= LargestOemGtin)
        return;
    QToolTip::showText(ui->OEM_GTIN->mapToGlobal(QPoint(0, 0)), tr("请输入:0-281474976710655"),
                       ui->OEM_GTIN, QRect(), GtinHintMs);
    ui->OEM_GTIN->clear();
}

void MainWindow::on_OEM_GTIN_editingFinished()
{
    const NodeItem *node = currentNode();
    storeOemNumber(node ? node->objectAs<DeviceData>().toStrongRef() : nullptr, ParamKey::OemGtin,
                   OemGtinLength, ui->OEM_GTIN);
}

void MainWindow::on_OEM_IdentifyNumber_editingFinished()
{
    const NodeItem *node = currentNode();
    storeOemNumber(node ? node->objectAs<DeviceData>().toStrongRef() : nullptr,
                   ParamKey::OemIdentifyNum, OemIdentifyNumberLength, ui->OEM_IdentifyNumber);
}

void MainWindow::on_OEMGTIN_Read_clicked()
{
    readOemNumber(ParamKey::OemGtin, OemGtinOffset, OemGtinLength, ui->OEM_GTIN);
}

void MainWindow::on_OENSN_Read_clicked()
{
    readOemNumber(ParamKey::OemIdentifyNum, OemIdentifyNumberOffset, OemIdentifyNumberLength,
                  ui->OEM_IdentifyNumber);
}

void MainWindow::on_OEMGTIN_Write_clicked()
{
    writeOemNumber(ParamKey::OemGtin, OemGtinOffset, OemGtinLength, ui->OEM_GTIN);
}

void MainWindow::on_OENSN_Write_clicked()
{
    writeOemNumber(ParamKey::OemIdentifyNum, OemIdentifyNumberOffset, OemIdentifyNumberLength,
                   ui->OEM_IdentifyNumber);
}

void MainWindow::readOemNumber(const char *key, int offset, int length, QLineEdit *edit)
{
    // Only a unit can be read: a group or folder has no bank of its own.
    const NodeItem *node = currentNode();
    if (!node || node->type() != NodeItem::DeviceNode)
        return;
    const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
    if (!data)
        return;
    {
        const QSharedPointer<Master> busMaster = busMasterOf(node);
        if (!busMaster)
            return;
        syncDialog->setMaster(busMaster);
    }
    // The number is the unit's only when every byte of it came from its own location: a read
    // that did not get them all fails, says so, and leaves the field and the record as they
    // were.
    QList<uint16_t> values;
    if (!syncDialog->readBank(DeviceData::Class102, data->address(), OemBank, offset, length,
                              &values, true)) {
        return;
    }
    if (values.size() < length)
        return;
    quint64 value = 0;
    for (int i = 0; i < length; ++i) {
        const uint16_t location = values.at(i);
        if (location > LargestByte)
            return;
        value = (value << BitsPerByte) + location;
    }
    const QString text = QString::number(value);
    data->setValue(QLatin1String(key), text);
    edit->setText(text);
}

void MainWindow::writeOemNumber(const char *key, int offset, int length, QLineEdit *edit)
{
    const NodeItem *node = currentNode();
    int way = DALI_Instruction::ShortAddress;
    int address = 0;
    if (!node || !currentTarget(&way, &address))
        return;
    const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();

    // Nothing typed over the stand-in for an unknown number: there is nothing to write.
    if (showsUnknownNumber(edit))
        return;
    quint64 value = 0;
    if (!oemNumber(edit->text(), length, &value)) {
        const QVariant stored = data ? data->value(QLatin1String(key)) : QVariant();
        edit->setText(stored.isValid() ? stored.toString() : QString::fromLatin1(UnknownNumber));
        return;
    }
    // The user chose to give this number to the unit: it stands as typed for it.
    if (data)
        data->setTypedValue(QLatin1String(key), edit->text());
    QList<uint16_t> bytes;
    for (int i = length - 1; i >= 0; --i)
        bytes.append(uint16_t((value >> (i * BitsPerByte)) & LargestByte));

    {
        const QSharedPointer<Master> busMaster = busMasterOf(node);
        if (!busMaster)
            return;
        syncDialog->setMaster(busMaster);
    }
    const bool written = syncDialog->writeBank(DeviceData::Class102,
                                               DALI_Instruction::AddressingWay(way), address,
                                               OemBank, offset, bytes, oemFieldName(key));

    // The next unit of a series gets the next number once this unit has confirmed its own:
    // a number that failed is offered again. The GTIN names the product, which stays the
    // same along the series.
    if (written && qstrcmp(key, ParamKey::OemIdentifyNum) == 0
        && ui->OEM_IdentifyNumber_inc->isChecked()) {
        const QString next = QString::number(value + 1);
        edit->setText(next);
        if (data)
            data->setTypedValue(QLatin1String(key), next);
    }
}

void MainWindow::storeOemFields(DeviceData &data) const
{
    // A number the user typed goes as the field holds it, marked as typed; the save leaves
    // out what is not a number. A field the user has not typed in shows the stored value or
    // the stand-in for an unknown number: it leaves the stored value, and the save does not
    // send it, so that a read, a project or the stand-in never becomes the unit's identity.
    const struct
    {
        const char *key;
        const QLineEdit *edit;
    } fields[] = {{ParamKey::OemGtin, ui->OEM_GTIN},
                  {ParamKey::OemIdentifyNum, ui->OEM_IdentifyNumber}};
    for (const auto &field : fields) {
        if (field.edit->isModified())
            data.setTypedValue(QLatin1String(field.key), field.edit->text());
    }
}

void MainWindow::on_BankToolButton_toggled(bool checked)
{
    ui->InstructionSEQ_Save->setEnabled(!checked);
    ui->InstructionSEQ_Load->setEnabled(!checked);
    if (checked) {
        ui->DeviceTreeFrame->show();
        ui->PageStacked->setCurrentIndex(BankEditPageIndex);
        // A selected unit is the editor's target; otherwise the editor's own inputs are.
        const NodeItem *node = currentNode();
        const bool otherThanDevice = !node || node->type() != NodeItem::DeviceNode;
        ui->BankDeviceSelect->setEnabled(otherThanDevice);
        ui->BankDeviceAddress->setEnabled(otherThanDevice);
    } else {
        ui->DeviceTreeFrame->hide();
        ui->PageStacked->setCurrentIndex(ConsolePageIndex);
    }
}

void MainWindow::on_BankRead_clicked()
{
    const NodeItem *node = currentNode();
    if (!node)
        return;

    DeviceData::ParamClass deviceClass = DeviceData::Class102;
    int address = 0;
    if (!ui->BankDeviceAddress->isEnabled()) {
        const QSharedPointer<DeviceData> data = node->objectAs<DeviceData>().toStrongRef();
        if (!data)
            return;
        deviceClass = DeviceData::ParamClass(data->deviceClass());
        address = data->address();
    } else {
        deviceClass = ui->BankDeviceSelect->currentIndex() == ControlDeviceEntry
                ? DeviceData::Class103
                : DeviceData::Class102;
        address = ui->BankDeviceAddress->value();
    }

    {
        const QSharedPointer<Master> busMaster = busMasterOf(node);
        if (!busMaster)
            return;
        syncDialog->setMaster(busMaster);
    }
    QList<uint16_t> values;
    syncDialog->readBank(deviceClass, address, ui->BankNumberSelect->value(),
                         ui->StartAddress->value(), quint8(ui->BankOperLength->value()), &values);
    ui->Bank_TableView->setBankData(values);
}
