/*
 * Runs one bus job of a Master (load, save, bank read or bank write) behind a modal busy page, and
 * shows an error page when the job fails. Each job method takes a strong reference only briefly,
 * fills the page and hands a request to requestWhenIdle. handOverWhenIdle then polls every
 * IdleWaitMs until the master is not busy, binds the master's end signals and runs the request.
 * The end slots unbind, reset m_jobState and close, accept or show the error. Notes about
 * unwritten values collect in m_undone and m_coloursNotSent and are appended to the error text.
 * Closing stops a running job and drops a waiting one.
 */
#include "devicesyncdialog.h"

#include "ui_devicesyncdialog.h"

#include "paramnames.h"

#include "data/paramkeys.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace {

constexpr qreal ShadowBlur = 10;
// How often a job waiting for the master looks whether the master has become idle.
constexpr int IdleWaitMs = 20;

// Indexes of ui->stackedWidget.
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
        // Followed by the colours held back: the bus did its part.
        {QT_TRANSLATE_NOOP("DeviceSyncDialog", "颜色未写入"),
         QT_TRANSLATE_NOOP("DeviceSyncDialog", "其余参数已写入。")},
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
    // An error may name what a broken write left in which unit.
    ui->ErrorHnt->setWordWrap(true);
    // OK on the error page closes the dialog in the same way as the close button.
    connect(ui->OK_pushbutton, &QPushButton::clicked, this,
            &DeviceSyncDialog::on_CloseButton_clicked);
    // The poll runs only once requestWhenIdle starts it.
    m_idleWait.setInterval(IdleWaitMs);
    connect(&m_idleWait, &QTimer::timeout, this, &DeviceSyncDialog::handOverWhenIdle);
}

DeviceSyncDialog::~DeviceSyncDialog()
{
    delete ui;
}

// The old master's signals are cut first, so they cannot end a job meant for the new one.
bool DeviceSyncDialog::setMaster(QWeakPointer<Master> newMaster)
{
    unbindJobEnds();
    master = newMaster;
    return !master.toStrongRef().isNull();
}

void DeviceSyncDialog::bindJobEnds(Master *bound)
{
    // Clearing first keeps each signal connected only once, even when the same master is bound
    // twice.
    disconnect(bound, nullptr, this, nullptr);
    connect(bound, &Master::signals_loaderFinish, this, &DeviceSyncDialog::jobFinished);
    connect(bound, &Master::signals_saveFinish, this, &DeviceSyncDialog::jobFinished);
    connect(bound, &Master::signals_error, this, &DeviceSyncDialog::jobFailed);
    connect(bound, &Master::signals_readBankFinish, this, &DeviceSyncDialog::bankJobFinished);
    connect(bound, &Master::signals_writeBankFinish, this, &DeviceSyncDialog::bankJobFinished);
    connect(bound, &Master::signals_bankPartlyWritten, this,
            &DeviceSyncDialog::bankPartlyWritten);
    connect(bound, &Master::signals_notTaken, this, &DeviceSyncDialog::notTaken);
    connect(bound, &Master::signals_colourNotSent, this, &DeviceSyncDialog::colourNotSent);
}

void DeviceSyncDialog::unbindJobEnds()
{
    if (const QSharedPointer<Master> bound = master.toStrongRef())
        disconnect(bound.data(), nullptr, this, nullptr);
}

void DeviceSyncDialog::jobFinished()
{
    // From here on the master's end signals belong to other jobs.
    unbindJobEnds();
    m_jobState = JobState::None;
    close();
}

// Load and save end with close, so their modal run gives Rejected; bank jobs end with accept,
// which readBank and writeBank turn into true.
void DeviceSyncDialog::bankJobFinished()
{
    unbindJobEnds();
    m_jobState = JobState::None;
    accept();
}

void DeviceSyncDialog::jobFailed(Master::ErrorCode code)
{
    unbindJobEnds();
    m_jobState = JobState::None;
    errorHandle(code);
}

// Any way other than a short or group address, such as broadcast, reads as all devices.
QString DeviceSyncDialog::unitName(int way, int address) const
{
    switch (way) {
    case DALI_Instruction::ShortAddress:
        return tr("设备A%1").arg(address);
    case DALI_Instruction::GroupAddress:
        return tr("DALI组%1中的设备").arg(address);
    default:
        return tr("所有设备");
    }
}

