// Ready-made simulated units and buses.

#include "buspresets.h"

#include "controlgearcodes.h"
#include "meteredbus.h"

namespace sim {

namespace {

// These constants feed only the presets below; the mirek values fix the colour-temperature unit's
// range and its starting point.
constexpr quint64 GtinBase = 4012345000000ull; // a made-up manufacturer prefix
constexpr quint8 LightSourceFluorescent = 0;
constexpr quint8 LightSourceLed = 6;
constexpr quint8 FluorescentPhysicalMinimum = 85; // about 1 % on the logarithmic curve
constexpr quint8 LedPhysicalMinimum = 1;
constexpr quint16 WarmWhiteMirek = 370;    // 2700 K
constexpr quint16 CoolWhiteMirek = 153;    // 6500 K
constexpr quint16 NeutralWhiteMirek = 250; // 4000 K
constexpr int FirstEnergyBank = 202;
constexpr int LastEnergyBank = 204;

// What the luminaire maker programmed into bank 1 of the demo luminaire.
constexpr quint64 DemoOemGtin = 4098765000017ull;
constexpr quint64 DemoOemIdentification = 20240417000123ull;
constexpr int OemBank = 1;
constexpr int Bank1OemGtin = 0x03;           // 6 bytes
constexpr int Bank1OemIdentification = 0x09; // 8 bytes

// Where the demo luminaire's meters stand when the bus starts: about 1450 hours of use.
// Energies in mWh (scale 10^-3), powers in 0.1 W (scale 10^-1).
constexpr quint8 MilliScale = 0xFD;
constexpr quint8 DeciScale = 0xFF;
constexpr quint64 DemoActiveEnergy = 43500000;   // mWh
constexpr quint64 DemoApparentEnergy = 45789474; // mVAh
constexpr quint64 DemoLoadEnergy = 39150000;     // mWh delivered to the LEDs
constexpr int EnergyScaleLocation = 0x04;
constexpr int EnergyLocation = 0x05; // 6 bytes
constexpr int PowerScaleLocation = 0x0B;
constexpr int PowerLocation = 0x0C; // 4 bytes
constexpr int LampDiagnosticsBank = 206;
constexpr int LampVoltageLocation = 0x12; // 2 bytes, 0.1 V
constexpr int LampCurrentLocation = 0x14; // 2 bytes, mA
constexpr int LampTemperatureLocation = 0x20;
constexpr quint16 DemoLampVoltage = 360;  // 36.0 V
constexpr quint16 DemoLampCurrent = 1000; // mA at full output
constexpr quint8 DemoLampTemperature = 55 + 60;

// Writes the low `width` bytes of `value` into `bank.data`, most significant byte first, starting
// at `location`. For example, width 2 and value 360 (0x0168) put 0x01 at `location` and 0x68 at
// `location + 1`. Bytes of `value` above `width` are dropped.
void putNumber(MemoryBank &bank, int location, int width, quint64 value)
{
    for (int i = 0; i < width; ++i)
        bank.data[location + i] = char(quint8(value >> (8 * (width - 1 - i))));
}

// Fills in what a luminaire in use would show: its maker's identity in bank 1, energy
// counters that have been running, and light-source measurements.
void fillDemoLuminaire(ControlGear *gear)
{
    // Each bank is copied into a local, edited, and written back with setBank(). Edits to the
    // local reach the unit only through that setBank() call.
    MemoryBank oem = gear->bank(OemBank);
    putNumber(oem, Bank1OemGtin, 6, DemoOemGtin);
    putNumber(oem, Bank1OemIdentification, 8, DemoOemIdentification);
    gear->setBank(OemBank, oem);

    // The order of this array must match the bank numbers: bank 202 takes the active energy, 203
    // the apparent energy and 204 the load energy, through the index `bank - FirstEnergyBank`.
    const quint64 energies[] = {DemoActiveEnergy, DemoApparentEnergy, DemoLoadEnergy};
    for (int bank = FirstEnergyBank; bank <= LastEnergyBank; ++bank) {
        MemoryBank b = gear->bank(bank);
        // The scale byte says how the 6-byte counter that follows is read, so both are written
        // together for each energy bank.
        b.data[EnergyScaleLocation] = char(MilliScale);
        putNumber(b, EnergyLocation, 6, energies[bank - FirstEnergyBank]);
        b.data[PowerScaleLocation] = char(DeciScale);
        putNumber(b, PowerLocation, 4, 0); // the meter fills in the present power
        gear->setBank(bank, b);
    }

    // Bank 206 must already exist on the unit (addMultiPartUnit sets it) before these locations
    // are written into it.
    MemoryBank lamp = gear->bank(LampDiagnosticsBank);
    putNumber(lamp, LampVoltageLocation, 2, DemoLampVoltage);
    putNumber(lamp, LampCurrentLocation, 2, DemoLampCurrent);
    lamp.data[LampTemperatureLocation] = char(DemoLampTemperature);
    gear->setBank(LampDiagnosticsBank, lamp);
}

// The shared tail of every add*Unit function. It sets the short address and addressing, starts the
// minimum level at the physical minimum, and gives device type 8 units a starting colour
// temperature. It then writes banks 0 and 1.
ControlGear *addUnit(SimBus &bus, ControlGear::Settings settings, quint8 shortAddress,
                     std::optional<quint32> fixedRandomAddress, bool luminaireData)
{
    settings.fixedRandomAddress = fixedRandomAddress;
    ControlGear::Variables variables;
    variables.shortAddress = shortAddress;
    variables.minLevel = settings.physicalMinimum;
    if (settings.deviceTypes.contains(8))
        variables.colour = GearColour::colourTemperature(NeutralWhiteMirek);
    // gearCount() is read after addGear(), so the index includes this unit. If the count is then
    // 3, bank 0 gets GTIN GtinBase + 3 and serial 100003.
    ControlGear *gear = bus.addGear(settings, variables);
    const quint64 index = quint64(bus.gearCount());
    gear->setBank(0, ControlGear::defaultBank0(1, GtinBase + index, 100000 + index));
    // `luminaireData` decides what bank 1 holds; only the multi-part unit passes true.
    gear->setBank(1, ControlGear::defaultBank1(luminaireData));
    return gear;
}

} // namespace

ControlGear *BusPresets::addPlainUnit(SimBus &bus, quint8 shortAddress,
                                      std::optional<quint32> fixedRandomAddress)
{
    ControlGear::Settings s;
    s.name = QStringLiteral("Fluorescent ballast");
    s.deviceTypes = {0};
    s.physicalMinimum = FluorescentPhysicalMinimum;
    s.lightSourceType = LightSourceFluorescent;
    return addUnit(bus, s, shortAddress, fixedRandomAddress, false);
}

ControlGear *BusPresets::addLedUnit(SimBus &bus, quint8 shortAddress,
                                    std::optional<quint32> fixedRandomAddress)
{
    ControlGear::Settings s;
    s.name = QStringLiteral("LED driver");
    s.deviceTypes = {6};
    s.physicalMinimum = LedPhysicalMinimum;
    s.lightSourceType = LightSourceLed;
    return addUnit(bus, s, shortAddress, fixedRandomAddress, false);
}

ControlGear *BusPresets::addColourTemperatureUnit(SimBus &bus, quint8 shortAddress,
                                                  std::optional<quint32> fixedRandomAddress)
{
    ControlGear::Settings s;
    s.name = QStringLiteral("Tunable white LED driver");
    s.deviceTypes = {8};
    s.physicalMinimum = LedPhysicalMinimum;
    s.lightSourceType = LightSourceLed;
    s.colourTypeFeatures = GearCode::Dt8::FeatureTc;
    ControlGear *gear = addUnit(bus, s, shortAddress, fixedRandomAddress, false);
    // The tunable-white limits are set through editVariables() after the unit is added. The
    // physical and configured limits both span 153 to 370 mirek, so the unit starts with nothing
    // narrowed.
    gear->editVariables([](ControlGear::Variables &v) {
        v.tcPhysicalCoolest = v.tcCoolest = CoolWhiteMirek;
        v.tcPhysicalWarmest = v.tcWarmest = WarmWhiteMirek;
    });
    return gear;
}

ControlGear *BusPresets::addMultiPartUnit(SimBus &bus, quint8 shortAddress,
                                          std::optional<quint32> fixedRandomAddress)
{
    ControlGear::Settings s;
    s.name = QStringLiteral("LED driver with bus power supply");
    // One unit answers as five device types at a single short address.
    s.deviceTypes = {6, 49, 50, 51, 52};
    s.physicalMinimum = LedPhysicalMinimum;
    s.lightSourceType = LightSourceLed;
    ControlGear *gear = addUnit(bus, s, shortAddress, fixedRandomAddress, true);
    // The banks 201 to 207 go on top of the banks 0 and 1 written by addUnit().
    // fillDemoLuminaire() later relies on them being present.
    gear->setBank(201, ControlGear::defaultBank201());
    // Active and apparent energy are measured; the load side is not.
    for (int bank = FirstEnergyBank; bank <= LastEnergyBank; ++bank)
        gear->setBank(bank, ControlGear::defaultBank202To204(bank, bank != LastEnergyBank));
    gear->setBank(205, ControlGear::defaultBank205());
    gear->setBank(206, ControlGear::defaultBank206());
    gear->setBank(207, ControlGear::defaultBank207());
    return gear;
}

// The order of the add* calls sets each unit's bank 0 GTIN and serial, because addUnit() derives
// them from the gear count. fillDemoLuminaire() must run after addMultiPartUnit(), because it
// edits the default banks that call wrote. addMeter() then starts the meters from those filled-in
// values.
std::unique_ptr<SimBus> BusPresets::demoBus()
{
    auto bus = std::make_unique<MeteredBus>();
    addLedUnit(*bus, 0);
    addColourTemperatureUnit(*bus, 1);
    ControlGear *luminaire = addMultiPartUnit(*bus, 2);
    fillDemoLuminaire(luminaire);
    bus->addMeter(luminaire);
    addPlainUnit(*bus, 3);
    // The last three units are added with no short address, so addressing can be tried on them.
    addLedUnit(*bus, GearCode::NoShortAddress);
    addColourTemperatureUnit(*bus, GearCode::NoShortAddress);
    addPlainUnit(*bus, GearCode::NoShortAddress);
    bus->addDevice(0);
    return bus;
}

std::unique_ptr<SimBus> BusPresets::oneAddressedUnit()
{
    auto bus = std::make_unique<SimBus>();
    addPlainUnit(*bus, 0);
    return bus;
}

std::unique_ptr<SimBus> BusPresets::twoUnaddressedUnits()
{
    auto bus = std::make_unique<SimBus>();
    // With fixed random addresses, RANDOMISE gives the same result on every run, so a test can
    // predict which unit a search finds.
    addPlainUnit(*bus, GearCode::NoShortAddress, FirstRandomAddress);
    addPlainUnit(*bus, GearCode::NoShortAddress, SecondRandomAddress);
    return bus;
}

std::unique_ptr<SimBus> BusPresets::oneMultiPartUnit()
{
    auto bus = std::make_unique<SimBus>();
    addMultiPartUnit(*bus, 0);
    return bus;
}

std::unique_ptr<SimBus> BusPresets::oneColourTemperatureUnit()
{
    auto bus = std::make_unique<SimBus>();
    addColourTemperatureUnit(*bus, 0);
    return bus;
}

} // namespace sim
