// Application extended commands of a simulated control gear: IEC 62386-207 (device
// type 6, LED modules) and IEC 62386-209 (device type 8, colour control). They reach
// here only straight after ENABLE DEVICE TYPE with one of the unit's device types.

#include "controlgear.h"

#include "controlgearcodes.h"

#include <algorithm>

namespace sim {

using namespace GearCode;

namespace {

constexpr quint8 ExtendedVersion10 = 0x04; // edition 1.0 in a version byte
constexpr quint8 ExtendedVersion20 = 0x08;
constexpr quint8 DimmingCurveLinear = 1;
constexpr quint8 ReferenceMeasurementFailedBit = 0x80;
constexpr int PrimaryCount = 6;
constexpr quint16 XyStep = 256;
constexpr quint16 MaxCoordinate = 0xFFFE;

// Colour status bits (QUERY COLOUR STATUS), by the active colour type.
constexpr quint8 StatusXyActive = 0x10;
constexpr quint8 StatusTcActive = 0x20;
constexpr quint8 StatusPrimaryActive = 0x40;
constexpr quint8 StatusRgbwafActive = 0x80;

} // namespace

BusAnswer ControlGear::handleExtended(quint8 type, quint8 opcode, bool repeated)
{
    // Any type that reaches here answers QUERY EXTENDED VERSION NUMBER, type 8 with edition 2.0
    // and every other type with edition 1.0. Only types 6 and 8 go on to their own commands; any
    // other type answers nothing else.
    if (opcode == QueryExtendedVersionNumber)
        return BusAnswer::answer(type == 8 ? ExtendedVersion20 : ExtendedVersion10);
    if (type == 6)
        return handleDt6(opcode, repeated);
    if (type == 8)
        return handleDt8(opcode, repeated);
    return BusAnswer::none();
}

BusAnswer ControlGear::handleDt6(quint8 opcode, bool repeated)
{
    Q_UNUSED(repeated)
    const quint8 dtr0 = m_dtr[0];
    // Failure bits come from the settings, not the variables, so only a test changes them; no
    // command here clears them.
    const quint8 failures = m_settings.dt6FailureStatus;

    if (opcode >= Dt6::QueryShortCircuit && opcode < Dt6::QueryReferenceMeasurementFailed) {
        // QUERY SHORT CIRCUIT .. QUERY THERMAL OVERLOAD: failure status bits 0..6;
        // QUERY REFERENCE RUNNING (the eighth) is never true here.
        const int bit = opcode - Dt6::QueryShortCircuit;
        // The opcode's offset from QUERY SHORT CIRCUIT picks the bit. With dt6FailureStatus 0x03,
        // offset 1 tests 0x02 and answers yes, while offset 2 tests 0x04 and answers no.
        return BusAnswer::yesOrNo(bit < 7 && (failures & (1u << bit)));
    }

    switch (opcode) {
    case Dt6::ReferenceSystemPower: // the reference completes at once
        break;
    case Dt6::EnableCurrentProtector:
        m_vars.currentProtectorEnabled = true;
        break;
    case Dt6::DisableCurrentProtector:
        m_vars.currentProtectorEnabled = false;
        break;
    case Dt6::SelectDimmingCurve:
        // DTR0 0 picks logarithmic and 1 picks linear; any larger value leaves the curve as it
        // was.
        if (dtr0 <= DimmingCurveLinear)
            m_vars.dimmingCurve = dtr0;
        break;
    case Dt6::StoreDtrAsFastFadeTime:
        // DTR0 0 turns fast fading off. A value up to the maximum is raised to the unit's minimum,
        // so with a minimum of 4, DTR0 2 stores 4. Values above the maximum change nothing.
        if (dtr0 == 0)
            m_vars.fastFadeTime = 0;
        else if (dtr0 <= Dt6::MaxFastFadeTime)
            m_vars.fastFadeTime = std::max(dtr0, m_settings.dt6MinFastFadeTime);
        break;
    case Dt6::QueryGearType:
        return BusAnswer::answer(m_settings.dt6GearType);
    case Dt6::QueryDimmingCurve:
        return BusAnswer::answer(m_vars.dimmingCurve);
    case Dt6::QueryPossibleOperatingModes:
        return BusAnswer::answer(m_settings.dt6PossibleOperatingModes);
    case Dt6::QueryFeatures:
        return BusAnswer::answer(m_settings.dt6Features);
    case Dt6::QueryFailureStatus:
        return BusAnswer::answer(failures);
    case Dt6::QueryReferenceMeasurementFailed:
        // Bit 7 (0x80) of the failure status holds the reference measurement failure, outside the
        // 0..6 range the range queries test.
        return BusAnswer::yesOrNo(failures & ReferenceMeasurementFailedBit);
    case Dt6::QueryCurrentProtectorEnabled:
        return BusAnswer::yesOrNo(m_vars.currentProtectorEnabled);
    case Dt6::QueryOperatingMode:
        return BusAnswer::answer(m_settings.dt6OperatingMode);
    case Dt6::QueryFastFadeTime:
        return BusAnswer::answer(m_vars.fastFadeTime);
    case Dt6::QueryMinFastFadeTime:
        return BusAnswer::answer(m_settings.dt6MinFastFadeTime);
    default:
        break;
    }
    return BusAnswer::none();
}

BusAnswer ControlGear::handleDt8(quint8 opcode, bool repeated)
{
    Q_UNUSED(repeated)
    const quint16 value = quint16((m_dtr[1] << 8) | m_dtr[0]);
    const quint8 features = m_settings.colourTypeFeatures;
    GearColour &temp = m_temporaryColour;
    GearColour &actual = m_vars.colour;
    // The step commands act only when the actual colour already has that type and the features
    // still allow it; a temporary colour does not count.
    const bool xyActive = actual.type == Dt8::TypeXy && (features & Dt8::FeatureXy);
    const bool tcActive = actual.type == Dt8::TypeTc && (features & Dt8::FeatureTc);
    // Bits 2..4 of the features count the primaries and bits 5..7 the RGBWAF channels. The default
    // 0x02 gives colour temperature only, with 0 primaries and 0 channels.
    const int primaries = (features >> 2) & 0x07;
    const int channels = (features >> 5) & 0x07;

    // A temporary colour of a type the unit does not have is ignored (IEC 62386-209): the
    // unit keeps the colour it had.
    switch (opcode) {
    case Dt8::SetTemporaryX:
        if (!(features & Dt8::FeatureXy))
            break;
        temp.x = value;
        temp.type = Dt8::TypeXy;
        break;
    case Dt8::SetTemporaryY:
        if (!(features & Dt8::FeatureXy))
            break;
        temp.y = value;
        temp.type = Dt8::TypeXy;
        break;
    case Dt8::Activate:
        activateTemporaryColour();
        break;
    case Dt8::XStepUp:
        if (xyActive)
            actual.x = quint16(std::min<int>(MaxCoordinate, actual.x + XyStep));
        break;
    case Dt8::XStepDown:
        if (xyActive)
            actual.x = quint16(std::max<int>(0, actual.x - XyStep));
        break;
    case Dt8::YStepUp:
        if (xyActive)
            actual.y = quint16(std::min<int>(MaxCoordinate, actual.y + XyStep));
        break;
    case Dt8::YStepDown:
        if (xyActive)
            actual.y = quint16(std::max<int>(0, actual.y - XyStep));
        break;
    case Dt8::SetTemporaryColourTemperature:
        if (!(features & Dt8::FeatureTc))
            break;
        temp.tc = value;
        temp.type = Dt8::TypeTc;
        break;
    case Dt8::ColourTemperatureStepCooler:
        // Cooler means fewer mirek. Each step moves one mirek and stops at the current coolest or
        // warmest limit, not the physical one.
        if (tcActive && actual.tc > m_vars.tcCoolest)
            --actual.tc;
        break;
    case Dt8::ColourTemperatureStepWarmer:
        if (tcActive && actual.tc < m_vars.tcWarmest)
            ++actual.tc;
        break;
    case Dt8::SetTemporaryPrimaryNDimlevel:
        // DTR2 picks the primary and must be below both the array size and the number of primaries
        // in the features.
        if (m_dtr[2] < std::min(PrimaryCount, primaries)) {
            temp.primary[m_dtr[2]] = value;
            temp.type = Dt8::TypePrimaryN;
        }
        break;
    case Dt8::SetTemporaryRgbDimlevel:
    case Dt8::SetTemporaryWafDimlevel: {
        // RGB fills channels 0..2 and WAF fills 3..5, taking DTR0, DTR1 and DTR2 in order. Only a
        // unit with no channels at all ignores it.
        if (channels == 0)
            break;
        const int first = opcode == Dt8::SetTemporaryRgbDimlevel ? 0 : 3;
        for (int i = 0; i < 3; ++i)
            temp.rgbwaf[first + i] = m_dtr[i];
        temp.type = Dt8::TypeRgbwaf;
        break;
    }
    case Dt8::SetTemporaryRgbwafControl:
        // Like the channel levels it waits in the temporary colour for its activation.
        temp.rgbwafControl = m_dtr[0];
        temp.type = Dt8::TypeRgbwaf;
        break;
    case Dt8::CopyReportToTemporary:
        // The whole report colour is copied, including its type, so a following ACTIVATE reapplies
        // a queried colour.
        temp = m_reportColour;
        break;
    case Dt8::StoreColourTemperatureLimit:
        // MASK and 0 are never stored as limits.
        if (value == Mask16 || value == 0)
            break;
        switch (m_dtr[2]) {
        case Dt8::LimitCoolest:
            // The new limit is held between the physical coolest and the current warmest. With
            // those at 153 and 370, a value of 100 stores 153.
            m_vars.tcCoolest = std::clamp(value, m_vars.tcPhysicalCoolest, m_vars.tcWarmest);
            break;
        case Dt8::LimitWarmest:
            m_vars.tcWarmest = std::clamp(value, m_vars.tcCoolest, m_vars.tcPhysicalWarmest);
            break;
        case Dt8::LimitPhysicalCoolest:
            // A physical limit is stored as given and pulls the matching user limit inside it. For
            // example, a physical coolest of 200 raises a coolest of 153 to 200.
            m_vars.tcPhysicalCoolest = value;
            m_vars.tcCoolest = std::max(m_vars.tcCoolest, value);
            break;
        case Dt8::LimitPhysicalWarmest:
            m_vars.tcPhysicalWarmest = value;
            m_vars.tcWarmest = std::min(m_vars.tcWarmest, value);
            break;
        default:
            break;
        }
        break;
    case Dt8::StoreGearFeaturesStatus:
        // Only the automatic activation bit is taken from DTR0; the status's other bits keep their
        // values.
        m_vars.gearFeaturesStatus = quint8((m_vars.gearFeaturesStatus & ~Dt8::AutomaticActivation)
                                           | (m_dtr[0] & Dt8::AutomaticActivation));
        break;
    case Dt8::StoreTyPrimaryN: // primary calibration data is not kept
    case Dt8::StoreXyPrimaryN:
    case Dt8::AssignColourToLinkedChannel:
    case Dt8::StartAutoCalibration:
        break;
    case Dt8::QueryGearFeaturesStatus:
        return BusAnswer::answer(m_vars.gearFeaturesStatus);
    case Dt8::QueryColourStatus: {
        quint8 status = 0;
        // The status shows only the type of the actual colour; a MASK colour answers 0.
        if (actual.type == Dt8::TypeXy)
            status |= StatusXyActive;
        else if (actual.type == Dt8::TypeTc)
            status |= StatusTcActive;
        else if (actual.type == Dt8::TypePrimaryN)
            status |= StatusPrimaryActive;
        else if (actual.type == Dt8::TypeRgbwaf)
            status |= StatusRgbwafActive;
        return BusAnswer::answer(status);
    }
    case Dt8::QueryColourTypeFeatures:
        return BusAnswer::answer(features);
    case Dt8::QueryColourValue:
        return queryColourValue();
    case Dt8::QueryRgbwafControl:
        return BusAnswer::answer(m_vars.rgbwafControl);
    case Dt8::QueryAssignedColour:
        // Channel n (DTR0) carries colour n + 1 (1 red .. 6 freecolour).
        return BusAnswer::answer(m_dtr[0] < PrimaryCount ? quint8(m_dtr[0] + 1) : Mask);
    default:
        break;
    }
    return BusAnswer::none();
}

BusAnswer ControlGear::queryColourValue()
{
    // A 16-bit value answers its high byte and leaves its low byte in DTR0; an 8-bit
    // value (channel levels, RGBWAF control, colour types) is the answer and leaves DTR0
    // alone.
    const quint8 selector = m_dtr[0];
    const quint8 features = m_settings.colourTypeFeatures;
    const bool xy = features & Dt8::FeatureXy;
    const bool tc = features & Dt8::FeatureTc;
    const int primaries = (features >> 2) & 0x07;
    const int channels = (features >> 5) & 0x07;

    // Answering 370 (0x0172) gives 0x01 on the bus and leaves 0x72 in DTR0 for a following read of
    // DTR0.
    auto answer16 = [this](quint16 v) {
        m_dtr[0] = quint8(v);
        return BusAnswer::answer(quint8(v >> 8));
    };

    if (selector >= Dt8::SelTcCoolest && selector <= Dt8::SelTcPhysicalWarmest) {
        // On a unit without colour temperature, every limit selector answers MASK, so the answer
        // is 0xFF and DTR0 becomes 0xFF.
        if (!tc)
            return answer16(Mask16);
        switch (selector) {
        case Dt8::SelTcCoolest:
            return answer16(m_vars.tcCoolest);
        case Dt8::SelTcPhysicalCoolest:
            return answer16(m_vars.tcPhysicalCoolest);
        case Dt8::SelTcWarmest:
            return answer16(m_vars.tcWarmest);
        default:
            return answer16(m_vars.tcPhysicalWarmest);
        }
    }
    if (selector == Dt8::SelTemporaryColourType)
        return BusAnswer::answer(m_temporaryColour.type);
    if (selector == Dt8::SelReportColourType)
        return BusAnswer::answer(m_reportColour.type);

    // The actual colour keeps its RGBWAF control with the gear's variables.
    GearColour actual = m_vars.colour;
    actual.rgbwafControl = m_vars.rgbwafControl;
    const GearColour *colour = nullptr;
    int index = -1;
    // The selector space holds three blocks of equal size: the actual colour at 0, then the
    // temporary and the report colours at their bases. The offset inside a block picks the same
    // field in each.
    if (selector < Dt8::SelectorBlockSize) {
        colour = &actual;
        index = selector;
    } else if (selector >= Dt8::SelTemporaryBase
               && selector < Dt8::SelTemporaryBase + Dt8::SelectorBlockSize) {
        colour = &m_temporaryColour;
        index = selector - Dt8::SelTemporaryBase;
    } else if (selector >= Dt8::SelReportBase
               && selector < Dt8::SelReportBase + Dt8::SelectorBlockSize) {
        colour = &m_reportColour;
        index = selector - Dt8::SelReportBase;
    } else {
        return BusAnswer::none(); // selectors this unit does not know
    }

    if (index == Dt8::SelX)
        return answer16(xy ? colour->x : Mask16);
    if (index == Dt8::SelY)
        return answer16(xy ? colour->y : Mask16);
    if (index == Dt8::SelTc)
        return answer16(tc ? colour->tc : Mask16);
    // Indexes below the first channel that are not x, y or Tc read primaries; a primary beyond the
    // unit's count answers MASK.
    if (index < Dt8::SelRed) {
        const int n = index - Dt8::SelPrimary0;
        return answer16(n < primaries ? colour->primary[n] : Mask16);
    }
    if (index == Dt8::SelRgbwafControl)
        return BusAnswer::answer(channels > 0 ? colour->rgbwafControl : Mask);
    const int n = index - Dt8::SelRed;
    // Channels beyond the unit's count answer MASK, even when the colour holds a value for them.
    return BusAnswer::answer(n < channels ? colour->rgbwaf[n] : Mask);
}

// MASK fields of the given colour keep the actual colour's old values. A type the features lack,
// or a MASK colour, changes nothing.
void ControlGear::applyColour(const GearColour &colour)
{
    const quint8 features = m_settings.colourTypeFeatures;
    GearColour &actual = m_vars.colour;
    switch (colour.type) {
    case Dt8::TypeTc:
        // A Tc of MASK leaves the actual colour alone, type included. Otherwise the value is held
        // inside the current limits, so 400 with a warmest of 370 becomes 370.
        if ((features & Dt8::FeatureTc) && colour.tc != Mask16) {
            actual.type = Dt8::TypeTc;
            actual.tc = std::clamp(colour.tc, m_vars.tcCoolest, m_vars.tcWarmest);
        }
        break;
    case Dt8::TypeXy:
        if (features & Dt8::FeatureXy) {
            actual.type = Dt8::TypeXy;
            if (colour.x != Mask16)
                actual.x = colour.x;
            if (colour.y != Mask16)
                actual.y = colour.y;
        }
        break;
    case Dt8::TypePrimaryN:
        if ((features >> 2) & 0x07) {
            actual.type = Dt8::TypePrimaryN;
            for (int i = 0; i < PrimaryCount; ++i) {
                if (colour.primary[i] != Mask16)
                    actual.primary[i] = colour.primary[i];
            }
        }
        break;
    case Dt8::TypeRgbwaf:
        if ((features >> 5) & 0x07) {
            actual.type = Dt8::TypeRgbwaf;
            for (int i = 0; i < PrimaryCount; ++i) {
                if (colour.rgbwaf[i] != Mask)
                    actual.rgbwaf[i] = colour.rgbwaf[i];
            }
            // The RGBWAF control goes to the gear's variables, not into the actual colour, which
            // is why queryColourValue copies it back.
            if (colour.rgbwafControl != Mask)
                m_vars.rgbwafControl = colour.rgbwafControl;
        }
        break;
    default:
        break;
    }
}

void ControlGear::activateTemporaryColour()
{
    // Clearing to MASK means a second ACTIVATE with nothing new set falls to the default case and
    // changes nothing.
    applyColour(m_temporaryColour);
    m_temporaryColour = GearColour(); // temporary values are used once
}

void ControlGear::storeTemporaryColour(GearColour &target)
{
    // SET SCENE, SET POWER ON LEVEL and SET SYSTEM FAILURE LEVEL store the temporary
    // colour with the level; without one the stored colour stays.
    if (!hasType(8) || m_temporaryColour.isMask())
        return;
    // The target is replaced whole, so fields left MASK in the temporary colour are stored as
    // MASK. Clearing afterwards lets one temporary colour be stored only once.
    target = m_temporaryColour;
    m_temporaryColour = GearColour();
}

void ControlGear::reportColour(const GearColour &colour)
{
    // A level query puts that level's colour into the report values.
    if (hasType(8))
        m_reportColour = colour;
}

} // namespace sim
