#ifndef SIM_BUSPRESETS_H
#define SIM_BUSPRESETS_H

// Ready-made simulated buses and units: the demo installation of the simulated-bus
// program, and the small buses the tests start from.

#include "simbus.h"

#include <memory>
#include <optional>

namespace sim {

class BusPresets
{
public:
    // Fixed random addresses of the two units of twoUnaddressedUnits().
    static constexpr quint32 FirstRandomAddress = 0x123456;
    static constexpr quint32 SecondRandomAddress = 0x654321;

    // Units, each added to `bus` with banks 0 and 1. shortAddress 255 leaves the unit
    // unaddressed; fixedRandomAddress makes RANDOMISE repeatable.
    // A plain IEC 62386-102 unit (device type 0, fluorescent).
    static ControlGear *addPlainUnit(SimBus &bus, quint8 shortAddress,
                                     std::optional<quint32> fixedRandomAddress = {});
    // An LED unit (device type 6).
    static ControlGear *addLedUnit(SimBus &bus, quint8 shortAddress,
                                   std::optional<quint32> fixedRandomAddress = {});
    // A tunable-white unit (device type 8, colour temperature 2700 K to 6500 K).
    static ControlGear *addColourTemperatureUnit(SimBus &bus, quint8 shortAddress,
                                                 std::optional<quint32> fixedRandomAddress = {});
    // An LED unit with a bus power supply, luminaire data, energy reporting and
    // diagnostics (device types 6, 49, 50, 51 and 52; banks 1, 201 to 207).
    static ControlGear *addMultiPartUnit(SimBus &bus, quint8 shortAddress,
                                         std::optional<quint32> fixedRandomAddress = {});

    // Buses.
    // Addressed units at 0 (LED), 1 (colour temperature), 2 (multi-part), 3 (plain);
    // unaddressed LED, colour-temperature and plain units; one control device at 0.
    // The multi-part unit is a luminaire in use: its maker's GTIN and identification
    // number are programmed, and its energy, power, times and temperatures run with its
    // light output (the bus is a MeteredBus).
    static std::unique_ptr<SimBus> demoBus();
    // One plain unit at short address 0.
    static std::unique_ptr<SimBus> oneAddressedUnit();
    // Two plain units without short address, with FirstRandomAddress and
    // SecondRandomAddress.
    static std::unique_ptr<SimBus> twoUnaddressedUnits();
    // The multi-part unit at short address 0.
    static std::unique_ptr<SimBus> oneMultiPartUnit();
    // The colour-temperature unit at short address 0.
    static std::unique_ptr<SimBus> oneColourTemperatureUnit();
};

} // namespace sim

#endif // SIM_BUSPRESETS_H
