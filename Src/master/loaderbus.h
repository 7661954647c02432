#ifndef LOADERBUS_H
#define LOADERBUS_H

// The bus steps the parameter loaders share: answered queries, the special commands that
// load the DTRs or enable a device type, commands sent once or twice, and memory-bank
// reads and writes that rely on the unit advancing DTR0. Every step lets a Port::DevState
// thrown by the transport through, so that the loader that called it decides.

#include "bustransfer.h"

#include "dali/dali_instruction.h"
#include "port/port.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace LoaderBus {

// Command names shared by several loaders, exactly as the command tables hold them.
inline constexpr char ReadMemoryLocation[] = "READ MEMORY LOCATION(DTR1, DTR0)";
inline constexpr char WriteMemoryLocation[] = "WRITE MEMORY LOCATION (DTR1, DTR0, data)";
inline constexpr char EnableWriteMemory[] = "ENABLE WRITE MEMORY";
inline constexpr char EnableDeviceType[] = "ENABLE DEVICE TYPE (data)";
inline constexpr char DtrPattern[] = "DTR%1 (data)";
inline constexpr char QueryContentDtr0[] = "QUERY CONTENT DTR0";
inline constexpr char QueryContentDtr1[] = "QUERY CONTENT DTR1";
inline constexpr char QueryControlGearPresent[] = "QUERY CONTROL GEAR PRESENT";

// What query() gives when the unit did not answer or the answer was garbled.
constexpr int NoAnswer = -1;

// Bank locations shared by every memory bank from 1 up (IEC 62386-102).
constexpr int BankLockLocation = 2;
constexpr int BankUnlocked = 0x55;
constexpr int BankLocked = 0xFF;

// The named IEC 62386-102 query to the way and address; the answer byte or NoAnswer.
int query(Port &port, const QString &name, DALI_Instruction::AddressingWay way, int address);

// The named command to the way and address, once or (sendTwice) as a configuration
// command; presets loads DTR0, DTR1 and DTR2 (Frame::LoadDtr0 ...) from the values.
Port::DevState command(Port &port, const QString &name, DALI_Instruction::AddressingWay way,
                       int address, bool sendTwice = false, int presets = 0, int dtr0 = 0,
                       int dtr1 = 0, int dtr2 = 0);

// "DTR0 (data)", "DTR1 (data)" or "DTR2 (data)" with the low byte of value.
void loadDtr(Port &port, int index, int value);

// "ENABLE DEVICE TYPE (data)": the next application-extended command is for this type.
void enableDeviceType(Port &port, int deviceType);

// The frames a memory-bank read goes out in: "READ MEMORY LOCATION" and the DTR queries of
// IEC 62386-102 control gear (16 bits) or of IEC 62386-103 control devices (24 bits).
struct BankFrames
{
    BusTransfer::Sender send;
    const char *read;
};
const BankFrames &gearBankFrames();
const BankFrames &deviceBankFrames();

// Reads count locations of the bank from first: the first read loads DTR0 and DTR1 in
// its own request, the others rely on the unit advancing DTR0. The whole block is one
// transaction run. The unit is asked where its DTR0 and DTR1 stand once the block is read
// (two answered frames): bytes are taken only when they come from the bank and locations
// asked, the block being read again otherwise (three reads in all). False at the first read
// that goes unanswered, and for a block that cannot be confirmed; bytes then gets nothing.
bool readBank(Port &port, DALI_Instruction::AddressingWay way, int address, int bank, int first,
              int count, QByteArray *bytes);

// What a block read got: a byte per location (0 where none answered) and whether each
// location answered. confirmed: the unit showed that the answers came from the bank and
// locations asked, or, where no location answered, that the bank was the one asked (its
// DTR1) and that the reads left its DTR0 where they should have; a block that cannot be
// confirmed reads as one where no location answered. absent: confirmed, nothing answered,
// and the unit's DTR0 stood where the read set it: the unit lacks the bank.
// stopped: a stop request ended the read; nothing of it counts.
struct BankBlock
{
    bool confirmed = false;
    bool absent = false;
    bool stopped = false;
    QByteArray bytes;
    QList<bool> answered;

    int answeredCount() const { return int(answered.count(true)); }
    // Confirmed, and not one location answered: the unit has nothing there (a bank it
    // lacks, or locations beyond the bank's last; the lost answers of each location too).
    bool confirmedSilent() const { return confirmed && answeredCount() == 0; }
};

// Reads the block as readBank does, but a location that does not answer reads as 0 and the
// reads go on, the next one setting its location again.
BankBlock readBankOrZero(Port &port, DALI_Instruction::AddressingWay way, int address, int bank,
                         int first, int count);

// The same in the frames given, to a unit at the way and address; a stop request of the
// calling thread ends it before its next location. Transport failures are thrown.
BankBlock readBankBlock(Port &port, const BankFrames &frames, int way, int address, int bank,
                        int first, int count);

// Reads one location of the bank in a request of its own that loads DTR0 and DTR1 first, so
// that it does not depend on where an earlier read left DTR0, confirmed as readBank confirms
// a block; asks up to `asks` times while the answer is lost, garbled or not confirmed. The
// answer byte, or NoAnswer.
int readLocation(Port &port, DALI_Instruction::AddressingWay way, int address, int bank,
                 int location, int asks = 1);
int readLocation(Port &port, const BankFrames &frames, int way, int address, int bank,
                 int location, int asks = 1);

// "ENABLE WRITE MEMORY" to the unit, sent twice.
void enableWriteMemory(Port &port, DALI_Instruction::AddressingWay way, int address);

