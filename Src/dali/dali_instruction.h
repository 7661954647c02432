#ifndef DALI_INSTRUCTION_H
#define DALI_INSTRUCTION_H

// The DALI command set as the rest of the program uses it: forward-frame encoding by
// command name and addressing way, command classification, the request Frame builder, the
// level and colour-temperature conversions, and lookups in the command tables.
// Every operation is static and reads only the constant tables; any thread may call them.

#include "frame.h"
#include "instructioninfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

class DALI_Instruction : public QObject
{
    Q_OBJECT

public:
    // Addressing of a forward frame. The low byte is the addressing mode; the value with
    // its low byte cleared is the IEC 62386-103 instance scheme, used only by instance
    // commands. A way combines one mode with at most one scheme, e.g. 0x303.
    enum AddressingWay {
        ShortAddress = 0,
        GroupAddress = 1,
        BroadcastUnaddressed = 2,
        Broadcast = 3,
        SpecialCommand = 4,
        InstanceNumberLevel = 0x100,           // instance byte 000nnnnn
        InstanceGroupLevel = 0x200,            // 100nnnnn
        InstanceTypeLevel = 0x300,             // 110nnnnn
        FeatureInstanceNumberLevel = 0x400,    // 001nnnnn
        FeatureInstanceGroupLevel = 0x500,     // 101nnnnn
        FeatureInstanceTypeLevel = 0x600,      // 011nnnnn
        FeatureInstanceBroadcastLevel = 0x700, // 0xFD
        InstanceBroadcastLevel = 0x800,        // 0xFF
        FeatureDeviceLevel = 0x90000,          // 0xFC
        DeviceLevel = 0xA0000,                 // 0xFE
    };
    Q_ENUM(AddressingWay)

    // What commandType102 / commandType103 return; stored in sequences as "commandType".
    enum CommandType {
        Type102Standard = 0,
        Type102Dapc = 1,
        TypeSpecial = 2,     // 102 or 103 special command
        Type102Extended = 3, // application-extended, opcodes 0xE0 to 0xFE
        Type102Unknown = 4,  // a 102 code with no command in the table
        Type103Event = 5,
        Type103Device = 6,
        Type103Instance = 7,
    };

    // The dimming-curve value that selects the linear curve; any other is logarithmic.
    static constexpr int LinearCurve = 1;

    DALI_Instruction();
    ~DALI_Instruction() override;

    // Builds the command tables now; call once at start-up before other threads exist.
    static void initTables();

    static int commandType102(quint32 code);
    static int commandType103(qint32 code);

    // The 16-bit (102) or 24-bit (103) forward frame of the named command, or -1.
    static int encode102(const QString &name, int way, int address, int param);
    static int encode103(const QString &name, int way, int address, int instance, int param);

    static Frame makeFrame(int bits, int flags, int data, int dtr0, int dtr1, int dtr2);

    static int percentToArc(double percent, int curve);
    static double arcToPercent(int level, int curve);
    static int kelvinToMirek(int kelvin);
    static int mirekToKelvin(int mirek);

    // The names of one command set in ascending code, each once.
    static QStringList instructionList102(int set);
    static QStringList instructionList103(int set);

    // The row of the code within the set, else defaultInstructionInfo.
    static InstructionInfo descriptor102(quint32 code, int set);
    static InstructionInfo descriptor103(quint32 code, int set);
    // The row of the name table's code for the name within the set, else
    // defaultInstructionInfo.
    static InstructionInfo descriptor102ByName(const QString &name, int set);
    static InstructionInfo descriptor103ByName(const QString &name, int set);

    // The code of the descriptor row that has this name within this set, or -1. Unlike the
    // name tables, which keep one code per name, this finds e.g. the part 302 and 303 codes
    // of "SET REPORT TIMER (DTR0)".
    static qint64 codeByName102(const QString &name, int set);
    static qint64 codeByName103(const QString &name, int set);
};

#endif // DALI_INSTRUCTION_H
