#include "devicesyncdialog.h"

#include "ui_devicesyncdialog.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace {

constexpr qreal ShadowBlur = 10;

enum Page { BusyPage = 0, ErrorPage = 1 };

struct ErrorText
{
    const char *title;
    const char *text;
};

// Indexed by Master::ErrorCode.
const ErrorText ErrorTexts[] = {
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "加载错误"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog", "加载错误,请检查电气连接是否正常后重试!")},
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "保存错误"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog", "保存错误,请检查电气连接是否正常后重试!")},
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "BANK读取错误"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog", "BANK读取错误,请检查电气连接是否正常后重试!")},
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "BANK写入错误"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog", "BANK写入错误,请检查电气连接是否正常后重试!")},
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "BANK错误"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog", "BANK操作参数错误,请检查长度和偏移量后重试操作!")},
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "BANK错误"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog",
                           "指定的BANK可能不存在,请确认该BANK是否存在后重试操作!")},
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "BANK错误"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog", "指定的偏移量超出了BANK的真实大小!")},
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "场景加载错误"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog", "场景加载出错,请检查光标位置处的设备是否存在!")},
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "场景保存错误"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog", "场景保存出错,请检查电气连接是否正常后重试!")},
};

} // namespace

DeviceSyncDialog::DeviceSyncDialog(QWidget *parent)
    : BaseDialog(parent)
    , ui(new Ui_DeviceSyncDialog)
{
    ui->setupUi(this);
    setModal(true);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    installFrameLook(ui->DialogWidget, ShadowBlur);
    connect(ui->OK_pushbutton, &QPushButton::clicked, this,
            &DeviceSyncDialog::on_CloseButton_clicked);
}

DeviceSyncDialog::~DeviceSyncDialog()
{
    delete ui;
}

bool DeviceSyncDialog::setMaster(QWeakPointer<Master> newMaster)
{
    if (const QSharedPointer<Master> old = master.toStrongRef())
        disconnect(old.data(), nullptr, this, nullptr);
    master = newMaster;
    const QSharedPointer<Master> bound = master.toStrongRef();
    if (!bound)
        return false;
    connect(bound.data(), &Master::signals_loaderFinish, this, &QWidget::close);
    connect(bound.data(), &Master::signals_saveFinish, this, &QWidget::close);
    connect(bound.data(), &Master::signals_error, this, &DeviceSyncDialog::errorHandle);
    connect(bound.data(), &Master::signals_readBankFinish, this, &QDialog::accept);
    connect(bound.data(), &Master::signals_writeBankFinish, this, &QDialog::accept);
    return true;
}

QSharedPointer<Master> DeviceSyncDialog::beginJob(const QString &stateText)
{
    QSharedPointer<Master> bound = master.toStrongRef();
    if (!bound)
        return bound;
    ui->stackedWidget->setCurrentIndex(BusyPage);
    ui->StateHint->setText(stateText);
    return bound;
}

int DeviceSyncDialog::runModal()
{
    m_inModalRun = true;
    show();
    const int result = exec();
    m_inModalRun = false;
    return result;
}

void DeviceSyncDialog::load(QSharedPointer<DeviceData> data, int way, int address)
{
    {
        // Not kept across the modal run: the dialog never keeps the master alive.
        const QSharedPointer<Master> bound = beginJob(tr("正在加载设备数据，请稍后..."));
        if (!bound)
            return;
        ui->TitleText->setText(tr("从设备加载参数"));
        ui->progressBar->setRange(0, 0);
        bound->load(data, way, address);
    }
    runModal();
}

void DeviceSyncDialog::save(QSharedPointer<DeviceData> data, int way, int address)
{
    {
        const QSharedPointer<Master> bound = beginJob(tr("正在保存设备数据，请稍后..."));
        if (!bound)
            return;
        ui->TitleText->setText(tr("保存参数到设备"));
        ui->progressBar->setRange(0, 0);
        bound->save(data, way, address);
    }
    runModal();
}

bool DeviceSyncDialog::readBank(DeviceData::ParamClass devClass, int shortAddress, int num,
                                int offset, int length, QList<uint16_t> *values)
{
    {
        const QSharedPointer<Master> bound = beginJob(tr("正在加载BANK数据，请稍后..."));
        if (!bound)
            return false;
        setWindowTitle(tr("读BANK"));
        ui->TitleText->setText(windowTitle());
        bound->readBank(devClass, shortAddress, num, offset, length, values);
    }
    return runModal() == QDialog::Accepted;
}

void DeviceSyncDialog::writeBank(DeviceData::ParamClass devClass,
                                 DALI_Instruction::AddressingWay way, int shortAddress, int num,
                                 int offset, QList<uint16_t> values)
{
    {
        const QSharedPointer<Master> bound = beginJob(tr("正在保存BANK数据，请稍后..."));
        if (!bound)
            return;
        setWindowTitle(tr("写BANK"));
        ui->TitleText->setText(windowTitle());
        bound->writeBank(devClass, way, shortAddress, num, offset, values);
    }
    runModal();
}

void DeviceSyncDialog::errorHandle(Master::ErrorCode code)
{
    QString title;
    QString text;
    if (code >= 0 && code < int(std::size(ErrorTexts))) {
        title = tr(ErrorTexts[code].title);
        text = tr(ErrorTexts[code].text);
    }
    setWindowTitle(title);
    ui->TitleText->setText(title);
    ui->ErrorHnt->setText(text);
    ui->stackedWidget->setCurrentIndex(ErrorPage);
    setResult(QDialog::Rejected);
    // Normally a job's front-end is waiting in its modal run, which now shows the error.
    if (!m_inModalRun)
        runModal();
}

void DeviceSyncDialog::reject()
{
    close();
}

void DeviceSyncDialog::closeEvent(QCloseEvent *event)
{
    if (const QSharedPointer<Master> bound = master.toStrongRef()) {
        bound->stop();
        disconnect(bound.data(), nullptr, this, nullptr);
        // What the stopped job reported on its way out is moot: the user ended it, or its
        // result is already shown. Left queued it would reopen the dialog after the caller
        // has moved on.
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    }
    master.clear();
    event->accept();
}

void DeviceSyncDialog::on_CloseButton_clicked()
{
    close();
}
