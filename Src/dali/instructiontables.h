#ifndef INSTRUCTIONTABLES_H
#define INSTRUCTIONTABLES_H

// The four DALI command tables: command name to command code, and command code to
// descriptor, for IEC 62386-102 (16-bit codes) and IEC 62386-103 (24-bit codes).
//
// The command code is the forward frame addressed to short address 0 with every data byte
// 0. Name tables match whole names exactly (case-sensitive) and iterate in name order.
// Descriptor tables iterate in ascending code; rows with equal codes come newest first, so
// a lookup by code alone gives the row inserted last (the DT8 row for the 19 codes that
// DT6 and DT8 share).
//
// Each table is built once, on its first use, and never changes afterwards; readers in any
// thread take no lock. initTables() (or DALI_Instruction::initTables()) forces the build at
// start-up, before other threads exist.

#include "instructioninfo.h"

#include <QMap>
#include <QMultiMap>
#include <QString>

const QMap<QString, quint32> &instructionCodes102();
const QMultiMap<quint32, InstructionInfo> &instructionInfos102();
const QMap<QString, quint32> &instructionCodes103();
const QMultiMap<quint32, InstructionInfo> &instructionInfos103();

// Builds all four tables now if they are not built yet.
void initTables();

// The first name, in name order, whose 102 code equals code; empty when no name has it.
QString instructionName102(quint32 code);

#endif // INSTRUCTIONTABLES_H
