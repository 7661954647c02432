// A simulated bus with running meters: energy, power, operating times, lamp starts and
// temperatures of its metering units follow their light output and the time that passes.

#include "meteredbus.h"

#include "controlgearcodes.h"

#include <algorithm>
#include <cmath>

namespace sim {

using namespace GearCode;

namespace {

// IEC 62386-252 banks 202 (active), 203 (apparent) and 204 (load side).
constexpr int ActiveEnergyBank = 202;
constexpr int ApparentEnergyBank = 203;
constexpr int LoadEnergyBank = 204;
// Each energy bank holds a signed power-of-ten scale byte followed by a big-endian counter of
// EnergyWidth bytes. The power field has the same layout at PowerScale and PowerValue.
constexpr int EnergyScale = 0x04;
constexpr int EnergyValue = 0x05;
constexpr int EnergyWidth = 6;
constexpr int PowerScale = 0x0B;
constexpr int PowerValue = 0x0C;
constexpr int PowerWidth = 4;

// IEC 62386-253 banks 205 (control gear) and 206 (light source).
constexpr int GearDiagnosticsBank = 205;
constexpr int GearOperatingTime = 0x04; // 4 bytes, s
constexpr int GearTemperature = 0x1B;   // degC + 60
constexpr int OutputCurrentPercent = 0x1C;
constexpr int LampDiagnosticsBank = 206;
constexpr int LampStartsResettable = 0x04; // 3 bytes
constexpr int LampStarts = 0x07;           // 3 bytes
constexpr int LampOnTimeResettable = 0x0A; // 4 bytes, s
constexpr int LampOnTime = 0x0E;           // 4 bytes, s
constexpr int LampVoltage = 0x12;          // 2 bytes, 0.1 V
constexpr int LampCurrent = 0x14;          // 2 bytes, mA
constexpr int LampTemperature = 0x20;      // degC + 60
// Temperature bytes hold degrees Celsius plus this offset, so 25 °C is stored as 85.
constexpr int TemperatureOffset = 60;
constexpr int MaxTemperatureByte = 0xFE;

constexpr double SecondsPerHour = 3600.0;
// 253 level steps span three decades of light output on the logarithmic curve.
constexpr double LogCurveStepsPerDecade = 253.0 / 3.0;
constexpr int LinearCurve = 1;

// Gives a field of `width` bytes with every bit set, which is MASK for that field. Widths of 8 or
// more give 64 ones instead of an out-of-range shift.
quint64 allOnes(int width)
{
    return width >= 8 ? ~quint64(0) : (quint64(1) << (8 * width)) - 1;
}

// Fields are big-endian: the byte at `location` is the most significant. Callers first check
// through measures() that the field lies inside the bank.
quint64 readNumber(const MemoryBank &bank, int location, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bank.at(location + i);
    return value;
}

// This is the inverse of readNumber. Bits of `value` above the field's width are dropped.
void writeNumber(MemoryBank &bank, int location, int width, quint64 value)
{
    for (int i = 0; i < width; ++i)
        bank.data[location + i] = char(quint8(value >> (8 * (width - 1 - i))));
}

// A field is live only if it ends at or before the last accessible location and does not hold all
// ones. Nothing writes a field that fails this test, so a MASK value stays MASK.
bool measures(const MemoryBank &bank, int location, int width)
{
    return location + width - 1 <= bank.lastLocation()
            && readNumber(bank, location, width) != allOnes(width);
}

// Counters stop below the two codes at the top of their range (MASK and "too large").
quint64 saturatingAdd(quint64 value, quint64 add, int width)
{
    // With width 3, allOnes is 16777215 and top is 16777213, so adding 5 to 16777210 gives top
    // instead of wrapping. Testing `add >= top` first keeps `top - add` from underflowing.
    const quint64 top = allOnes(width) - 2;
    return add >= top || value >= top - add ? top : value + add;
}

// Rounds to the nearest whole number and limits the result to 0..top, the same ceiling the
// counters use, so negative input gives 0.
quint64 clampToField(double value, int width)
{
    const double top = double(allOnes(width) - 2);
    return quint64(std::llround(std::clamp(value, 0.0, top)));
}

// Light output in percent of the arc power level on the unit's dimming curve.
double levelPercent(const ControlGear::Variables &v)
{
    // A level of 0 or MASK counts as no light.
    if (v.actualLevel == 0 || v.actualLevel == Mask)
        return 0;
    // On the linear curve, level 127 gives 100 * 127 / 254 = 50 %. Any other curve value is
    // treated as logarithmic: level 1 gives 10^-1 = 0.1 % and level 254 gives 10^(3 - 1) = 100 %.
    if (v.dimmingCurve == LinearCurve)
        return 100.0 * v.actualLevel / MaxLevel;
    return std::pow(10.0, (v.actualLevel - 1) / LogCurveStepsPerDecade - 1.0);
}

// Only the unlock code counts as open; any other lock byte value, not just Locked, lets the meters
// write.
bool isUnlocked(const MemoryBank &bank)
{
    return bank.at(Bank::LockByte) == Bank::Unlocked;
}

// Special commands are excluded first because their second byte is data. DTR1 with data 0xC5
// (frame 0xC3C5) has an odd address byte and the read opcode as its second byte, but it is not a
// read.
bool isMemoryRead(quint32 frame, int bits)
{
    if (bits != 16)
        return false;
    const quint8 address = quint8(frame >> 8);
    const bool special = address >= SpecialFirst && address <= SpecialLast && (address & 1);
    return !special && (address & SelectorBit) && quint8(frame) == ReadMemoryLocation;
}

// Moves whole units of `residueWh` into the bank's energy counter and puts the present
// power into its power field, each in the bank's own scale.
void meterEnergyBank(ControlGear *gear, int number, double &residueWh, double watts)
{
    // With no such bank the residue is discarded, so it cannot build up without bound.
    if (!gear->hasBank(number)) {
        residueWh = 0;
        return;
    }
    // Works on a copy and writes it back through setBank only when something changed.
    MemoryBank bank = gear->bank(number);
    // While the bank is open, the residue is left untouched and keeps growing, to be counted once
    // the bank is locked again.
    if (isUnlocked(bank))
        return;
    bool changed = false;
    if (measures(bank, EnergyValue, EnergyWidth)) {
        // Units per Wh: a whole power of ten, so whole watt-hours count exactly.
        const double perWh = std::pow(10.0, -qint8(bank.at(EnergyScale)));
        // Scale byte 0 gives 1 unit per Wh, so a residue of 2.7 Wh adds 2 and keeps 0.7. Scale
        // byte 0xFD (-3 as qint8) gives 1000 units per Wh, so the same residue adds 2700.
        const double whole = std::floor(residueWh * perWh);
        if (whole >= 1) {
            residueWh -= whole / perWh;
            const quint64 energy = readNumber(bank, EnergyValue, EnergyWidth);
            writeNumber(bank, EnergyValue, EnergyWidth,
                        saturatingAdd(energy, quint64(whole), EnergyWidth));
            changed = true;
        }
    } else {
        // If the energy counter is not measured, the residue is discarded.
        residueWh = 0;
    }
    if (measures(bank, PowerValue, PowerWidth)) {
        // The power field is overwritten with the present power, not accumulated, after rounding
        // and capping by clampToField.
        const double perW = std::pow(10.0, -qint8(bank.at(PowerScale)));
        writeNumber(bank, PowerValue, PowerWidth, clampToField(watts * perW, PowerWidth));
        changed = true;
    }
    if (changed)
        gear->setBank(number, bank);
}

// Adds the whole seconds of `residue` to a time counter of the bank.
bool addSeconds(MemoryBank &bank, int location, double residue)
{
    // Under one second nothing is written; the caller trims its residue to the fraction afterwards
    // either way.
    if (!measures(bank, location, 4) || residue < 1)
        return false;
    const quint64 seconds = readNumber(bank, location, 4);
    writeNumber(bank, location, 4, saturatingAdd(seconds, quint64(residue), 4));
    return true;
}

bool putByte(MemoryBank &bank, int location, int value)
{
    if (!measures(bank, location, 1))
        return false;
    // Capping at 0xFE keeps a measured value from turning into MASK, and negative values become 0.
    bank.data[location] = char(std::clamp(value, 0, MaxTemperatureByte));
    return true;
}

bool putNumber(MemoryBank &bank, int location, int width, double value)
{
    if (!measures(bank, location, width))
        return false;
    writeNumber(bank, location, width, clampToField(value, width));
    return true;
}

} // namespace

// By default the meters run on the bus's own clock, which is where setClock points them otherwise.
MeteredBus::MeteredBus()
    : m_clock([this] { return clockUs(); })
{ }

MeteredBus::~MeteredBus() = default;

void MeteredBus::addMeter(ControlGear *gear, const Load &load)
{
    std::lock_guard<std::recursive_mutex> lock(m_meterMutex);
    Meter meter;
    meter.gear = gear;
    meter.load = load;
    // Counting starts when the meter is added; nothing earlier is charged.
    meter.lastUs = now();
    const ControlGear::Variables v = gear->variables();
    // A lamp already lit when the meter is added is not counted as a new start.
    meter.lampWasOn = levelPercent(v) > 0 && !v.lampFailure;
    // Temperatures start at ambient unless a diagnostics bank already measures one, in which case
    // the stored byte minus the offset is used.
    meter.gearCelsius = meter.lampCelsius = load.ambientCelsius;
    const MemoryBank gearBank = gear->bank(GearDiagnosticsBank);
    if (measures(gearBank, GearTemperature, 1))
        meter.gearCelsius = gearBank.at(GearTemperature) - TemperatureOffset;
    const MemoryBank lampBank = gear->bank(LampDiagnosticsBank);
    if (measures(lampBank, LampTemperature, 1))
        meter.lampCelsius = lampBank.at(LampTemperature) - TemperatureOffset;
    m_meters.push_back(meter);
}

void MeteredBus::setClock(std::function<qint64()> nowUs)
{
    std::lock_guard<std::recursive_mutex> lock(m_meterMutex);
    // Every meter restarts from the new clock's present value, so the jump between the two clocks
    // is not counted as elapsed time.
    m_clock = std::move(nowUs);
    const qint64 t = now();
    for (Meter &meter : m_meters)
        meter.lastUs = t;
}

qint64 MeteredBus::now() const
{
    return m_clock();
}

void MeteredBus::updateMeters()
{
    std::lock_guard<std::recursive_mutex> lock(m_meterMutex);
    const qint64 t = now();
    for (Meter &meter : m_meters)
        update(meter, t);
}

BusAnswer MeteredBus::schedule(quint32 frame, int bits, BusClock::time_point *answerAt)
{
    // Held across the frame, so an update from another thread cannot fall between the
    // unit's reading of a bank and the meter's writing of it. forward() comes here too.
    std::lock_guard<std::recursive_mutex> lock(m_meterMutex);
    // updateMeters takes m_meterMutex again, which the recursive mutex allows; the frame itself
    // then passes to SimBus::schedule still under this lock.
    if (!isMemoryRead(frame, bits))
        updateMeters();
    return SimBus::schedule(frame, bits, answerAt);
}

void MeteredBus::update(Meter &meter, qint64 nowUs)
{
    // A clock that goes backwards gives zero elapsed time rather than negative energy.
    const double dt = std::max<qint64>(0, nowUs - meter.lastUs) / 1e6;
    meter.lastUs = nowUs;
    const Load &load = meter.load;
    const ControlGear::Variables v = meter.gear->variables();
    const double percent = levelPercent(v);
    const bool lampOn = percent > 0 && !v.lampFailure;
    // The minimum applies at any lit level: level 1 on the log curve gives 0.1 % of 36 W, which is
    // 0.036 W, raised to 2 W. At 50 % the draw is 18 W.
    const double watts
            = lampOn ? std::max(load.minLevelWatts, load.nominalWatts * percent / 100) : 0;

    // Energies build up in Wh. With the default load, 18 W for 3600 s adds 18 Wh active, 18 / 0.95
    // ≈ 18.95 Wh apparent and 18 * 0.9 = 16.2 Wh on the load side.
    meter.activeEnergy += watts * dt / SecondsPerHour;
    meter.apparentEnergy += watts / load.powerFactor * dt / SecondsPerHour;
    meter.loadEnergy += watts * load.efficiency * dt / SecondsPerHour;
    meter.gearSeconds += dt;
    if (lampOn)
        meter.lampSeconds += dt;
    // A start is a change from dark to lit between two updates; an off-and-on that falls between
    // updates is not seen.
    if (lampOn && !meter.lampWasOn)
        ++meter.lampStarts;
    meter.lampWasOn = lampOn;
    // This is the share of nominal power, normally 0..1; a zero nominal power gives no heating.
    const double share = load.nominalWatts > 0 ? watts / load.nominalWatts : 0;
    // This is a first-order approach to the target temperature. After one time constant about 63 %
    // of the gap is closed, and how often updates run does not change the curve.
    const double approach = 1.0 - std::exp(-dt / load.thermalTimeConstantS);
    meter.gearCelsius
            += (load.ambientCelsius + load.gearRiseCelsius * share - meter.gearCelsius) * approach;
    meter.lampCelsius
            += (load.ambientCelsius + load.lampRiseCelsius * share - meter.lampCelsius) * approach;

    ControlGear *gear = meter.gear;
    // Each energy bank uses its own accumulator, which meterEnergyBank reduces by what it has
    // counted.
    meterEnergyBank(gear, ActiveEnergyBank, meter.activeEnergy, watts);
    meterEnergyBank(gear, ApparentEnergyBank, meter.apparentEnergy, watts / load.powerFactor);
    meterEnergyBank(gear, LoadEnergyBank, meter.loadEnergy, watts * load.efficiency);

    // Counters of a bank that is open for writing wait until it is locked again, so a
    // counter the user is resetting is not changed under the writes.
    if (gear->hasBank(GearDiagnosticsBank)) {
        MemoryBank bank = gear->bank(GearDiagnosticsBank);
        if (!isUnlocked(bank)) {
            // Operating time of the gear runs whether or not the lamp is lit.
            bool changed = addSeconds(bank, GearOperatingTime, meter.gearSeconds);
            changed |= putByte(bank, GearTemperature,
                               int(std::lround(meter.gearCelsius)) + TemperatureOffset);
            // Output current is the rounded light output percentage, so 50.4 % is stored as 50.
            changed |= putByte(bank, OutputCurrentPercent, int(std::lround(percent)));
            // Whole seconds are dropped here even when the counter is not measured, and only the
            // fraction carries over. While the bank is unlocked this line is not reached, so the
            // time keeps growing.
            meter.gearSeconds -= std::floor(meter.gearSeconds);
            if (changed)
                gear->setBank(GearDiagnosticsBank, bank);
        }
    }
    if (gear->hasBank(LampDiagnosticsBank)) {
        MemoryBank bank = gear->bank(LampDiagnosticsBank);
        if (!isUnlocked(bank)) {
            bool changed = false;
            // Both start counters receive the same pending starts.
            for (int location : {LampStartsResettable, LampStarts}) {
                if (meter.lampStarts > 0 && measures(bank, location, 3)) {
                    writeNumber(bank, location, 3,
                                saturatingAdd(readNumber(bank, location, 3),
                                              quint64(meter.lampStarts), 3));
                    changed = true;
                }
            }
            // Pending starts are cleared even when neither counter is measured.
            meter.lampStarts = 0;
            changed |= addSeconds(bank, LampOnTimeResettable, meter.lampSeconds);
            changed |= addSeconds(bank, LampOnTime, meter.lampSeconds);
            meter.lampSeconds -= std::floor(meter.lampSeconds);
            // Voltage is stored in 0.1 V, so 36 V becomes 360; a dark lamp reads 0.
            changed |= putNumber(bank, LampVoltage, 2, lampOn ? load.lampVolts * 10 : 0);
            // Current follows light output linearly: 50 % of 1000 mA is 500 mA.
            changed |= putNumber(bank, LampCurrent, 2,
                                 lampOn ? load.fullCurrentMilliamps * percent / 100 : 0);
            changed |= putByte(bank, LampTemperature,
                               int(std::lround(meter.lampCelsius)) + TemperatureOffset);
            if (changed)
                gear->setBank(LampDiagnosticsBank, bank);
        }
    }
}

} // namespace sim
