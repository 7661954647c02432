#ifndef SIM_METEREDBUS_H
#define SIM_METEREDBUS_H

// A simulated bus whose metering units keep measuring while time passes: the
// IEC 62386-252 energy counters and powers follow each unit's arc power level, and the
// IEC 62386-253 operating times, lamp starts, output current, lamp voltage and current and
// temperatures go with them. The demo installation runs on one of these, so a user who
// switches a lamp on sees its energy grow; everything else is the plain SimBus.

#include "simbus.h"

#include <functional>
#include <mutex>
#include <vector>

namespace sim {

// What a metered luminaire draws and how it warms up.
struct LuminaireLoad
{
    double nominalWatts = 36.0; // input power at full light output
    double minLevelWatts = 2.0; // input power at the lowest level
    double powerFactor = 0.95;
    double efficiency = 0.9; // power delivered to the light source over input power
    double lampVolts = 36.0; // forward voltage of the LED string while lit
    double fullCurrentMilliamps = 1000.0;
    double ambientCelsius = 25.0;
    double gearRiseCelsius = 20.0; // temperature rise at full power
    double lampRiseCelsius = 30.0;
    double thermalTimeConstantS = 600.0;
};

class MeteredBus : public SimBus
{
public:
    using Load = LuminaireLoad;

    MeteredBus();
    ~MeteredBus() override;

    // Keeps the measurement banks of `gear`, a unit of this bus, running from now on. A
    // value that holds MASK (all ones) is one the unit does not measure and stays so, as
    // do banks the unit lacks.
    void addMeter(ControlGear *gear, const Load &load = Load());

    // A monotonic clock in microseconds; the bus clock (which runs in real time while the
    // bus stands idle) unless a test sets its own.
    void setClock(std::function<qint64()> nowUs);

    // Brings every meter up to the clock. Also done before each frame that is not a
    // memory-bank read, so the values stay still while a block of a bank is read.
    void updateMeters();

    BusAnswer schedule(quint32 frame, int bits, BusClock::time_point *answerAt) override;

private:
    struct Meter
    {
        ControlGear *gear = nullptr;
        Load load;
        qint64 lastUs = 0;
        bool lampWasOn = false;
        // What has not reached the banks yet: parts of a unit, and whatever passed
        // while a bank was open for writing.
        double activeEnergy = 0;
        double apparentEnergy = 0;
        double loadEnergy = 0;
        double gearSeconds = 0;
        double lampSeconds = 0;
        int lampStarts = 0;
        double gearCelsius = 0;
        double lampCelsius = 0;
    };

    void update(Meter &meter, qint64 nowUs);
    qint64 now() const;

    std::recursive_mutex m_meterMutex;
    std::vector<Meter> m_meters;
    std::function<qint64()> m_clock;
};

} // namespace sim

#endif // SIM_METEREDBUS_H
