#ifndef SIM_CONTROLGEAR_H
#define SIM_CONTROLGEAR_H

// One simulated IEC 62386-102 control gear, with the application extended commands of
// IEC 62386-207 (device type 6) and -209 (device type 8) and the memory banks of
// IEC 62386-250 to -253. It decodes 16-bit forward frames with its own constants
// (controlgearcodes.h) and answers as a real unit would.

#include "busendpoint.h"
#include "memorybank.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <random>

namespace sim {

// A colour as IEC 62386-209 keeps it: the colour type that is set and its values.
// Unset values are MASK.
struct GearColour
{
    quint8 type = 0xFF; // 0x10 xy, 0x20 Tc, 0x40 primary N, 0x80 RGBWAF, 0xFF MASK
    quint16 x = 0xFFFF;
    quint16 y = 0xFFFF;
    quint16 tc = 0xFFFF; // mirek
    std::array<quint16, 6> primary {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
    std::array<quint8, 6> rgbwaf {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    quint8 rgbwafControl = 0xFF; // the channel control that goes with RGBWAF levels

    bool isMask() const { return type == 0xFF; }
    bool operator==(const GearColour &o) const
    {
        return type == o.type && x == o.x && y == o.y && tc == o.tc && primary == o.primary
                && rgbwaf == o.rgbwaf && rgbwafControl == o.rgbwafControl;
    }
    static GearColour colourTemperature(quint16 mirek)
    {
        GearColour c;
        c.type = 0x20;
        c.tc = mirek;
        return c;
    }
};

// What a simulated control gear is, and its test knobs. Fixed for the unit's lifetime
// unless a test changes them.
struct GearSettings
{
    QString name;
    QVector<quint8> deviceTypes {0}; // ascending; several means QUERY DEVICE TYPE = MASK
    quint8 physicalMinimum = 1;
    quint8 lightSourceType = 6;  // 0 fluorescent, 2 HID, 4 incandescent, 6 LED
    quint8 versionNumber = 0x08; // IEC 62386-102 edition 2.0
    // RANDOMISE gives this address instead of a random one (for repeatable tests).
    std::optional<quint32> fixedRandomAddress;
    // Command codes (0x0100 + opcode for addressed commands, first byte << 8 for
    // special commands) that the unit never answers, or answers with a garbled
    // backward frame (the interface sees a framing error).
    QSet<quint16> silentCodes;
    QSet<quint16> collisionCodes;
    // After RESET the unit ignores every frame for this long (0: never busy).
    std::chrono::milliseconds busyAfterReset {0};
    // The unit drops off the bus once it has given this many answers: from then on it
    // neither answers nor acts on anything, like a unit whose supply failed in the middle
    // of a job. Unset: it never does.
    std::optional<int> answersBeforeLoss;

    // IEC 62386-207.
    quint8 dt6GearType = 0x01;               // integrated LED power supply
    quint8 dt6PossibleOperatingModes = 0x01; // PWM
    quint8 dt6Features = 0x03;               // short and open circuit detection
    quint8 dt6FailureStatus = 0x00;
    quint8 dt6OperatingMode = 0x01; // PWM active
    quint8 dt6MinFastFadeTime = 4;

    // IEC 62386-209.
    quint8 colourTypeFeatures = 0x02; // colour temperature capable
};

// The variables a simulated control gear keeps (IEC 62386-102 clause 9 and the device-type parts).
struct GearVariables
{
    quint8 shortAddress = 0xFF;
    quint32 randomAddress = 0xFFFFFF;
    quint8 actualLevel = 254;
    quint8 lastActiveLevel = 254;
    quint8 powerOnLevel = 254;
    quint8 systemFailureLevel = 254;
    quint8 minLevel = 1;
    quint8 maxLevel = 254;
    quint8 fadeRate = 7;
    quint8 fadeTime = 0;
    quint8 extendedFadeTimeBase = 0;
    quint8 extendedFadeTimeMultiplier = 0;
    quint8 operatingMode = 0;
    std::array<quint8, 16> sceneLevels;
    quint16 groups = 0;
    bool lampFailure = false;
    bool controlGearFailure = false;
    bool limitError = false;
    bool powerCycleSeen = true;
    bool identifying = false;

    // IEC 62386-207.
    quint8 fastFadeTime = 0;
    quint8 dimmingCurve = 0; // 0 logarithmic, 1 linear
    bool currentProtectorEnabled = true;

    // IEC 62386-209.
    GearColour colour; // the actual colour
    GearColour powerOnColour;
    GearColour systemFailureColour;
    std::array<GearColour, 16> sceneColours;
    quint16 tcCoolest = 153; // mirek (6500 K)
    quint16 tcWarmest = 370; // mirek (2700 K)
    quint16 tcPhysicalCoolest = 153;
    quint16 tcPhysicalWarmest = 370;
    quint8 gearFeaturesStatus = 0x01; // automatic activation
    quint8 rgbwafControl = 0x3F;      // the actual one; a colour's own is its temporary value

    GearVariables() { sceneLevels.fill(0xFF); }
};

class ControlGear
{
public:
    using Settings = GearSettings;
    using Variables = GearVariables;

    enum class InitialisationState { Disabled, Enabled, Withdrawn };

    explicit ControlGear(const Settings &settings = Settings(),
                         const Variables &variables = Variables());

    // Receives one forward frame from the bus (16 bits: this unit's frame; 24 bits: a
    // control-device frame, which only breaks a pending repeat or device-type enable)
    // and gives this unit's part of the answer window. atUs is the bus clock at the start
    // of the frame; it only ever grows.
    BusAnswer receive(quint32 frame, int bits, qint64 atUs);

    // The bus lost its power: go to the system failure level.
    void busPowerLost();

    Settings settings() const;
    void setSettings(const Settings &settings);
    void editSettings(const std::function<void(Settings &)> &edit);
    Variables variables() const;
    void editVariables(const std::function<void(Variables &)> &edit);

    quint8 shortAddress() const;
    quint32 randomAddress() const;
    quint8 actualLevel() const;
    InitialisationState initialisationState() const;
    quint32 searchAddress() const;
    quint8 dtr(int index) const;
    bool writeEnabled() const;
    // It has given its last answer under Settings::answersBeforeLoss.
    bool lost() const;

    bool hasBank(int bank) const;
    MemoryBank bank(int bank) const;
    // Adds or replaces a bank; bank 0's "last bank" byte follows the highest bank.
    void setBank(int number, const MemoryBank &bank);
    void removeBank(int number);

    // Seeds the generator behind RANDOMISE (units without a fixed random address).
    void seedRandom(quint32 seed);

    // Factory contents of the memory banks of IEC 62386-102 and -250 to -253, as the
    // presets fill them; tests adjust single bytes afterwards.
    // Bank 0 is laid out alike in control gear and control devices (IEC 62386-103).
    static MemoryBank defaultBank0(quint8 lastBank, quint64 gtin, quint64 serial,
                                   bool controlDevice = false);
    static MemoryBank defaultBank1(bool withLuminaireData);
    static MemoryBank defaultBank201();
    static MemoryBank defaultBank202To204(int number, bool measured);
    static MemoryBank defaultBank205();
    static MemoryBank defaultBank206();
    static MemoryBank defaultBank207();

private:
    struct Frame16
    {
        quint8 address;
        quint8 opcode;
        quint16 raw;
    };

    BusAnswer handle(const Frame16 &f);
    BusAnswer handleSpecial(const Frame16 &f, qint64 atUs);
    BusAnswer handleCommand(const Frame16 &f, bool repeated);
    BusAnswer handleQuery(quint8 opcode);
    void handleConfig(quint8 opcode);
    void handleLevelCommand(quint8 opcode);
    bool addressedToMe(quint8 addressByte) const;
    bool isConfigFrame(const Frame16 &f) const;
    void arcPower(int level);
    void clampActualLevel();
    void reset();
    bool inResetState() const;
    quint8 statusByte() const;

    // Memory banks (controlgear_banks.cpp).
    BusAnswer readMemoryLocation();
    BusAnswer writeMemoryLocation(quint8 value, bool reply);
    void resetMemoryBank(quint8 which);
    void updateLastBankNumber();

    // Device types 6 and 8 (controlgear_extended.cpp).
    BusAnswer handleExtended(quint8 type, quint8 opcode, bool repeated);
    BusAnswer handleDt6(quint8 opcode, bool repeated);
    BusAnswer handleDt8(quint8 opcode, bool repeated);
    BusAnswer queryColourValue();
    void activateTemporaryColour();
    void applyColour(const GearColour &colour);
    void storeTemporaryColour(GearColour &target);
    void reportColour(const GearColour &colour);
    bool hasType(quint8 type) const;

    mutable std::mutex m_mutex;
    Settings m_settings;
    Variables m_vars;
    QMap<int, MemoryBank> m_banks;

    // Volatile state.
    std::array<quint8, 3> m_dtr {{0, 0, 0}};
    InitialisationState m_initialisation = InitialisationState::Disabled;
    qint64 m_initialisedAtUs = 0; // bus clock of the INITIALISE that started it
    quint32 m_searchAddress = 0xFFFFFF;
    bool m_writeEnabled = false;
    // The previous frame seen on the bus, for the send-twice rule: a configuration
    // frame acts when it equals the previous frame and that one was not acted on.
    quint32 m_previousFrame = 0;
    int m_previousBits = 0;
    qint64 m_previousAtUs = 0;
    bool m_previousWasFirstCopy = false;
    // ENABLE DEVICE TYPE arms the next command only (and the repeat of a configuration
    // command that needs one).
    int m_armedType = -1;
    int m_armedForRepeatOf = -1;
    // QUERY NEXT DEVICE TYPE walks the device types after QUERY DEVICE TYPE.
    int m_nextTypeIndex = -1;
    GearColour m_temporaryColour;
    GearColour m_reportColour;
    std::chrono::steady_clock::time_point m_busyUntil;
    std::mt19937 m_random;
    int m_answersGiven = 0;
    bool m_lost = false;
};

} // namespace sim

#endif // SIM_CONTROLGEAR_H
