#ifndef SEQUENCEENTRY_H
#define SEQUENCEENTRY_H

// One step of a command sequence as the sequence table and the sequence files hold it: a JSON
// object under fixed keys. Entries may come from a file, so every reader takes what it finds
// and falls back to 0, empty text or false where a value is missing or of another type.

#include <QJsonObject>
#include <QString>

namespace SequenceEntry {

inline constexpr char Name[] = "name";
inline constexpr char Code[] = "code"; // the whole forward frame
inline constexpr char Address[] = "address";
inline constexpr char Addressing[] = "addressing"; // DALI_Instruction::AddressingWay
inline constexpr char CommandType[] = "commandType";
inline constexpr char Delay[] = "delay"; // milliseconds to the next step of a loop
inline constexpr char ReTransfer[] = "reTransfer";
inline constexpr char Ack[] = "ack";
inline constexpr char CommandBit[] = "commandBit"; // 0 a 16-bit frame, 1 a 24-bit frame
inline constexpr char Param[] = "param";
inline constexpr char DevType[] = "devType";

// "commandBit" values.
inline constexpr int Frame16 = 0;
inline constexpr int Frame24 = 1;

// "ack" values besides an answer byte.
inline constexpr int AckTimeout = -1; // no answer came, or the step has not run yet
inline constexpr int NoAck = -2;      // the command expects no answer

// "address" of the two broadcasts.
inline constexpr int UnaddressedAddress = 126;
inline constexpr int BroadcastAddress = 127;

// A whole number under the key: the number with any fraction dropped, 0 for anything else.
qint64 integer(const QJsonObject &entry, const char *key);
QString text(const QJsonObject &entry, const char *key);
bool flag(const QJsonObject &entry, const char *key);

// Whether the entry holds a 24-bit IEC 62386-103 frame.
bool is24Bit(const QJsonObject &entry);
// The frame the entry shows: "code" cut to the entry's 16 or 24 bits.
quint32 frame(const QJsonObject &entry);
// The frame the entry sends, when its "code" is one: a whole number from 0 to the largest
// frame of the entry's width. Anything else (text, a missing value, a fraction, a number out
// of range) is a damaged entry that must not go out as whatever frame it might be read as.
bool sendableFrame(const QJsonObject &entry, quint32 *frame);
// Whether an entry shows what it sends. The table shows its name and addressing, and
// selecting it composes its frame again in the console from its command list, name,
// addressing, address, data and instance byte; an entry agrees when that frame is its
// "code", its "commandType" is the class of that frame, and "param" is the data the frame
// carries (0 for a command that carries none).
enum class Agreement { Agrees, NoFrame, Disagrees };
Agreement agreement(const QJsonObject &entry);
// "delay" as a timer interval: never negative, at most the largest interval a timer takes.
int delayMs(const QJsonObject &entry);

} // namespace SequenceEntry

#endif // SEQUENCEENTRY_H
