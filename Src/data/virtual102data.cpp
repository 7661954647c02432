// The default parameter set of group and folder nodes: a complete IEC 62386-102 set, with
// the device types of colour-temperature control gear with energy reporting, that the
// device pages show and write for a group, the groups folder or the devices folder.

#include "virtual102data.h"

#include "paramkeys.h"
#include "dali/dali_instruction.h"

namespace {

// These two device types make up the default type list of every group and folder set.
const int DeviceTypeColourControl = 8;
const int DeviceTypeEnergyReporting = 50;
const int ColourTemperatureCapable = 0x02; // colour type features, bit 1

const int LogarithmicCurve = 0;
const double DefaultLevelPercent = 50.0;
const int MaskLevel = 255;
const int DefaultMaxLevel = 254;
const int DefaultMinLevel = 0;
const int FadeTime1Rate3 = 0x13;
const int NoExtendedFade = 0;

const int ColourTypeTc = 0x20;
// The coolest and warmest ends serve both the physical and the configured colour-temperature
// limits, and they equal ColorSettingDialog's defaults.
const int DefaultMirek = 182;
const int CoolestMirek = 85;
const int WarmestMirek = 1000;
const int ColourMask = 255;

const int Mask8 = 0xFF;
const int Mask16 = 0xFFFF;
const int Mask24 = 0xFFFFFF;

// List values such as device types and colour values are stored as a QVariantList of ints.
QVariantList intList(std::initializer_list<int> values)
{
    QVariantList list;
    for (int v : values)
        list.append(QVariant(v));
    return list;
}

QVariantHash defaultParams()
{
    using namespace ParamKey;
    // The power-on, system-failure and current levels share one arc level: 50 percent converted on
    // curve 0.
    const int defaultLevel = DALI_Instruction::percentToArc(DefaultLevelPercent, LogarithmicCurve);
    // A colour value is [type, value], here the colour-temperature type with the default mirek.
    // The same list serves the power-on, system-failure and current colour.
    const QVariantList defaultColour = intList({ColourTypeTc, DefaultMirek});

    QVariantHash p;
    p.insert(DeviceTypes, intList({DeviceTypeColourControl, DeviceTypeEnergyReporting}));
    p.insert(ColourTypeFeatures, ColourTemperatureCapable);
    p.insert(PoweronLevel, defaultLevel);
    p.insert(PoweronColourValue, defaultColour);
    p.insert(SystemFailureLevel, defaultLevel);
    p.insert(SystemFailureColourValue, defaultColour);
    p.insert(FadeTimeRate, FadeTime1Rate3);
    p.insert(ExtendFadeTime, NoExtendedFade);
    p.insert(MinPhyLevel, DefaultMinLevel);
    p.insert(MinLevel, DefaultMinLevel);
    p.insert(MaxLevel, DefaultMaxLevel);
    p.insert(ColourTcPhyCoolest, CoolestMirek);
    p.insert(ColourTcPhyWarmest, WarmestMirek);
    p.insert(ColourTcCoolest, CoolestMirek);
    p.insert(ColourTcWarmest, WarmestMirek);
    p.insert(CurColourValue, defaultColour);
    p.insert(CurrentLevel, defaultLevel);
    // Each scene starts at level 255, with a colour list holding only 255 rather than a [type,
    // value] pair.
    for (int scene = 0; scene < SceneCount; ++scene) {
        p.insert(sceneLevelKey(scene), MaskLevel);
        p.insert(sceneColorValueKey(scene), intList({ColourMask}));
    }
    // Luminaire data starts at the all-ones value of its width (8, 16 or 24 bits), and the two
    // text-like fields start as empty byte arrays.
    p.insert(LampManufactureYY, Mask8);
    p.insert(LampManufactureWW, Mask8);
    p.insert(NomialInputPower, Mask16);
    p.insert(MinLevelPower, Mask16);
    p.insert(MinNomialAC, Mask16);
    p.insert(MaxNomialAC, Mask16);
    p.insert(NomialLightOut, Mask24);
    p.insert(Cri, Mask8);
    p.insert(Cct, Mask16);
    p.insert(LightDistributionType, Mask16);
    p.insert(LuminaireColor, QByteArray());
    p.insert(LuminaireIdentificatiion, QByteArray());
    return p;
}

} // namespace

Virtual102Data::Virtual102Data(int address, QObject *parent)
    : DeviceData(ClassVirtual102, address, parent)
{
    // The defaults go in through setParams, not setTypedValue, so by the sendsValue rule none of
    // them is ever sent.
    setParams(defaultParams());
}

Virtual102Data::~Virtual102Data() = default;

bool Virtual102Data::sendsValue(const DeviceData &data, const QString &key)
{
    // Every other class sends each key, while a group or folder set sends only the keys isTyped
    // reports.
    return data.deviceClass() != ClassVirtual102 || data.isTyped(key);
}

bool Virtual102Data::sendsPart(const DeviceData &data, const QString &key, const QString &part)
{
    // A group page that sets only the fade rate therefore leaves each unit's fade time alone.
    return data.deviceClass() != ClassVirtual102 || data.isTypedPart(key, part);
}
