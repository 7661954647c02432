#ifndef HELPER_LOADERFRAMES_H
#define HELPER_LOADERFRAMES_H

// Shared by the parameter-loader tests: a bus master over a simulated bus with one device
// record per unit, jobs run through the master and waited for, and the frames the bus
// carried, read with the simulator's own codes so that a wrong encoder shows.

#include "simmasterfixture.h"

#include "data/devicedata.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVariantHash>

#include <atomic>
#include <memory>
#include <thread>

namespace loadertest {

// Runs one load or save job of the master at the level on the device (its own short
// address) and waits for it; true when it finished, false when it reported an error.
bool runLoad(SimMasterFixture &fixture, const QSharedPointer<DeviceData> &device, int level);
bool runSave(SimMasterFixture &fixture, const QSharedPointer<DeviceData> &device, int level);

// Sends the named IEC 62386-102 command to the short address, as the console would;
// the answer byte, or -1.
int sendCommand(Port &port, const QString &name, int shortAddress);

// The 16-bit frames the bus carried since its log was last cleared.
QList<quint16> frames(const sim::SimBus &bus);

// Frames built from the simulator's codes, as the bus log shows them.
quint16 command(quint8 shortAddress, quint8 opcode);
quint16 special(quint8 firstByte, quint8 data);
quint16 enableDeviceType(quint8 type);
quint16 dtr(int index, quint8 value);

// Empty when every application-extended command of the frames comes straight after
// "ENABLE DEVICE TYPE" with the type (or is the second copy of one that did), and every
// such enable is followed by one; else a description of the first frame that breaks it.
QString extendedCommandsFollowTheirEnable(const QList<quint16> &frames, quint8 type);

// The keys of the device that are missing or differ from the expected values (an invalid
// expected value asks for a key that holds an invalid value), as readable lines. Values
// compare by number when both sides are numbers, lists element by element.
QStringList differences(const DeviceData &device, const QVariantHash &expected);

// Fails the test with the differing keys listed.
#define COMPARE_KEYS(device, ...) \
    do { \
        const QStringList keyDifferences \
                = loadertest::differences((device), QVariantHash(__VA_ARGS__)); \
        QVERIFY2(keyDifferences.isEmpty(), qPrintable(keyDifferences.join(QLatin1String("; ")))); \
    } while (false)

// A colour as the loaders store it: [type, values...], [255] for MASK; the numbers of
// primaries and channels come from the unit's colour type features.
QVariantList colourList(const sim::GearColour &colour, quint8 features);

// The IEC 62386-102 keys a basic read (level 1002) stores, from the unit's own state: groups,
// limits, fade settings, the physical minimum and the 19 levels, with their colours on a
// colour-control unit. The status byte is left out (it depends on more than the variables).
QVariantHash basicKeysOf(const sim::ControlGear &gear);

// A frame sender standing in for the GUI thread (console, direct dimming): sends the
// frame through the port, over and over, until it is stopped. Transport failures are
// counted, not thrown.
class FrameHammer
{
public:
    FrameHammer(const QSharedPointer<Port> &port, int data);
    ~FrameHammer();
    void stop();
    int sent() const { return m_sent.load(); }

private:
    QSharedPointer<Port> m_port;
    int m_data;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_sent {0};
    std::thread m_thread;
};

} // namespace loadertest

#endif // HELPER_LOADERFRAMES_H