// Ends the readiness of every unit on the bus to have its memory written, whoever left it. A
// unit keeps it until it acts on a command other than DTR0 to DTR2, the memory writes and
// QUERY CONTENT DTR0 to DTR2 (IEC 62386-102); the bank writes are special commands that
// every unit takes, so a unit left ready would take the next unit's bytes too. "PING" is a
// special command that every unit takes and that changes nothing else. Throws on a
// transport failure.
void endAllWriteMemory(Port &port);

// A memory-bank write job on the units at the way and address, in one transaction run:
// first endAllWriteMemory (a unit that an earlier broken job or another tool left ready
// would take this job's bytes as well), then "ENABLE WRITE MEMORY", then the writes, then
// the end of the readiness (a query to the same units, or endAllWriteMemory), however the
// writes end, with every bank the writes unlocked and did not lock again locked once more.
// What the job could not end because the link or the bus went down is left to the port as
// a repair, done before anything else once the bus carries frames again. The writes'
// result is the job's; a transport failure they throw is thrown on. A job that failed once
// it had unlocked a bank is noted for takeUnfinishedWrites.
bool runWriteJob(Port &port, DALI_Instruction::AddressingWay way, int address,
                 const std::function<bool()> &writes);

// A write job that failed after it had unlocked a bank: the units at the way and address
// may hold those banks partly written.
struct UnfinishedWrite
{
    DALI_Instruction::AddressingWay way = DALI_Instruction::ShortAddress;
    int address = 0;
    QList<int> banks;
};
// The unfinished write jobs of the calling thread since the last call, the values a unit
// did not take (noteNotTaken), and the colours left unsent because the unit cannot show
// their colour type (noteColourNotSent), for the report of the job that ran them.
QList<UnfinishedWrite> takeUnfinishedWrites();
void noteNotTaken(const QString &key);
QStringList takeNotTaken();
void noteColourNotSent(const QString &key);
QStringList takeColoursNotSent();
// A save whose own IEC 62386-102 writes were done when a stop request ended it before the
// device types' writes: those went out, these did not all.
void notePartsLeftUnwritten();
bool takePartsLeftUnwritten();

// Writes the lock byte of the bank (BankUnlocked or BankLocked), loading DTR0 and DTR1
// first; the result is the unit's confirmation, which callers do not rely on.
Port::DevState writeLockByte(Port &port, int bank, int value);

// Locks the bank once more after a write that failed once it had begun, so that the unit is
// not left open for writing. Best effort: its result and a transport failure are ignored,
// since the failure being reported is the one that counts.
void relockAfterFailure(Port &port, int bank);

// Whether the answer to a memory write addressed by way confirms it. One unit gives one
// clean answer, and a garbled one confirms nothing. Addressed to a group or to all units,
// every unit written confirms at the same time: the answers meet on the bus and arrive
// garbled, which still shows that the units took the byte.
bool writeConfirmed(Port::DevState result, DALI_Instruction::AddressingWay way);

// Loads DTR0 with the first location (a special command of its own), then writes the
// bytes one "WRITE MEMORY LOCATION (DTR1, DTR0, data)" each, the unit confirming each and
// advancing DTR0. False at the first write that is not confirmed (writeConfirmed for the
// job's way); the rest is not sent.
bool writeBytes(Port &port, DALI_Instruction::AddressingWay way, int first,
                const QByteArray &bytes);

// A stretch of consecutive bank locations to write, from first.
struct BankRun
{
    int first = 0;
    QByteArray bytes;
};
// Appends the field's bytes at location to the runs: to the last run when it ends right
// before location, else as a run of its own.
void addToRuns(QList<BankRun> *runs, int location, const QByteArray &bytes);
// Unlocks the bank, writes the runs with writeBytes and locks it again; the caller runs it
// as part of a write job (runWriteJob). False at the first write that is not confirmed: the rest is
// not sent, and the bank is locked again (relockAfterFailure), as it is when the transport
// throws. confirmedRuns, when given, counts the runs the unit confirmed in full, also when
// the write fails or throws.
bool writeBankRuns(Port &port, DALI_Instruction::AddressingWay way, int bank,
                   const QList<BankRun> &runs, int *confirmedRuns = nullptr);
// Writes each bank's runs with writeBankRuns as one write job (runWriteJob) on the unit.
// False at the first write that is not confirmed.
// confirmedRuns, when given, gets the count of runs confirmed in full for each bank begun.
bool writeBanks(Port &port, DALI_Instruction::AddressingWay way, int address,
                const QMap<int, QList<BankRun>> &banks,
                QMap<int, int> *confirmedRuns = nullptr);

// Stored values as the bus needs them. Values may come from the pages (int), the loaders
// (unsigned) or a file (double), so the kind is never trusted.
// True when the key holds a value at all: a missing key and an unanswered query (an
// invalid variant) are never sent to a unit.
bool isPresent(const QVariant &value);
// The value's low bits as an unsigned number; a negative number gives its two's
// complement (so -1 is all ones), text that is not a number 0.
quint64 toBits(const QVariant &value);
// The value as a whole number that width bytes hold; false for a negative, fractional or
// wider number and for anything that is no number, which must never go out cut to fit.
bool fitsBytes(const QVariant &value, int width, quint64 *out);
// The bits a field of width bytes (a memory-bank field, a DTR) gets for the value: a whole
// number the field holds, or -1, the pages' "unknown", as all ones of the field (its MASK).
// A fraction is rounded. False for a wider number, another negative one and anything that is
// no number (decimal text counts as its number): the field is then left as the unit has it,
// never given the value's low bits.
bool fieldBits(const QVariant &value, int width, quint64 *out);

// Big-endian numbers of the memory banks, most significant byte first.
quint64 bigEndian(const QByteArray &bytes, int first, int width);
QByteArray bigEndianBytes(quint64 value, int width);

} // namespace LoaderBus

#endif // LOADERBUS_H
