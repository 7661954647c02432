#ifndef PARAMKEYS_H
#define PARAMKEYS_H

// The fixed keys of a device's parameter table. Loaders, pages, views and files all meet
// here, so every key is spelled once; the odd spellings are part of the file format.

#include <QString>

namespace ParamKey {

// Identity, groups and device types.
inline constexpr char DeviceTypes[] = "deviceTypes";
inline constexpr char ColourTypeFeatures[] = "colourTypeFeatures";
inline constexpr char LampFailure[] = "lampFailure";
inline constexpr char SourceType[] = "sourceType";
inline constexpr char Group0To7[] = "group0-7";
inline constexpr char Group8To15[] = "group8-15";
// Only the tree forms these two; they are never stored.
inline constexpr char Group16To23[] = "group16-23";
inline constexpr char Group24To31[] = "group24-31";
inline constexpr char FirmwareVer[] = "firmwareVer";
inline constexpr char HardwareVer[] = "hardwareVer";
inline constexpr char DaliVer[] = "DALIver";
inline constexpr char Gtin[] = "GTIN";
inline constexpr char IdentifyNum[] = "identifyNum";
inline constexpr char OemGtin[] = "OEMGTIN";
inline constexpr char OemIdentifyNum[] = "OEMIdentifyNum";

// IEC 62386-102 settings.
inline constexpr char DeviceStatus[] = "deviceStatus";
inline constexpr char MinPhyLevel[] = "minPHYLevel";
inline constexpr char MinLevel[] = "minLevel";
inline constexpr char MaxLevel[] = "maxLevel";
inline constexpr char CurrentLevel[] = "currentLevel";
inline constexpr char PoweronLevel[] = "poweronLevel";
inline constexpr char SystemFailureLevel[] = "systemFailureLevel";
inline constexpr char FadeTimeRate[] = "fadeTime&Rate";
inline constexpr char ExtendFadeTime[] = "extendFadeTime";
inline constexpr char CurColourValue[] = "curColourValue";
inline constexpr char PoweronColourValue[] = "poweronColourValue";
inline constexpr char SystemFailureColourValue[] = "systemFailureColourValue";
// Scene keys: the scene number 0 to 15 in decimal replaces %1 (see sceneLevelKey()).
inline constexpr char SceneLevelPattern[] = "scene.%1.level";
inline constexpr char SceneColorValuePattern[] = "scene.%1.colorValue";

// IEC 62386-207 (DT6).
inline constexpr char FailureStatus[] = "failureStatus";
inline constexpr char Dt6DeviceFeatures[] = "dt6DeviceFeatures";
inline constexpr char FastFadeTime[] = "fastFadeTime";
inline constexpr char MinFastFadeTime[] = "minFastFadeTime";
inline constexpr char DimmingCurve[] = "dimmingCurve";

// IEC 62386-209 (DT8).
inline constexpr char GearFeaturesStatus[] = "gearFeaturesStatus";
inline constexpr char ColourStatus[] = "colourStatus";
inline constexpr char ColourTcCoolest[] = "colourTcCoolest";
inline constexpr char ColourTcWarmest[] = "colourTcWarmest";
inline constexpr char ColourTcPhyCoolest[] = "colourTcPHYCoolest";
inline constexpr char ColourTcPhyWarmest[] = "colourTcPHYWarmest";

// IEC 62386-250 bus power supply.
inline constexpr char BusPowerMinCurrent[] = "BusPowerMinCurrent";
inline constexpr char BusPowerMaxCurrent[] = "BusPowerMaxCurrent";
inline constexpr char BusPowerStatus[] = "BusPowerStatus";

// IEC 62386-251 luminaire information.
inline constexpr char LampManufactureYY[] = "LampManufactureYY";
inline constexpr char LampManufactureWW[] = "LampManufactureWW";
inline constexpr char NomialInputPower[] = "NomialInputPower";
inline constexpr char MinLevelPower[] = "MinLevelPower";
inline constexpr char MinNomialAC[] = "MinNomialAC";
inline constexpr char MaxNomialAC[] = "MaxNomialAC";
inline constexpr char NomialLightOut[] = "NomialLightOut";
inline constexpr char Cri[] = "CRI";
inline constexpr char Cct[] = "CCT";
inline constexpr char LightDistributionType[] = "LightDistributionType";
inline constexpr char LuminaireColor[] = "LuminaireColor";
inline constexpr char LuminaireIdentificatiion[] = "LuminaireIdentificatiion";
// What the two texts' fields in memory bank 1 hold, in UTF-8 bytes.
inline constexpr int LuminaireColorBytes = 24;
inline constexpr int LuminaireIdentificationBytes = 60;

// IEC 62386-252 energy reporting.
inline constexpr char ActiveEnergyScale[] = "ActiveEnergyScale";
inline constexpr char ActiveEnergy[] = "ActiveEnergy";
inline constexpr char ActivePowerScale[] = "ActivePowerScale";
inline constexpr char ActivePower[] = "ActivePower";
inline constexpr char ApparentEnergyScale[] = "ApparentEnergyScale";
inline constexpr char ApparentEnergy[] = "ApparentEnergy";
inline constexpr char ApparentPowerScale[] = "ApparentPowerScale";
inline constexpr char ApparentPower[] = "ApparentPower";
inline constexpr char LoadEnergyScale[] = "LoadEnergyScale";
inline constexpr char LoadEnergy[] = "LoadEnergy";
inline constexpr char LoadPowerScale[] = "LoadPowerScale";
inline constexpr char LoadPower[] = "LoadPower";
inline constexpr char AutoFlush[] = "autoFlush";

// IEC 62386-253 diagnostics and maintenance. Each failure flag has a counter under the
// flag's key followed by CounterSuffix (see counterKey()).
inline constexpr char GearOperatingTime[] = "gearOperatingTime";
inline constexpr char GearStartCnt[] = "gearStartCnt";
inline constexpr char ExtSupplyVoltage[] = "extSupplyVoltage";
inline constexpr char ExtSupplyFreq[] = "extSupplyFreq";
inline constexpr char PowerFactor[] = "powerFactor";
inline constexpr char GearTemperature[] = "gearTemperature";
inline constexpr char OutputCurrentPercent[] = "outputCurrentPercent";
inline constexpr char OverallFailureCondition[] = "overallFailureCondition";
inline constexpr char ExtSupplyUnderVoltage[] = "extSupplyUnderVoltage";
inline constexpr char ExtSupplyOverVoltage[] = "extSupplyOverVoltage";
inline constexpr char OutputPowerLimition[] = "outputPowerLimition";
inline constexpr char ThermalDerating[] = "thermalDerating";
inline constexpr char ThernalShutdown[] = "thernalShutdown";
inline constexpr char LampStartCntResettable[] = "lampStartCntResettable";
inline constexpr char LampStartCnt[] = "lampStartCnt";
inline constexpr char LampOnTimeResettable[] = "lampOnTimeResettable";
inline constexpr char LampOnTime[] = "lampOnTime";
inline constexpr char LampVoltage[] = "lampVoltage";
inline constexpr char LampCurrent[] = "lampCurrent";
inline constexpr char LampOverFailureCondition[] = "lampOverFailureCondition";
inline constexpr char LampShortCircuit[] = "lampShortCircuit";
inline constexpr char LampOpenCircuit[] = "lampOpenCircuit";
inline constexpr char LampThermalDerating[] = "lampThermalDerating";
inline constexpr char LampThermalShutdown[] = "lampThermalShutdown";
inline constexpr char LampTemperature[] = "lampTemperature";
inline constexpr char LampLife[] = "lampLife";
inline constexpr char LampInternalTemperature[] = "lampInternalTemperature";
inline constexpr char LampRatedStartCnt[] = "lampRatedStartCnt";
inline constexpr char CounterSuffix[] = "Cnt";

// Scenes are numbered 0 to SceneCount - 1.
inline constexpr int SceneCount = 16;

// "scene.<n>.level" and "scene.<n>.colorValue" for scene n, in decimal without leading
// zeros.
QString sceneLevelKey(int scene);
QString sceneColorValueKey(int scene);

// The counter key of an IEC 62386-253 failure flag, e.g. "thermalDeratingCnt".
QString counterKey(const QString &flagKey);

} // namespace ParamKey

#endif // PARAMKEYS_H
