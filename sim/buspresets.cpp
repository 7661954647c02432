// Ready-made simulated units and buses.

#include "buspresets.h"

#include "controlgearcodes.h"

namespace sim {

namespace {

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

ControlGear *addUnit(SimBus &bus, ControlGear::Settings settings, quint8 shortAddress,
                     std::optional<quint32> fixedRandomAddress, bool luminaireData)
{
    settings.fixedRandomAddress = fixedRandomAddress;
    ControlGear::Variables variables;
    variables.shortAddress = shortAddress;
    variables.minLevel = settings.physicalMinimum;
    if (settings.deviceTypes.contains(8))
        variables.colour = GearColour::colourTemperature(NeutralWhiteMirek);
    ControlGear *gear = bus.addGear(settings, variables);
    const quint64 index = quint64(bus.gearCount());
    gear->setBank(0, ControlGear::defaultBank0(1, GtinBase + index, 100000 + index));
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
    s.deviceTypes = {6, 49, 50, 51, 52};
    s.physicalMinimum = LedPhysicalMinimum;
    s.lightSourceType = LightSourceLed;
    ControlGear *gear = addUnit(bus, s, shortAddress, fixedRandomAddress, true);
    gear->setBank(201, ControlGear::defaultBank201());
    // Active and apparent energy are measured; the load side is not.
    for (int bank = FirstEnergyBank; bank <= LastEnergyBank; ++bank)
        gear->setBank(bank, ControlGear::defaultBank202To204(bank, bank != LastEnergyBank));
    gear->setBank(205, ControlGear::defaultBank205());
    gear->setBank(206, ControlGear::defaultBank206());
    gear->setBank(207, ControlGear::defaultBank207());
    return gear;
}

std::unique_ptr<SimBus> BusPresets::demoBus()
{
    auto bus = std::make_unique<SimBus>();
    addLedUnit(*bus, 0);
    addColourTemperatureUnit(*bus, 1);
    addMultiPartUnit(*bus, 2);
    addPlainUnit(*bus, 3);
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
