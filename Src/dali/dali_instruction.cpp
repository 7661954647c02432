#include "dali_instruction.h"

#include "instructiontables.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace {

using InfoTable = QMultiMap<quint32, InstructionInfo>;

// The first row of the code (newest first) whose set is the given one, or null.
const InstructionInfo *findRow(const InfoTable &infos, quint32 code, int set)
{
    for (auto it = infos.constFind(code); it != infos.constEnd() && it.key() == code; ++it) {
        if (it->instructionSet == set)
            return &it.value();
    }
    return nullptr;
}

QStringList instructionList(const InfoTable &infos, int set)
{
    QStringList names;
    for (auto it = infos.constBegin(); it != infos.constEnd(); ++it) {
        const InstructionInfo *row = findRow(infos, it.key(), set);
        if (row && !names.contains(row->name))
            names.append(row->name);
    }
    return names;
}

InstructionInfo descriptor(const InfoTable &infos, quint32 code, int set)
{
    const InstructionInfo *row = findRow(infos, code, set);
    return row ? *row : InstructionInfo();
}

qint64 codeByName(const InfoTable &infos, const QString &name, int set)
{
    for (auto it = infos.constBegin(); it != infos.constEnd(); ++it) {
        if (it->instructionSet == set && it->name == name)
            return it.key();
    }
    return -1;
}

void reportNotFound(const QString &name)
{
    qDebug() << "not found the instruction:" << name;
}

// The address byte of an addressed command for addressing modes 0 to 3, or -1 for any
// other way. groupMask is 0x0F for IEC 62386-102 (16 groups), 0x1F for -103 (32 groups).
int addressByte(quint32 mode, int address, int groupMask, int selector)
{
    switch (mode) {
    case DALI_Instruction::ShortAddress:
        return ((address & 0x3F) << 1) | selector;
    case DALI_Instruction::GroupAddress:
        return 0x80 | ((address & groupMask) << 1) | selector;
    case DALI_Instruction::BroadcastUnaddressed:
        return 0xFC | selector;
    case DALI_Instruction::Broadcast:
        return 0xFE | selector;
    default:
        return -1;
    }
}

// The IEC 62386-103 instance byte of an instance command for the way's scheme, or -1 for
// a scheme that is none of the known ones.
int instanceByte(quint32 scheme, int instance)
{
    const int n = instance & 0x1F;
    switch (scheme) {
    case 0:
    case DALI_Instruction::InstanceNumberLevel:
        return n;
    case DALI_Instruction::InstanceGroupLevel:
        return 0x80 | n;
    case DALI_Instruction::InstanceTypeLevel:
        return 0xC0 | n;
    case DALI_Instruction::FeatureInstanceNumberLevel:
        return 0x20 | n;
    case DALI_Instruction::FeatureInstanceGroupLevel:
        return 0xA0 | n;
    case DALI_Instruction::FeatureInstanceTypeLevel:
        return 0x60 | n;
    case DALI_Instruction::FeatureInstanceBroadcastLevel:
        return 0xFD;
    case DALI_Instruction::InstanceBroadcastLevel:
        return 0xFF;
    case DALI_Instruction::FeatureDeviceLevel:
        return 0xFC;
    case DALI_Instruction::DeviceLevel:
        return 0xFE;
    default:
        return -1;
    }
}

// Converts to int, saturating at the ends of the int range, so that absurd percentages
// cannot make the conversion undefined.
int toIntSaturated(double value)
{
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

constexpr int CommandBit103 = 0x010000; // set in every 103 command code, clear in event numbers
constexpr int DeviceInstanceByte = 0xFE;

} // namespace

DALI_Instruction::DALI_Instruction()
    : QObject(nullptr)
{ }

DALI_Instruction::~DALI_Instruction() = default;

void DALI_Instruction::initTables()
{
    ::initTables();
}

int DALI_Instruction::commandType102(quint32 code)
{
    const quint32 high = (code >> 8) & 0xFF;
    const quint32 low = code & 0xFF;
    if ((high & 1) == 0)
        return Type102Dapc;
    if (high >= 0xA1 && high <= 0xC9)
        return instructionName102(high << 8).isEmpty() ? Type102Unknown : TypeSpecial;
    if (high >= 0xCB && high <= 0xFB)
        return Type102Unknown;
    // An addressed command (short, group or broadcast address byte): opcode in the low byte.
    if (instructionName102(0x0100 + low).isEmpty())
        return Type102Unknown;
    return (low >= 0xE0 && low <= 0xFE) ? Type102Extended : Type102Standard;
}

int DALI_Instruction::commandType103(qint32 code)
{
    const quint32 c = quint32(code);
    if ((c & CommandBit103) == 0)
        return Type103Event;
    if (((c >> 8) & 0xFF) == DeviceInstanceByte)
        return Type103Device;
    if ((c & 0xE10000) == 0xC10000)
        return TypeSpecial;
    return Type103Instance;
}

int DALI_Instruction::encode102(const QString &name, int way, int address, int param)
{
    const QMap<QString, quint32> &codes = instructionCodes102();
    const auto found = codes.constFind(name);
    if (found == codes.constEnd()) {
        reportNotFound(name);
        return -1;
    }
    const quint32 code = found.value();
    const int type = commandType102(code);
    if (type == TypeSpecial)
        return int(code & 0xFF00) + (param & 0xFF);
    if (type != Type102Standard && type != Type102Dapc && type != Type102Extended)
        return -1; // not reached: every 102 name has a special or addressed code

    const bool dapc = (type == Type102Dapc);
    const int addr = addressByte(quint32(way), address, 0x0F, dapc ? 0 : 1);
    if (addr < 0)
        return -1;
    const int low = dapc ? (param & 0xFF) : int(code & 0xFF);
    return addr * 0x100 + low;
}

