#include "loaderbus.h"

#include <cmath>

#include "bustransfer.h"

#include <QThread>

#include <algorithm>
#include <memory>
#include <utility>

namespace LoaderBus {

namespace {

constexpr int ByteBits = 8;
constexpr int ByteMask = 0xFF;
const char Ping[] = "PING";

} // namespace

int query(Port &port, const QString &name, DALI_Instruction::AddressingWay way, int address)
{
    Frame reply;
    const Port::DevState result = BusTransfer::send102(port, name, way, address, 0,
                                                       Frame::ExpectAnswer, 0, 0, 0, &reply);
    return result < 0 ? NoAnswer : BusTransfer::answerByte(reply);
}

Port::DevState command(Port &port, const QString &name, DALI_Instruction::AddressingWay way,
                       int address, bool sendTwice, int presets, int dtr0, int dtr1, int dtr2)
{
    const int flags = (sendTwice ? Frame::SendTwice : 0) | presets;
    return BusTransfer::send102(port, name, way, address, 0, flags, dtr0, dtr1, dtr2);
}

void loadDtr(Port &port, int index, int value)
{
    BusTransfer::send102(port, QString::fromLatin1(DtrPattern).arg(index),
                         DALI_Instruction::SpecialCommand, 0, value & ByteMask, 0);
}

void enableDeviceType(Port &port, int deviceType)
{
    BusTransfer::send102(port, QString::fromLatin1(EnableDeviceType),
                         DALI_Instruction::SpecialCommand, 0, deviceType, 0);
}

const BankFrames &gearBankFrames()
{
    static const BankFrames frames {&BusTransfer::send102, ReadMemoryLocation};
    return frames;
}

const BankFrames &deviceBankFrames()
{
    static const BankFrames frames {&BusTransfer::send103, "READ MEMORY LOCATION (DTR1, DTR0)"};
    return frames;
}

namespace {

// Reads of a block before it counts as one that cannot be confirmed.
constexpr int BlockReads = 3;
// Asks of the unit's DTR0 or DTR1 whose answer was lost or garbled.
constexpr int ContentAsks = 3;
// DTR0 stops there: the unit moves it on after a read only below it.
constexpr int LastDtr0 = 0xFF;

// What the unit holds in the DTR the query names, or NoAnswer. The first ask may carry DTR
// presets (Frame::LoadDtr0 ...): its answer then shows whether the unit took them.
int askContent(Port &port, const BankFrames &frames, const char *name, int way, int address,
               int presets = 0, int dtr0 = 0, int dtr1 = 0)
{
    for (int ask = 0; ask < ContentAsks; ++ask) {
        Frame reply;
        const int flags = Frame::ExpectAnswer | (ask == 0 ? presets : 0);
        if (frames.send(port, QLatin1String(name), way, address, 0, flags, dtr0, dtr1, 0, &reply)
            >= 0)
            return BusTransfer::answerByte(reply);
    }
    return NoAnswer;
}

// Confirmed: the answers came from the bank and locations asked; Absent: nothing answered and
// the unit showed that it lacks the bank.
enum class PassEnd { Confirmed, Absent, Silent, Unconfirmed, Stopped };

// How a pass goes: whether it ends at the first silent location (nothing of the pass counts
// then), and whether a stop request of the calling thread ends it.
struct PassRules
{
    bool stopAtSilence = false;
    bool stoppable = false;
};

// Reads the block once. A forward frame is never acknowledged: a READ that did not reach the
// unit leaves its DTR0 where it was, and a DTR0 or DTR1 that did not reach it leaves the read
// where an earlier one left the unit, while every answer still looks right. So the unit is
// asked where its DTR0 (and, once a block, its DTR1) stands after the answers read since the
// location was last set, before the location is set again and at the end: where a READ went
// astray it stands elsewhere. After a silent location the next read sets its location again,
// so that a READ the unit missed costs only its own byte; not within a run of silent
// locations (a bank's end, a bank the unit lacks), where nothing answers to be set right.
//
// DTR0 stops at 0xFF, so at the top of a bank a read that started a location high ends
// where the right one does. A block that reaches location 0xFE has the unit asked where its
// DTR0 stands before the READ of 0xFE (with the location set, when it is set there): only
// there can it show the answers before, and the READs from there on start where they should.
//
// A pass where nothing answered may have asked a bank the unit lacks because its DTR1 stood
// there, or other locations because its DTR0 did: it counts only once the unit's DTR1 shows
// the bank asked and its DTR0 stands where the last location set put it (a bank the unit
// lacks, whose reads leave DTR0 alone) or one past the block (an existing bank's locations
// beyond its last).
PassEnd readPass(Port &port, const BankFrames &frames, int way, int address, int bank, int first,
                 int count, PassRules rules, QByteArray *bytes, QList<bool> *answeredAt)
{
    const QString name = QLatin1String(frames.read);
    const int end = std::min(first + count, LastDtr0);
    const int topCheck = first + count >= LastDtr0 ? std::max(first, LastDtr0 - 1) : -1;
    bool bankConfirmed = false;
    bool answersToConfirm = false;
    bool anyAnswered = false;
    // The top check showed DTR0 at its location: the READs from there need no other check,
    // until the location is set again.
    bool placeShown = false;
    // The top check found DTR0 still where the read set it, before anything answered: only a
    // bank the unit lacks does that, and no READ from there may answer.
    bool placeWrong = false;
    int lastSet = first;
    const auto bankIsAsked = [&]() {
        if (!bankConfirmed)
            bankConfirmed = askContent(port, frames, QueryContentDtr1, way, address) == bank;
        return bankConfirmed;
    };
    const auto confirm = [&](int next) {
        if (answersToConfirm) {
            answersToConfirm = false;
            const int at = askContent(port, frames, QueryContentDtr0, way, address);
            if (at != std::min(next, LastDtr0))
                return false;
        }
        return !anyAnswered || bankIsAsked();
    };

    bool lastSilent = false;
    bool silentBefore = false;
    for (int i = 0; i < count; ++i) {
        const int location = first + i;
        int presets = 0;
        if (i == 0) {
            presets = Frame::LoadDtr0 | Frame::LoadDtr1;
        } else {
            if (rules.stoppable && QThread::currentThread()->isInterruptionRequested())
                return PassEnd::Stopped;
            if (lastSilent && !silentBefore) {
                if (!confirm(location))
                    return PassEnd::Unconfirmed;
                presets = Frame::LoadDtr0;
            }
        }
        if (presets) {
            lastSet = location;
            placeShown = false;
        }
        if (location == topCheck) {
            const int at = askContent(port, frames, QueryContentDtr0, way, address, presets,
                                      location, bank);
            presets = 0;
            if (at == location) {
                answersToConfirm = false;
                placeShown = true;
                if (anyAnswered && !bankIsAsked())
                    return PassEnd::Unconfirmed;
            } else if (!anyAnswered && at == lastSet) {
                // A bank the unit lacks leaves DTR0 where the read set it: the pass may still
                // show that.
                placeWrong = true;
            } else {
                return PassEnd::Unconfirmed;
            }
        }
        Frame reply;
        const Port::DevState result
                = frames.send(port, name, way, address, 0, Frame::ExpectAnswer | presets, location,
                              bank, 0, &reply);
        const bool answered = result >= 0;
        if (!answered && rules.stopAtSilence)
            return PassEnd::Silent;
        if (answered && placeWrong)
            return PassEnd::Unconfirmed;
        bytes->append(answered ? char(BusTransfer::answerByte(reply)) : '\0');
        answeredAt->append(answered);
        answersToConfirm = answersToConfirm || (answered && !placeShown);
        anyAnswered = anyAnswered || answered;
        silentBefore = lastSilent;
        lastSilent = !answered;
    }
    if (!anyAnswered) {
        const int at = askContent(port, frames, QueryContentDtr0, way, address);
        if (at != lastSet && (at != end || placeWrong))
            return PassEnd::Unconfirmed;
        if (!bankIsAsked())
            return PassEnd::Unconfirmed;
        return at == lastSet && at != end ? PassEnd::Absent : PassEnd::Confirmed;
    }
    return confirm(end) ? PassEnd::Confirmed : PassEnd::Unconfirmed;
}

// Reads the block until a pass is confirmed, at most BlockReads times; one that never is reads
// as if no location had answered. Stops at the first silent location when the rules say so
// (the block then has nothing, and is not confirmed), else takes it as 0.
BankBlock readBlock(Port &port, const BankFrames &frames, int way, int address, int bank,
                    int first, int count, PassRules rules)
{
    const Port::TransactionLock lock = port.lockTransactions();
    BankBlock block;
    for (int pass = 0; pass < BlockReads; ++pass) {
        QByteArray read;
        QList<bool> answered;
        const PassEnd end = readPass(port, frames, way, address, bank, first, count, rules, &read,
                                     &answered);
        if (end == PassEnd::Unconfirmed)
            continue;
        if (end == PassEnd::Stopped) {
            block.stopped = true;
            return block;
        }
        if (end == PassEnd::Silent)
            return block;
        block.confirmed = true;
        block.absent = end == PassEnd::Absent;
        block.bytes = read;
        block.answered = answered;
        return block;
    }
    if (!rules.stopAtSilence) {
        block.bytes = QByteArray(count, '\0');
        for (int i = 0; i < count; ++i)
            block.answered.append(false);
    }
    return block;
}

} // namespace

bool readBank(Port &port, DALI_Instruction::AddressingWay way, int address, int bank, int first,
              int count, QByteArray *bytes)
{
    const BankBlock block = readBlock(port, gearBankFrames(), way, address, bank, first, count,
                                      {true, false});
    if (!block.confirmed || block.answeredCount() != count)
        return false;
    bytes->append(block.bytes);
    return true;
}

BankBlock readBankOrZero(Port &port, DALI_Instruction::AddressingWay way, int address, int bank,
                         int first, int count)
{
    return readBlock(port, gearBankFrames(), way, address, bank, first, count, {false, false});
}

BankBlock readBankBlock(Port &port, const BankFrames &frames, int way, int address, int bank,
                        int first, int count)
{
    return readBlock(port, frames, way, address, bank, first, count, {false, true});
}

int readLocation(Port &port, DALI_Instruction::AddressingWay way, int address, int bank,
                 int location, int asks)
{
    return readLocation(port, gearBankFrames(), way, address, bank, location, asks);
}

int readLocation(Port &port, const BankFrames &frames, int way, int address, int bank,
                 int location, int asks)
{
    const Port::TransactionLock lock = port.lockTransactions();
    for (int ask = 0; ask < asks; ++ask) {
        QByteArray byte;
        QList<bool> answered;
        if (readPass(port, frames, way, address, bank, location, 1, {}, &byte, &answered)
                    == PassEnd::Confirmed
            && answered.first())
            return quint8(byte.at(0));
    }
    return NoAnswer;
}

void enableWriteMemory(Port &port, DALI_Instruction::AddressingWay way, int address)
{
    command(port, QString::fromLatin1(EnableWriteMemory), way, address, true);
}

void endAllWriteMemory(Port &port)
{
    BusTransfer::send102(port, QString::fromLatin1(Ping), DALI_Instruction::SpecialCommand, 0, 0,
                         0);
}

namespace {

// The write job running in this thread: its units, the banks it unlocked and has not locked
// again, and the banks it began to write.
struct OpenWrite
{
    DALI_Instruction::AddressingWay way = DALI_Instruction::ShortAddress;
    int address = 0;
    QList<int> unlocked;
    QList<int> begun;
};

thread_local OpenWrite *currentWrite = nullptr;
thread_local QList<UnfinishedWrite> unfinishedWrites;
thread_local QStringList notTakenKeys;
thread_local QStringList coloursNotSent;
thread_local bool partsLeftUnwritten = false;

Port::DevState sendLockByte(Port &port, int bank, int value)
{
    return BusTransfer::send102(
            port, QString::fromLatin1(WriteMemoryLocation), DALI_Instruction::SpecialCommand, 0,
            value, Frame::ExpectAnswer | Frame::LoadDtr0 | Frame::LoadDtr1, BankLockLocation, bank);
}

// Ends what the job left on the bus: every unit's readiness to be written, with the banks
// the job left unlocked locked again first. Throws on a transport failure.
void closeWrite(Port &port, const OpenWrite &job)
{
    endAllWriteMemory(port);
    if (job.unlocked.isEmpty())
        return;
    enableWriteMemory(port, job.way, job.address);
    for (const int bank : job.unlocked)
        sendLockByte(port, bank, BankLocked);
    endAllWriteMemory(port);
}

} // namespace

bool runWriteJob(Port &port, DALI_Instruction::AddressingWay way, int address,
                 const std::function<bool()> &writes)
{
    const Port::TransactionLock lock = port.lockTransactions();
    // Nothing of this job is on the bus yet when this fails.
    endAllWriteMemory(port);

    const auto job = std::make_shared<OpenWrite>();
    job->way = way;
    job->address = address;
    OpenWrite *const outer = currentWrite;
    currentWrite = job.get();

    bool written = false;
    bool failed = false;
    Port::DevState failure = Port::Oper_OK;
    try {
        enableWriteMemory(port, way, address);
        written = writes();
    } catch (Port::DevState thrown) {
        failed = true;
        failure = thrown;
    }
    currentWrite = outer;

    if (!written && !job->begun.isEmpty())
        unfinishedWrites.append({way, address, job->begun});
    try {
        if (job->unlocked.isEmpty())
            query(port, QString::fromLatin1(QueryControlGearPresent), way, address);
        else
            closeWrite(port, *job);
    } catch (Port::DevState) {
        // The link or the bus went down: the port ends what the job left once it is back,
        // before anything else reaches the bus.
        port.addRepair([job](Port &p) { closeWrite(p, *job); });
    }
    if (failed)
        throw failure;
    return written;
}

QList<UnfinishedWrite> takeUnfinishedWrites()
{
    return std::exchange(unfinishedWrites, {});
}

void noteNotTaken(const QString &key)
{
    notTakenKeys.append(key);
}

QStringList takeNotTaken()
{
    return std::exchange(notTakenKeys, {});
}

void noteColourNotSent(const QString &key)
{
    coloursNotSent.append(key);
}

QStringList takeColoursNotSent()
{
    return std::exchange(coloursNotSent, {});
}

void notePartsLeftUnwritten()
{
    partsLeftUnwritten = true;
}

bool takePartsLeftUnwritten()
{
    return std::exchange(partsLeftUnwritten, false);
}

Port::DevState writeLockByte(Port &port, int bank, int value)
{
    OpenWrite *const job = currentWrite;
    if (!job)
        return sendLockByte(port, bank, value);
    if (value == BankLocked) {
        const Port::DevState result = sendLockByte(port, bank, value);
        job->unlocked.removeAll(bank);
        return result;
    }
    // Locked again on every way out, whatever became of the answer.
    if (!job->unlocked.contains(bank))
        job->unlocked.append(bank);
    Port::DevState result = Port::AckTimeout;
    try {
        result = sendLockByte(port, bank, value);
    } catch (Port::DevState) {
        if (!job->begun.contains(bank))
            job->begun.append(bank);
        throw;
    }
    // A bank that did not confirm its unlocking took none of what follows.
    if (writeConfirmed(result, job->way) && !job->begun.contains(bank))
        job->begun.append(bank);
    return result;
}

void relockAfterFailure(Port &port, int bank)
{
    try {
        writeLockByte(port, bank, BankLocked);
    } catch (Port::DevState) { }
}

bool writeConfirmed(Port::DevState result, DALI_Instruction::AddressingWay way)
{
    return result == Port::Ack
            || (way != DALI_Instruction::ShortAddress && result == Port::FrameError);
}

bool writeBytes(Port &port, DALI_Instruction::AddressingWay way, int first,
                const QByteArray &bytes)
{
    loadDtr(port, 0, first);
    const QString name = QString::fromLatin1(WriteMemoryLocation);
    for (const char byte : bytes) {
        const Port::DevState result = BusTransfer::send102(
                port, name, DALI_Instruction::SpecialCommand, 0, quint8(byte), Frame::ExpectAnswer);
        if (!writeConfirmed(result, way))
            return false;
    }
    return true;
}

void addToRuns(QList<BankRun> *runs, int location, const QByteArray &bytes)
{
    if (!runs->isEmpty() && runs->last().first + runs->last().bytes.size() == location)
        runs->last().bytes.append(bytes);
    else
        runs->append({location, bytes});
}

bool writeBankRuns(Port &port, DALI_Instruction::AddressingWay way, int bank,
                   const QList<BankRun> &runs, int *confirmedRuns)
{
    const Port::TransactionLock lock = port.lockTransactions();
    if (confirmedRuns)
        *confirmedRuns = 0;
    try {
        writeLockByte(port, bank, BankUnlocked);
        for (const BankRun &run : runs) {
            if (!writeBytes(port, way, run.first, run.bytes)) {
                relockAfterFailure(port, bank);
                return false;
            }
            if (confirmedRuns)
                ++*confirmedRuns;
        }
    } catch (Port::DevState) {
        relockAfterFailure(port, bank);
        throw;
    }
    writeLockByte(port, bank, BankLocked);
    return true;
}

bool writeBanks(Port &port, DALI_Instruction::AddressingWay way, int address,
                const QMap<int, QList<BankRun>> &banks, QMap<int, int> *confirmedRuns)
{
    return runWriteJob(port, way, address, [&]() {
        for (auto it = banks.constBegin(); it != banks.constEnd(); ++it) {
            // Counted as the runs go, so a transport failure still leaves the count.
            int *confirmed = confirmedRuns ? &(*confirmedRuns)[it.key()] : nullptr;
            if (!writeBankRuns(port, way, it.key(), it.value(), confirmed))
                return false;
        }
        return true;
    });
}

bool isPresent(const QVariant &value)
{
    return value.isValid();
}

quint64 toBits(const QVariant &value)
{
    bool ok = false;
    switch (value.userType()) {
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toULongLong();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        const quint64 u = text.toULongLong(&ok);
        if (ok)
            return u;
        const qint64 s = text.toLongLong(&ok);
        return ok ? quint64(s) : 0;
    }
    default: {
        const qint64 s = value.toLongLong(&ok);
        return ok ? quint64(s) : 0;
    }
    }
}

