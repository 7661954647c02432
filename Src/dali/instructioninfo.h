#ifndef INSTRUCTIONINFO_H
#define INSTRUCTIONINFO_H

// The descriptor of one DALI command: how it is sent (twice or once, with an answer or
// without, which DTRs are loaded first) and which command set it belongs to.

#include <QString>
#include <QtGlobal>

struct InstructionInfo
{
    // Command sets (InstructionInfo::instructionSet).
    enum CommandSet : qint32 {
        Set102 = 9,  // IEC 62386-102 control-gear commands, DAPC and the 102 special commands
        SetDT6 = 6,  // IEC 62386-207 (LED modules) application-extended commands
        SetDT8 = 8,  // IEC 62386-209 (colour control) application-extended commands
        Set103 = 24, // IEC 62386-103 device, common instance and special commands
        Set301 = 10, // IEC 62386-301 push-button instance commands
        Set302 = 11, // IEC 62386-302 absolute-input instance commands
        Set303 = 12, // IEC 62386-303 occupancy-sensor instance commands
        Set304 = 13, // IEC 62386-304 light-sensor instance commands
    };

    // Bits of InstructionInfo::dtrMask.
    enum DtrBit : qint32 { Dtr0 = 0x1, Dtr1 = 0x2, Dtr2 = 0x4 };

    QString name;
    bool reTransfer = false; // the command is sent twice
    bool hasAck = false;     // the command is answered by a backward frame
    qint32 dtrMask = 0;      // DTRs loaded before the command: bit 0 DTR0, bit 1 DTR1, bit 2 DTR2
    qint32 instructionSet = Set102;
};

inline bool operator==(const InstructionInfo &a, const InstructionInfo &b)
{
    return a.name == b.name && a.reTransfer == b.reTransfer && a.hasAck == b.hasAck
            && a.dtrMask == b.dtrMask && a.instructionSet == b.instructionSet;
}

inline bool operator!=(const InstructionInfo &a, const InstructionInfo &b)
{
    return !(a == b);
}

// What every failed descriptor lookup returns: {empty name, false, false, 0, 9}. A
// default-constructed InstructionInfo compares equal to it; the lookups return such a fresh
// value, so they never depend on when this object is initialised.
inline const InstructionInfo defaultInstructionInfo {};

#endif // INSTRUCTIONINFO_H