int DALI_Instruction::encode103(const QString &name, int way, int address, int instance, int param)
{
    const QMap<QString, quint32> &codes = instructionCodes103();
    const auto found = codes.constFind(name);
    if (found == codes.constEnd()) {
        reportNotFound(name);
        return -1;
    }
    const quint32 code = found.value();
    if ((code & CommandBit103) == 0)
        return -1; // a push-button event name: never sent

    const quint32 mode = quint32(way) & 0xFF;
    const quint32 scheme = quint32(way) & ~quint32(0xFF);
    const int first = int(code >> 16) & 0xFF;
    int middle = int(code >> 8) & 0xFF;
    int low = int(code & 0xFF);

    if (middle == DeviceInstanceByte) {
        // Device command: only the address byte changes. A mode above 3 gives -1.
        const int addr = addressByte(mode, address, 0x1F, 1);
        if (addr < 0)
            return -1;
        return (addr << 16) | (middle << 8) | low;
    }

    if ((code & 0xE10000) == 0xC10000) {
        // Special command: way and address are not used.
        if (first == 0xC5 || first == 0xC7 || first == 0xC9) {
            middle = instance & 0xFF;
            low = param & 0xFF;
        } else if (middle == 0x00 || middle == 0x02 || middle == 0x03 || middle == 0x04
                   || middle == 0x0A) {
            return int(code); // TERMINATE, RANDOMISE, COMPARE, WITHDRAW, QUERY SHORT ADDRESS
        } else {
            low = param & 0xFF;
        }
        return (first << 16) | (middle << 8) | low;
    }

    // Instance command. A mode above 3 or an unknown scheme gives -1.
    const int addr = addressByte(mode, address, 0x1F, 1);
    const int inst = instanceByte(scheme, instance);
    if (addr < 0 || inst < 0)
        return -1;
    return (addr << 16) | (inst << 8) | low;
}

Frame DALI_Instruction::makeFrame(int bits, int flags, int data, int dtr0, int dtr1, int dtr2)
{
    Frame frame;
    frame.type = Frame::Request;
    frame.crc = 0;
    frame.seq = 0;
    frame.bits = uint8_t(bits);
    frame.flags = uint8_t(flags);
    frame.data = uint32_t(data);
    frame.dtr0 = uint8_t(dtr0);
    frame.dtr1 = uint8_t(dtr1);
    frame.dtr2 = uint8_t(dtr2);
    return frame;
}

int DALI_Instruction::percentToArc(double percent, int curve)
{
    if (!(percent > 0)) // also NaN
        return 0;
    if (curve == LinearCurve) {
        // 0.3948616600790514 is 99.9 / 253: level 1 is 0.1 %, level 254 is 100 %.
        return toIntSaturated(std::trunc((percent - 0.1) / 0.3948616600790514 + 1));
    }
    // Logarithmic: level = (253 log10 p + 256) / 3, halves rounded away from zero.
    return toIntSaturated(std::round((253 * std::log10(percent) + 256) / 3));
}

double DALI_Instruction::arcToPercent(int level, int curve)
{
    if (level <= 0 || level == 255) // 255 is MASK
        return 0.0;
    if (curve == LinearCurve)
        return (double(level) - 1) * 99.9 / 253 + 0.1;
    // Logarithmic, in single precision as the display expects: the exponent is rounded to
    // float, the power taken in double, the result rounded to float.
    const float exponent = float((3.0 * level - 256) / 253);
    return double(float(std::pow(10.0, double(exponent))));
}

int DALI_Instruction::kelvinToMirek(int kelvin)
{
    if (kelvin == 0 || kelvin == 0xFFFF) // 0xFFFF stands for mirek 0 (MASK)
        return 0;
    return 1000000 / kelvin;
}

int DALI_Instruction::mirekToKelvin(int mirek)
{
    if (mirek == 0)
        return -1;
    return 1000000 / mirek;
}

QStringList DALI_Instruction::instructionList102(int set)
{
    return instructionList(instructionInfos102(), set);
}

QStringList DALI_Instruction::instructionList103(int set)
{
    return instructionList(instructionInfos103(), set);
}

InstructionInfo DALI_Instruction::descriptor102(quint32 code, int set)
{
    return descriptor(instructionInfos102(), code, set);
}

InstructionInfo DALI_Instruction::descriptor103(quint32 code, int set)
{
    return descriptor(instructionInfos103(), code, set);
}

InstructionInfo DALI_Instruction::descriptor102ByName(const QString &name, int set)
{
    const QMap<QString, quint32> &codes = instructionCodes102();
    const auto found = codes.constFind(name);
    return found == codes.constEnd() ? InstructionInfo() : descriptor102(found.value(), set);
}

InstructionInfo DALI_Instruction::descriptor103ByName(const QString &name, int set)
{
    const QMap<QString, quint32> &codes = instructionCodes103();
    const auto found = codes.constFind(name);
    return found == codes.constEnd() ? InstructionInfo() : descriptor103(found.value(), set);
}

qint64 DALI_Instruction::codeByName102(const QString &name, int set)
{
    return codeByName(instructionInfos102(), name, set);
}

qint64 DALI_Instruction::codeByName103(const QString &name, int set)
{
    return codeByName(instructionInfos103(), name, set);
}