bool fitsBytes(const QVariant &value, int width, quint64 *out)
{
    const quint64 limit = width >= 8 ? ~quint64(0) : (quint64(1) << (8 * width)) - 1;
    quint64 number = 0;
    switch (value.userType()) {
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        number = value.toULongLong();
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        if (value.toLongLong() < 0)
            return false;
        number = quint64(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d < 0 || std::floor(d) != d || d > double(limit))
            return false;
        number = quint64(d);
        break;
    }
    default:
        return false;
    }
    if (number > limit)
        return false;
    *out = number;
    return true;
}

bool fieldBits(const QVariant &value, int width, quint64 *out)
{
    constexpr double ExactInDouble = 9007199254740992.0; // 2^53
    QVariant number = value;
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Rounded as toBits() does: the diagnostics page keeps typed hours in seconds.
        const double d = value.toDouble();
        if (d >= 0 && d <= ExactInDouble)
            number = qRound64(d);
        break;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const quint64 u = text.toULongLong(&ok);
        number = ok ? QVariant(u) : QVariant(text.toLongLong(&ok));
        if (!ok)
            return false;
        break;
    }
    default:
        break;
    }
    bool isNumber = false;
    if (number.toLongLong(&isNumber) == -1 && isNumber
        && number.userType() != QMetaType::ULongLong) {
        *out = width >= 8 ? ~quint64(0) : (quint64(1) << (ByteBits * width)) - 1;
        return true;
    }
    return fitsBytes(number, width, out);
}

quint64 bigEndian(const QByteArray &bytes, int first, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << ByteBits) | quint8(bytes.at(first + i));
    return value;
}

QByteArray bigEndianBytes(quint64 value, int width)
{
    QByteArray bytes(width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[i] = char(quint8(value >> (ByteBits * (width - 1 - i))));
    return bytes;
}

} // namespace LoaderBus
