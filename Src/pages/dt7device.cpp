/*
 * Builds the DT7 page's form from its generated UI class and frees the form when the page is
 * destroyed.
 */
#include "dt7device.h"
#include "ui_dt7device.h"

#include "pagevalues.h"

#include "master/operationlevel.h"

DT7Device::DT7Device(QWidget *parent)
    : DevicePage(tr("DT7设备"), DT7Parameters, parent)
    , ui(new Ui::DT7Device)
{
    ui->setupUi(this);
}

DT7Device::~DT7Device()
{
    delete ui;
}