void DeviceSyncDialog::bankPartlyWritten(int way, int address, int bank)
{
    // Without a content label from writeBank the bank number is named instead, e.g. "BANK 1".
    const QString content
            = m_bankContent.isEmpty() ? QStringLiteral("BANK %1").arg(bank) : m_bankContent;
    // Shown only if the job then ends in an error; the next request clears it.
    m_undone.append(tr("%1的%2可能只写入了一部分,请在连接恢复后重新写入!")
                            .arg(unitName(way, address), content));
}

void DeviceSyncDialog::notTaken(const QString &key)
{
    // The two OEM keys get short labels, and any other key is shown as it is.
    const QString label = key == QLatin1String(ParamKey::OemGtin) ? QStringLiteral("OEM GTIN")
            : key == QLatin1String(ParamKey::OemIdentifyNum)     ? QStringLiteral("OEM SN")
                                                                  : key;
    // The value comes from the saved set while it is alive; writeBank clears that set, so a bank
    // job shows an empty value.
    const QSharedPointer<DeviceData> data = m_savedData.toStrongRef();
    const QString value = data ? data->value(key).toString() : QString();
    m_undone.append(tr("%1 %2未写入%3(该设备没有BANK 1或未确认写入),已保留输入,可检查后再次写入!")
                            .arg(label, value, unitName(DALI_Instruction::ShortAddress,
                                                        m_savedAddress)));
}

void DeviceSyncDialog::colourNotSent(const QString &key)
{
    m_coloursNotSent.append(key);
}

void DeviceSyncDialog::requestWhenIdle(Request request)
{
    // Notes left by an earlier job must not reach this job's error text.
    m_undone.clear();
    m_coloursNotSent.clear();
    m_waitingRequest = std::move(request);
    m_jobState = JobState::Waiting;
    // The request is tried at once, and the poll starts only if the master was busy.
    handOverWhenIdle();
    if (m_jobState == JobState::Waiting)
        m_idleWait.start();
}

void DeviceSyncDialog::handOverWhenIdle()
{
    // A job that was handed over, dropped or closed in the meantime also stops the poll.
    if (m_jobState != JobState::Waiting) {
        m_idleWait.stop();
        return;
    }
    const QSharedPointer<Master> bound = master.toStrongRef();
    if (!bound) {
        // The bus went away while the job waited: nothing will ever run it.
        m_idleWait.stop();
        m_waitingRequest = nullptr;
        m_jobState = JobState::None;
        close();
        return;
    }
    // Queued behind another job, this one could not tell that job's end from its own, and
    // closing on the wrong one would stop it half done.
    if (bound->isBusy())
        return;
    m_idleWait.stop();
    // The request is moved out and cleared before it runs, so it cannot run twice.
    const Request request = std::move(m_waitingRequest);
    m_waitingRequest = nullptr;
    // Bound only now, just before this dialog's own job starts, so that the end of an earlier job
    // is not taken as this one's.
    bindJobEnds(bound.data());
    m_jobState = JobState::Running;
    request(*bound);
}

QSharedPointer<Master> DeviceSyncDialog::beginJob(const QString &stateText)
{
    // A null result means the master is gone, and the caller returns without showing the dialog.
    QSharedPointer<Master> bound = master.toStrongRef();
    if (!bound)
        return bound;
    ui->stackedWidget->setCurrentIndex(BusyPage);
    ui->StateHint->setText(stateText);
    return bound;
}

int DeviceSyncDialog::runModal()
{
    // Tells errorHandle whether an exec is already waiting that will show the error page.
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
        // The operation level is read when the job is asked for and set again when it runs, even
        // if another job ran in between.
        const int level = bound->operationLevel();
        requestWhenIdle([data, way, address, level](Master &idle) {
            idle.setOperationLevel(level);
            idle.load(data, way, address);
        });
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
        m_bankContent.clear();
        m_savedData = data;
        // A negative address with a set takes the set's own address, used to name the unit in
        // notes; -1 with a set at 5 names "A5".
        m_savedAddress = address < 0 && data ? data->address() : address;
        const int level = bound->operationLevel();
        requestWhenIdle([data, way, address, level](Master &idle) {
            idle.setOperationLevel(level);
            idle.save(data, way, address);
        });
    }
    runModal();
}

