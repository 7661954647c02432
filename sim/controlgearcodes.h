#ifndef SIM_CONTROLGEARCODES_H
#define SIM_CONTROLGEARCODES_H

// The simulator's own numbers for IEC 62386-102 16-bit forward frames: address bytes,
// opcodes of the standard and application extended commands, special commands, answers
// and memory-bank locations. They are kept apart from the program's command tables on
// purpose, so that a wrong code in the program's encoder shows up as a unit that does
// not react.

#include <QtGlobal>

namespace sim {
namespace GearCode {

// Answers and special values.
constexpr quint8 Yes = 0xFF;
constexpr quint8 Mask = 0xFF;
constexpr quint16 Mask16 = 0xFFFF;
constexpr quint8 NoShortAddress = 0xFF;
constexpr quint32 NoRandomAddress = 0xFFFFFF;
constexpr quint8 MaxLevel = 254;
constexpr quint8 NoMoreDeviceTypes = 254; // QUERY NEXT DEVICE TYPE after the last type

// Address byte (first byte of a 16-bit frame). Bit 0 is the selector bit: 0 for DAPC,
// 1 for a command.
constexpr quint8 SelectorBit = 0x01;
constexpr quint8 ShortAddressLimit = 0x80; // 0AAAAAAS below this
constexpr quint8 GroupMask = 0xE0;         // 100GGGGS
constexpr quint8 GroupPattern = 0x80;
constexpr quint8 BroadcastUnaddressed = 0xFC; // 1111110S
constexpr quint8 Broadcast = 0xFE;            // 1111111S
constexpr quint8 SpecialFirst = 0xA1;         // 101CCCC1 and 110CCCC1 up to 0xC9
constexpr quint8 SpecialLast = 0xC9;

// Standard commands (second byte, selector bit set).
constexpr quint8 Off = 0x00;
constexpr quint8 Up = 0x01;
constexpr quint8 Down = 0x02;
constexpr quint8 StepUp = 0x03;
constexpr quint8 StepDown = 0x04;
constexpr quint8 RecallMaxLevel = 0x05;
constexpr quint8 RecallMinLevel = 0x06;
constexpr quint8 StepDownAndOff = 0x07;
constexpr quint8 OnAndStepUp = 0x08;
constexpr quint8 EnableDapcSequence = 0x09;
constexpr quint8 GoToLastActiveLevel = 0x0A;
constexpr quint8 ContinuousUp = 0x0B;
constexpr quint8 ContinuousDown = 0x0C;
constexpr quint8 GoToScene = 0x10; // + scene 0..15

// Configuration commands: act only when received twice in a row.
constexpr quint8 ConfigFirst = 0x20;
constexpr quint8 ConfigLast = 0x81;
constexpr quint8 Reset = 0x20;
constexpr quint8 StoreActualLevelInDtr0 = 0x21;
constexpr quint8 SavePersistentVariables = 0x22;
constexpr quint8 SetOperatingMode = 0x23;
constexpr quint8 ResetMemoryBank = 0x24;
constexpr quint8 IdentifyDevice = 0x25;
constexpr quint8 SetMaxLevel = 0x2A;
constexpr quint8 SetMinLevel = 0x2B;
constexpr quint8 SetSystemFailureLevel = 0x2C;
constexpr quint8 SetPowerOnLevel = 0x2D;
constexpr quint8 SetFadeTime = 0x2E;
constexpr quint8 SetFadeRate = 0x2F;
constexpr quint8 SetExtendedFadeTime = 0x30;
constexpr quint8 SetScene = 0x40;        // + scene
constexpr quint8 RemoveFromScene = 0x50; // + scene
constexpr quint8 AddToGroup = 0x60;      // + group
constexpr quint8 RemoveFromGroup = 0x70; // + group
constexpr quint8 SetShortAddress = 0x80;
constexpr quint8 EnableWriteMemory = 0x81;

// Queries.
constexpr quint8 QueryStatus = 0x90;
constexpr quint8 QueryControlGearPresent = 0x91;
constexpr quint8 QueryLampFailure = 0x92;
constexpr quint8 QueryLampPowerOn = 0x93;
constexpr quint8 QueryLimitError = 0x94;
constexpr quint8 QueryResetState = 0x95;
constexpr quint8 QueryMissingShortAddress = 0x96;
constexpr quint8 QueryVersionNumber = 0x97;
constexpr quint8 QueryContentDtr0 = 0x98;
constexpr quint8 QueryDeviceType = 0x99;
constexpr quint8 QueryPhysicalMinimum = 0x9A;
constexpr quint8 QueryPowerFailure = 0x9B;
constexpr quint8 QueryContentDtr1 = 0x9C;
constexpr quint8 QueryContentDtr2 = 0x9D;
constexpr quint8 QueryOperatingMode = 0x9E;
constexpr quint8 QueryLightSourceType = 0x9F;
constexpr quint8 QueryActualLevel = 0xA0;
constexpr quint8 QueryMaxLevel = 0xA1;
constexpr quint8 QueryMinLevel = 0xA2;
constexpr quint8 QueryPowerOnLevel = 0xA3;
constexpr quint8 QuerySystemFailureLevel = 0xA4;
constexpr quint8 QueryFadeTimeFadeRate = 0xA5;
constexpr quint8 QueryManufacturerSpecificMode = 0xA6;
constexpr quint8 QueryNextDeviceType = 0xA7;
constexpr quint8 QueryExtendedFadeTime = 0xA8;
constexpr quint8 QueryControlGearFailure = 0xAA;
constexpr quint8 QuerySceneLevel = 0xB0; // + scene
constexpr quint8 QueryGroups0To7 = 0xC0;
constexpr quint8 QueryGroups8To15 = 0xC1;
constexpr quint8 QueryRandomAddressH = 0xC2;
constexpr quint8 QueryRandomAddressM = 0xC3;
constexpr quint8 QueryRandomAddressL = 0xC4;
constexpr quint8 ReadMemoryLocation = 0xC5;
constexpr quint8 ExtendedFirst = 0xE0; // application extended commands up to 0xFE
constexpr quint8 QueryExtendedVersionNumber = 0xFF;

// Special commands (first byte; the second byte is the data).
constexpr quint8 Terminate = 0xA1;
constexpr quint8 Dtr0 = 0xA3;
constexpr quint8 Initialise = 0xA5;
constexpr quint8 Randomise = 0xA7;
constexpr quint8 Compare = 0xA9;
constexpr quint8 Withdraw = 0xAB;
constexpr quint8 Ping = 0xAD;
constexpr quint8 SearchAddrH = 0xB1;
constexpr quint8 SearchAddrM = 0xB3;
constexpr quint8 SearchAddrL = 0xB5;
constexpr quint8 ProgramShortAddress = 0xB7;
constexpr quint8 VerifyShortAddress = 0xB9;
constexpr quint8 QueryShortAddress = 0xBB;
constexpr quint8 EnableDeviceType = 0xC1;
constexpr quint8 Dtr1 = 0xC3;
constexpr quint8 Dtr2 = 0xC5;
constexpr quint8 WriteMemoryLocation = 0xC7;
constexpr quint8 WriteMemoryLocationNoReply = 0xC9;

// INITIALISE data: all units, units without short address, or one unit (0AAAAAA1).
constexpr quint8 InitialiseAll = 0x00;
constexpr quint8 InitialiseUnaddressed = 0xFF;

// IEC 62386-207 (device type 6) application extended commands.
namespace Dt6 {
constexpr quint8 ReferenceSystemPower = 0xE0;
constexpr quint8 EnableCurrentProtector = 0xE1;
constexpr quint8 DisableCurrentProtector = 0xE2;
constexpr quint8 SelectDimmingCurve = 0xE3;
constexpr quint8 StoreDtrAsFastFadeTime = 0xE4;
constexpr quint8 ConfigLast = 0xE4; // 0xE0..0xE4 are configuration commands
constexpr quint8 QueryGearType = 0xED;
constexpr quint8 QueryDimmingCurve = 0xEE;
constexpr quint8 QueryPossibleOperatingModes = 0xEF;
constexpr quint8 QueryFeatures = 0xF0;
constexpr quint8 QueryFailureStatus = 0xF1;
constexpr quint8 QueryShortCircuit = 0xF2; // 0xF2..0xFA: one failure-status bit each
constexpr quint8 QueryReferenceMeasurementFailed = 0xFA;
constexpr quint8 QueryCurrentProtectorEnabled = 0xFB;
constexpr quint8 QueryOperatingMode = 0xFC;
constexpr quint8 QueryFastFadeTime = 0xFD;
constexpr quint8 QueryMinFastFadeTime = 0xFE;
constexpr quint8 MaxFastFadeTime = 27;
} // namespace Dt6

// IEC 62386-209 (device type 8) application extended commands.
namespace Dt8 {
constexpr quint8 SetTemporaryX = 0xE0;
constexpr quint8 SetTemporaryY = 0xE1;
constexpr quint8 Activate = 0xE2;
constexpr quint8 XStepUp = 0xE3;
constexpr quint8 XStepDown = 0xE4;
constexpr quint8 YStepUp = 0xE5;
constexpr quint8 YStepDown = 0xE6;
constexpr quint8 SetTemporaryColourTemperature = 0xE7;
constexpr quint8 ColourTemperatureStepCooler = 0xE8;
constexpr quint8 ColourTemperatureStepWarmer = 0xE9;
constexpr quint8 SetTemporaryPrimaryNDimlevel = 0xEA;
constexpr quint8 SetTemporaryRgbDimlevel = 0xEB;
constexpr quint8 SetTemporaryWafDimlevel = 0xEC;
constexpr quint8 SetTemporaryRgbwafControl = 0xED;
constexpr quint8 CopyReportToTemporary = 0xEE;
constexpr quint8 StoreTyPrimaryN = 0xF0; // 0xF0..0xF6 are configuration commands
constexpr quint8 StoreXyPrimaryN = 0xF1;
constexpr quint8 StoreColourTemperatureLimit = 0xF2;
constexpr quint8 StoreGearFeaturesStatus = 0xF3;
constexpr quint8 AssignColourToLinkedChannel = 0xF5;
constexpr quint8 StartAutoCalibration = 0xF6;
constexpr quint8 ConfigFirst = 0xF0;
constexpr quint8 ConfigLast = 0xF6;
constexpr quint8 QueryGearFeaturesStatus = 0xF7;
constexpr quint8 QueryColourStatus = 0xF8;
constexpr quint8 QueryColourTypeFeatures = 0xF9;
constexpr quint8 QueryColourValue = 0xFA;
constexpr quint8 QueryRgbwafControl = 0xFB;
constexpr quint8 QueryAssignedColour = 0xFC;

// Colour types, as reported by QUERY COLOUR VALUE and in the colour status.
constexpr quint8 TypeXy = 0x10;
constexpr quint8 TypeTc = 0x20;
constexpr quint8 TypePrimaryN = 0x40;
constexpr quint8 TypeRgbwaf = 0x80;

// Colour type features: bit 0 xy, bit 1 Tc, bits 2-4 primaries, bits 5-7 channels.
constexpr quint8 FeatureXy = 0x01;
constexpr quint8 FeatureTc = 0x02;

// STORE COLOUR TEMPERATURE TC LIMIT: which limit DTR2 selects.
constexpr quint8 LimitCoolest = 0;
constexpr quint8 LimitWarmest = 1;
constexpr quint8 LimitPhysicalCoolest = 2;
constexpr quint8 LimitPhysicalWarmest = 3;

// Gear features/status bit 0: a level command activates the temporary colour.
constexpr quint8 AutomaticActivation = 0x01;

// QUERY COLOUR VALUE selectors (DTR0), IEC 62386-209. The actual, temporary and report
// values each come as a block: x, y, Tc, primary N 0..5, red .. freecolour, RGBWAF control.
constexpr quint8 SelX = 0;
constexpr quint8 SelY = 1;
constexpr quint8 SelTc = 2;
constexpr quint8 SelPrimary0 = 3;       // .. 8
constexpr quint8 SelRed = 9;            // .. 14, 8-bit
constexpr quint8 SelRgbwafControl = 15; // 8-bit
constexpr quint8 SelTcCoolest = 128;
constexpr quint8 SelTcPhysicalCoolest = 129;
constexpr quint8 SelTcWarmest = 130;
constexpr quint8 SelTcPhysicalWarmest = 131;
constexpr quint8 SelTemporaryBase = 192;       // temporary x .. RGBWAF control at 192 .. 207
constexpr quint8 SelTemporaryColourType = 208; // 8-bit
constexpr quint8 SelReportBase = 224;          // report x .. RGBWAF control at 224 .. 239
constexpr quint8 SelReportColourType = 240;    // 8-bit
constexpr int SelectorBlockSize = 16;
} // namespace Dt8

// Memory-bank layout common to every bank (IEC 62386-102).
namespace Bank {
constexpr quint8 LastAccessibleLocation = 0x00;
constexpr quint8 IndicatorByte = 0x01;  // banks 1 and up
constexpr quint8 Bank0Reserved = 0x01;  // bank 0: reserved, not implemented
constexpr quint8 LockByte = 0x02;       // banks 1 and up
constexpr quint8 LastBankNumber = 0x02; // bank 0
constexpr quint8 Unlocked = 0x55;
constexpr quint8 Locked = 0xFF;
} // namespace Bank

} // namespace GearCode
} // namespace sim

#endif // SIM_CONTROLGEARCODES_H
