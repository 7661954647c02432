/*
 * Helpers for the loader tests that run load and save jobs of the master against a simulated bus
 * and check the result. runLoad and runSave start one job and wait for it to finish. frames()
 * takes the 16-bit frames from the bus log, and command, special, enableDeviceType and dtr build
 * the frames a test expects to find there. extendedCommandsFollowTheirEnable checks the order of
 * those frames. differences compares a device's data against the keys basicKeysOf builds from a
 * simulated gear's state. FrameHammer keeps a thread sending one frame over a port until it is
 * stopped, so other traffic competes with a job.
 */
#include "helper_loaderframes.h"

#include "sim/controlgearcodes.h"

#include "dali/dali_instruction.h"
#include "data/paramkeys.h"
#include "port/port.h"

#include <QtTest>

namespace loadertest {

using namespace sim::GearCode;

namespace {

bool runJob(SimMasterFixture &fixture, const QSharedPointer<DeviceData> &device, int level,
            bool save)
{
    // The recorder is made before the job starts, so the job's end cannot be missed.
    MasterRecorder recorder(fixture.master.data());
    fixture.master->setOperationLevel(level);
    if (save)
        fixture.master->save(device, DALI_Instruction::ShortAddress, -1);
    else
        fixture.master->load(device, DALI_Instruction::ShortAddress, -1);
    // Waits for one job end within 30000 ms and then for the fixture to go idle; the job only
    // counts as passed if the recorder also noted no errors.
    if (!recorder.waitForJobEnds(1, 30000) || !fixture.waitIdle())
        return false;
    return recorder.errors().isEmpty();
}

bool isExtended(quint16 frame)
{
    const quint8 address = quint8(frame >> 8);
    // Odd addresses between SpecialFirst and SpecialLast are special commands even with the
    // selector bit set, so they never count as extended.
    const bool special = address >= SpecialFirst && address <= SpecialLast && (address & 1);
    return !special && (address & SelectorBit) && quint8(frame) >= ExtendedFirst
            && quint8(frame) != QueryExtendedVersionNumber;
}

bool isNumber(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    // Bool counts as a number here so it enters the numeric branch of sameValue, where it matches
    // only another bool.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // An invalid value equals only another invalid value.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (isNumber(a) && isNumber(b)) {
        // true and int 1 are different values here, because the types must both be bool.
        if (a.userType() == QMetaType::Bool || b.userType() == QMetaType::Bool)
            return a.userType() == b.userType() && a.toBool() == b.toBool();
        // With a double on either side both are compared as doubles, so int 3 and double 3.0 are
        // equal.
        if (a.userType() == QMetaType::Double || b.userType() == QMetaType::Double)
            return a.toDouble() == b.toDouble();
        // Integers of different types are equal when both conversions agree, so uint 5 and int 5
        // match.
        return a.toULongLong() == b.toULongLong() && a.toLongLong() == b.toLongLong();
    }
    // Lists are compared element by element with the same rules, so [uint 5] matches [int 5].
    if (a.userType() == QMetaType::QVariantList && b.userType() == QMetaType::QVariantList) {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (int i = 0; i < la.size(); ++i) {
            if (!sameValue(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    return a.userType() == b.userType() && a == b;
}

QString show(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("(invalid)");
    if (v.userType() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &e : v.toList())
            parts << show(e);
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    // Adds the type name, as in "5 (uint)", so a difference that lies only in the type can still
    // be seen in a message.
    return QStringLiteral("%1 (%2)").arg(v.toString(), QLatin1String(v.typeName()));
}

} // namespace

bool runLoad(SimMasterFixture &fixture, const QSharedPointer<DeviceData> &device, int level)
{
    return runJob(fixture, device, level, false);
}

bool runSave(SimMasterFixture &fixture, const QSharedPointer<DeviceData> &device, int level)
{
    return runJob(fixture, device, level, true);
}

int sendCommand(Port &port, const QString &name, int shortAddress)
{
    const int data
            = DALI_Instruction::encode102(name, DALI_Instruction::ShortAddress, shortAddress, 0);
    Frame reply;
    const Port::DevState result = port.transfer(
            DALI_Instruction::makeFrame(16, Frame::ExpectAnswer, data, 0, 0, 0), &reply, 0);
    // Any reply that is not an Ack gives -1, which no 0..255 reply byte can be.
    return result == Port::Ack ? int(reply.data & 0xFF) : -1;
}

QList<quint16> frames(const sim::SimBus &bus)
{
    QList<quint16> result;
    for (const sim::SimBus::LogEntry &entry : bus.log()) {
        // Frames of any other bit count are left out.
        if (entry.bits == 16)
            result << quint16(entry.frame);
    }
    return result;
}

quint16 command(quint8 shortAddress, quint8 opcode)
{
    // The short address is shifted left by one and the selector bit is added to form the high
    // byte; the opcode is the low byte.
    return quint16((((shortAddress << 1) | SelectorBit) << 8) | opcode);
}

quint16 special(quint8 firstByte, quint8 data)
{
    return quint16((firstByte << 8) | data);
}

quint16 enableDeviceType(quint8 type)
{
    return special(EnableDeviceType, type);
}

quint16 dtr(int index, quint8 value)
{
    // index must be 0, 1 or 2; there is no bounds check.
    const quint8 codes[] = {Dtr0, Dtr1, Dtr2};
    return special(codes[index], value);
}

QString extendedCommandsFollowTheirEnable(const QList<quint16> &frames, quint8 type)
{
    const quint16 enable = enableDeviceType(type);
    for (int i = 0; i < frames.size(); ++i) {
        const quint16 frame = frames.at(i);
        if (frame == enable) {
            // An enable must be followed at once by an extended command.
            if (i + 1 >= frames.size() || !isExtended(frames.at(i + 1)))
                return QStringLiteral("enable at %1 not followed by its command").arg(i);
            continue;
        }
        if (!isExtended(frame))
            continue;
        const bool afterEnable = i > 0 && frames.at(i - 1) == enable;
        // Allows one immediate repeat: enable, C, C passes; in enable, C, C, C the last C fails
        // because the frame two before it is C, not the enable. Only the enable of the given type
        // counts.
        const bool repeat = i > 1 && frames.at(i - 1) == frame && frames.at(i - 2) == enable;
        if (!afterEnable && !repeat)
            return QStringLiteral("command %1 at %2 without its enable")
                    .arg(frame, 4, 16, QLatin1Char('0'))
                    .arg(i);
    }
    return QString();
}

QStringList differences(const DeviceData &device, const QVariantHash &expected)
{
    QStringList lines;
    // Only the expected keys are checked; extra keys in the device are ignored. The lines are
    // sorted so that a failure message is the same from run to run.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QVariant actual = device.value(it.key());
        if (!device.contains(it.key()))
            lines << QStringLiteral("%1: missing, expected %2").arg(it.key(), show(it.value()));
        else if (!sameValue(actual, it.value()))
            lines << QStringLiteral("%1: %2, expected %3")
                             .arg(it.key(), show(actual), show(it.value()));
    }
    lines.sort();
    return lines;
}

QVariantList colourList(const sim::GearColour &colour, quint8 features)
{
    QVariantList list {int(colour.type)};
    switch (colour.type) {
    case Dt8::TypeXy:
        list << uint(colour.x) << uint(colour.y);
        break;
    case Dt8::TypeTc:
        list << uint(colour.tc);
        break;
    case Dt8::TypePrimaryN:
        // The number of primaries comes from bits 2 to 4 of features: 0x0C gives (0x0C >> 2) & 7 =
        // 3 values. RGBWAF uses bits 5 to 7. Any other type gives the type alone.
        for (int i = 0; i < ((features >> 2) & 0x07); ++i)
            list << uint(colour.primary[std::size_t(i)]);
        break;
    case Dt8::TypeRgbwaf:
        for (int i = 0; i < ((features >> 5) & 0x07); ++i)
            list << uint(colour.rgbwaf[std::size_t(i)]);
        break;
    default:
        break;
    }
    return list;
}

QVariantHash basicKeysOf(const sim::ControlGear &gear)
{
    const sim::ControlGear::Settings s = gear.settings();
    const sim::ControlGear::Variables v = gear.variables();
    QVariantHash keys {
            {ParamKey::Group0To7, uint(v.groups & 0xFF)},
            {ParamKey::Group8To15, uint(v.groups >> 8)},
            {ParamKey::MinPhyLevel, uint(s.physicalMinimum)},
            {ParamKey::MaxLevel, uint(v.maxLevel)},
            {ParamKey::MinLevel, uint(v.minLevel)},
            {ParamKey::FadeTimeRate, uint((v.fadeTime << 4) | v.fadeRate)},
            {ParamKey::ExtendFadeTime,
             uint((v.extendedFadeTimeMultiplier << 4) | v.extendedFadeTimeBase)},
            {ParamKey::CurrentLevel, uint(v.actualLevel)},
            {ParamKey::PoweronLevel, uint(v.powerOnLevel)},
            {ParamKey::SystemFailureLevel, uint(v.systemFailureLevel)},
    };
    for (int scene = 0; scene < ParamKey::SceneCount; ++scene)
        keys.insert(ParamKey::sceneLevelKey(scene), uint(v.sceneLevels[std::size_t(scene)]));
    // Colour keys are expected only for gear that has device type 8.
    if (s.deviceTypes.contains(8)) {
        const quint8 f = s.colourTypeFeatures;
        keys.insert(ParamKey::CurColourValue, colourList(v.colour, f));
        keys.insert(ParamKey::PoweronColourValue, colourList(v.powerOnColour, f));
        keys.insert(ParamKey::SystemFailureColourValue, colourList(v.systemFailureColour, f));
        for (int scene = 0; scene < ParamKey::SceneCount; ++scene) {
            keys.insert(ParamKey::sceneColorValueKey(scene),
                        colourList(v.sceneColours[std::size_t(scene)], f));
        }
    }
    return keys;
}

FrameHammer::FrameHammer(const QSharedPointer<Port> &port, int data)
    : m_port(port)
    , m_data(data)
    , m_thread([this] {
        // The thread starts as soon as it is constructed and reads m_port, m_data, m_stop and
        // m_sent, so those must already exist by then.
        const Frame request = DALI_Instruction::makeFrame(16, Frame::ExpectAnswer, m_data, 0, 0, 0);
        while (!m_stop.load()) {
            try {
                Frame reply;
                m_port->transfer(request, &reply, 0);
            } catch (Port::DevState) { }
            ++m_sent;
        }
    })
{ }

FrameHammer::~FrameHammer()
{
    // Stops and joins the thread before the members it uses are destroyed.
    stop();
}

void FrameHammer::stop()
{
    m_stop.store(true);
    // The joinable check makes a second call to stop(), such as the one in the destructor, do
    // nothing.
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace loadertest