bool DeviceSyncDialog::readBank(DeviceData::ParamClass devClass, int shortAddress, int num,
                                int offset, int length, QList<uint16_t> *values,
                                bool everyLocation)
{
    {
        const QSharedPointer<Master> bound = beginJob(tr("正在加载BANK数据，请稍后..."));
        if (!bound)
            return false;
        setWindowTitle(tr("读BANK"));
        ui->TitleText->setText(windowTitle());
        // The master fills *values, and the caller reads them after runModal gives Accepted.
        requestWhenIdle([devClass, shortAddress, num, offset, length, values,
                         everyLocation](Master &idle) {
            idle.readBank(devClass, shortAddress, num, offset, length, values, everyLocation);
        });
    }
    return runModal() == QDialog::Accepted;
}

bool DeviceSyncDialog::writeBank(DeviceData::ParamClass devClass,
                                 DALI_Instruction::AddressingWay way, int shortAddress, int num,
                                 int offset, QList<uint16_t> values, const QString &content)
{
    {
        const QSharedPointer<Master> bound = beginJob(tr("正在保存BANK数据，请稍后..."));
        if (!bound)
            return false;
        // content names what is written in the partly-written note.
        m_bankContent = content;
        m_savedData.clear();
        setWindowTitle(tr("写BANK"));
        ui->TitleText->setText(windowTitle());
        requestWhenIdle([devClass, way, shortAddress, num, offset, values](Master &idle) {
            idle.writeBank(devClass, way, shortAddress, num, offset, values);
        });
    }
    return runModal() == QDialog::Accepted;
}

void DeviceSyncDialog::errorHandle(Master::ErrorCode code)
{
    QString title;
    QString text;
    // A code outside the table gives an empty title and text, which leaves only the collected
    // notes.
    if (code >= 0 && code < int(std::size(ErrorTexts))) {
        title = tr(ErrorTexts[code].title);
        text = tr(ErrorTexts[code].text);
    }
    // Colours held back during a save become one note naming the unit and the colours.
    if (!m_coloursNotSent.isEmpty()) {
        m_undone.append(tr("%1不支持以下颜色的颜色类型，未发送，设备保留原有颜色：%2")
                                .arg(unitName(DALI_Instruction::ShortAddress, m_savedAddress),
                                     ParamName::colours(m_coloursNotSent)));
        m_coloursNotSent.clear();
    }
    for (const QString &undone : qAsConst(m_undone))
        text += QLatin1Char('\n') + undone;
    m_undone.clear();
    setWindowTitle(title);
    ui->TitleText->setText(title);
    ui->ErrorHnt->setText(text);
    ui->stackedWidget->setCurrentIndex(ErrorPage);
    // Rejected, so a failed bank job makes readBank or writeBank return false.
    setResult(QDialog::Rejected);
    // Normally a job's front-end is waiting in its modal run, which now shows the error.
    if (!m_inModalRun)
        runModal();
}

void DeviceSyncDialog::reject()
{
    // Escape and the like also go through close, so closeEvent stops a running job.
    close();
}

void DeviceSyncDialog::closeEvent(QCloseEvent *event)
{
    // A job still waiting for the master is simply never handed over.
    m_idleWait.stop();
    m_waitingRequest = nullptr;
    const QSharedPointer<Master> bound = master.toStrongRef();
    if (bound && m_jobState == JobState::Running) {
        // The user ends the dialog's own job; nothing can be queued behind it. Once that job
        // has ended the master is left alone, as whatever it runs then is not this dialog's.
        bound->stop();
        // What the stopped job reported on its way out is moot: the user ended it. Left
        // queued it would reopen the dialog after the caller has moved on.
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    }
    unbindJobEnds();
    m_jobState = JobState::None;
    // Forgotten: every later job needs setMaster again, because beginJob finds no master until
    // then.
    master.clear();
    event->accept();
}

void DeviceSyncDialog::on_CloseButton_clicked()
{
    close();
}
