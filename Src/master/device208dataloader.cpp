#include "device208dataloader.h"

#include "loaderbus.h"

#include "data/paramkeys.h"
#include "data/paramvalue.h"
#include "data/virtual102data.h"

namespace {

constexpr int ColourDeviceType = 8;

const char QueryColourValueName[] = "QUERY COLOUR VALUE";
const char QueryGearFeaturesName[] = "QUERY GEAR FEATURES/STATUS";
const char QueryColourStatusName[] = "QUERY COLOUR STATUS";
const char StoreTcLimitName[] = "STORE COLOUR TEMPERATURE TC LIMIT";
const char StoreGearFeaturesName[] = "STORE GEAR FEATURES/STATUS";
const char SetTemporaryTcName[] = "SET TEMPORARY COLOUR TEMPERATURE TC";
const char SetTemporaryXName[] = "SET TEMPORARY x-COORDINATE";
const char SetTemporaryYName[] = "SET TEMPORARY y-COORDINATE";
const char SetTemporaryPrimaryName[] = "SET TEMPORARY PRIMARY N DIMLEVEL";
const char SetTemporaryRgbName[] = "SET TEMPORARY RGB DIMLEVEL";
const char SetTemporaryWafName[] = "SET TEMPORARY WAF DIMLEVEL";

// "QUERY COLOUR VALUE" selectors of the reported colour (IEC 62386-209).
constexpr int SelectorReportX = 224;
constexpr int SelectorReportY = 225;
constexpr int SelectorReportTc = 226;
constexpr int SelectorReportPrimary0 = 227; // up to primary 5
constexpr int SelectorReportRed = 233;      // red, green, blue, white, amber, freecolour
constexpr int SelectorReportColourType = 240;

// The gear has at most six primaries and six RGBWAF channels, three per command.
constexpr int MaxPrimaries = 6;
constexpr int MaxChannels = 6;
constexpr int ChannelsPerCommand = 3;
constexpr int MaskByte = 0xFF;
constexpr int PrimaryCountShift = 2;
constexpr int ChannelCountShift = 5;
constexpr int CountMask = 0x07;

// The four colour-temperature limits: their keys, the selector that reads each and the
// DTR2 value with which "STORE COLOUR TEMPERATURE TC LIMIT" writes it.
struct Limit
{
    const char *key;
    int selector;
    int storeIndex;
};
// In the order a load reads them.
const Limit LimitsRead[] = {
        {ParamKey::ColourTcPhyCoolest, Device208DataLoader::SelectorTcPhysicalCoolest, 2},
        {ParamKey::ColourTcPhyWarmest, Device208DataLoader::SelectorTcPhysicalWarmest, 3},
        {ParamKey::ColourTcCoolest, Device208DataLoader::SelectorTcCoolest, 0},
        {ParamKey::ColourTcWarmest, Device208DataLoader::SelectorTcWarmest, 1},
};
const Limit &PhysicalCoolest = LimitsRead[0];
const Limit &PhysicalWarmest = LimitsRead[1];
const Limit &Coolest = LimitsRead[2];
const Limit &Warmest = LimitsRead[3];

constexpr int Max16Bit = 0xFFFF;

bool coversColour(OperationLevel level)
{
    return level == AllParameters || level == DT8Parameters;
}

// One application-extended query of device type 8, right after its enable.
int colourQuery(Port &port, const char *name, DALI_Instruction::AddressingWay way, int address)
{
    const Port::TransactionLock lock = port.lockTransactions();
    LoaderBus::enableDeviceType(port, ColourDeviceType);
    return LoaderBus::query(port, QLatin1String(name), way, address);
}

// "QUERY COLOUR VALUE" with the selector in DTR0; the answer byte or NoAnswer. A 16-bit
// value answers its high byte and leaves the low byte in DTR0.
int colourValueByte(Port &port, DALI_Instruction::AddressingWay way, int address, int selector)
{
    const Port::TransactionLock lock = port.lockTransactions();
    LoaderBus::loadDtr(port, 0, selector);
    return colourQuery(port, QueryColourValueName, way, address);
}

int colourValue16(Port &port, DALI_Instruction::AddressingWay way, int address, int selector)
{
    const Port::TransactionLock lock = port.lockTransactions();
    const int high = colourValueByte(port, way, address, selector);
    if (high == LoaderBus::NoAnswer)
        return -1;
    const int low
            = LoaderBus::query(port, QLatin1String(LoaderBus::QueryContentDtr0), way, address);
    if (low == LoaderBus::NoAnswer)
        return -1;
    return high * 256 + low;
}

// DTR0 to DTR2 (as many values as given), the enable, then the command to the unit.
void sendWithDtrs(Port &port, const QList<int> &dtrs, const char *name,
                  DALI_Instruction::AddressingWay way, int address, bool sendTwice)
{
    const Port::TransactionLock lock = port.lockTransactions();
    for (int i = 0; i < dtrs.size(); ++i)
        LoaderBus::loadDtr(port, i, dtrs.at(i));
    LoaderBus::enableDeviceType(port, ColourDeviceType);
    LoaderBus::command(port, QLatin1String(name), way, address, sendTwice);
}

// A colour list element as a number; false for anything else (a file may hold anything),
// and for a number wider than maxValue, which must not reach the unit cut to fit.
bool element(const QVariantList &list, int index, quint64 maxValue, quint64 *out)
{
    if (index >= list.size())
        return false;
    const QVariant &value = list.at(index);
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || number < 0)
        return false;
    *out = LoaderBus::toBits(value);
    return *out <= maxValue;
}

} // namespace

Device208DataLoader::Device208DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device208DataLoader::~Device208DataLoader() = default;

int Device208DataLoader::queryColourValue(DALI_Instruction::AddressingWay addressingWay,
                                          int address, int selector)
{
    const QSharedPointer<Port> port = busPort();
    if (!port)
        return -1;
    try {
        return colourValue16(*port, addressingWay, address, selector);
    } catch (Port::DevState) {
        return -1;
    }
}

QList<QVariant> Device208DataLoader::readColour(DALI_Instruction::AddressingWay addressingWay,
                                                int address, int features)
{
    const QSharedPointer<Port> port = busPort();
    if (!port)
        return {};
    try {
        // The report values hold the colour of the level queried last: nothing else may
        // reach the unit in between.
        const Port::TransactionLock lock = port->lockTransactions();
        const int type = colourValueByte(*port, addressingWay, address, SelectorReportColourType);
        if (type == LoaderBus::NoAnswer)
            return {};
        QList<QVariant> colour {type};

        QList<int> selectors;
        bool eightBit = false;
        switch (type) {
        case ColourXy:
            selectors = {SelectorReportX, SelectorReportY};
            break;
        case ColourTemperature:
            selectors = {SelectorReportTc};
            break;
        case ColourPrimaryN: {
            const int primaries = qMin((features >> PrimaryCountShift) & CountMask, MaxPrimaries);
            for (int i = 0; i < primaries; ++i)
                selectors << SelectorReportPrimary0 + i;
            break;
        }
        case ColourRgbwaf: {
            // Channel levels are single bytes: the answer is the level, DTR0 is left alone.
            const int channels = qMin((features >> ChannelCountShift) & CountMask, MaxChannels);
            for (int i = 0; i < channels; ++i)
                selectors << SelectorReportRed + i;
            eightBit = true;
            break;
        }
        default:
            break;
        }
        for (int selector : qAsConst(selectors)) {
            const int value = eightBit ? colourValueByte(*port, addressingWay, address, selector)
                                       : colourValue16(*port, addressingWay, address, selector);
            if (value < 0)
                return {};
            colour.append(uint(value));
        }
        return colour;
    } catch (Port::DevState) {
        return {};
    }
}

int Device208DataLoader::writeColour(DALI_Instruction::AddressingWay addressingWay, int address,
                                     const QVariant &colourValue)
{
    const QSharedPointer<Port> port = busPort();
    if (!port || colourValue.userType() != QMetaType::QVariantList)
        return 0;
    const QVariantList colour = colourValue.toList();
    int type = 0;
    if (colour.isEmpty() || !ParamValue::toInt(colour.first(), &type))
        return 0;

    // Every value the type needs is checked before the first frame goes out.
    QList<quint64> values;
    int needed = 0;
    int allowed = 0;
    switch (type) {
    case ColourXy:
        needed = allowed = 2;
        break;
    case ColourTemperature:
        needed = allowed = 1;
        break;
    case ColourPrimaryN:
        needed = 1;
        allowed = MaxPrimaries;
        break;
    case ColourRgbwaf:
        needed = 1;
        allowed = MaxChannels;
        break;
    default:
        return 0;
    }
    // Channel levels are single bytes, the other values 16 bits.
    const quint64 maxValue = type == ColourRgbwaf ? quint64(MaskByte) : quint64(Max16Bit);
    for (int i = 1; i <= qMin(colour.size() - 1, allowed); ++i) {
        quint64 value = 0;
        if (!element(colour, i, maxValue, &value))
            return 0;
        values.append(value);
    }
    if (values.size() < needed)
        return 0;

    const auto low = [](quint64 v) {
        return int(v & 0xFF);
    };
    const auto high = [](quint64 v) {
        return int((v >> 8) & 0xFF);
    };
    try {
        const Port::TransactionLock lock = port->lockTransactions();
        switch (type) {
        case ColourTemperature:
            sendWithDtrs(*port, {low(values[0]), high(values[0])}, SetTemporaryTcName,
                         addressingWay, address, false);
            break;
        case ColourXy:
            sendWithDtrs(*port, {low(values[0]), high(values[0])}, SetTemporaryXName, addressingWay,
                         address, true);
            sendWithDtrs(*port, {low(values[1]), high(values[1])}, SetTemporaryYName, addressingWay,
                         address, true);
            break;
        case ColourPrimaryN:
            for (int n = 0; n < values.size(); ++n) {
                sendWithDtrs(*port, {low(values[n]), high(values[n]), n}, SetTemporaryPrimaryName,
                             addressingWay, address, true);
            }
            break;
        case ColourRgbwaf: {
            // Channels the list leaves out are MASK: the unit keeps them as they are.
            const int groups = values.size() > ChannelsPerCommand ? 2 : 1;
            while (values.size() < groups * ChannelsPerCommand)
                values.append(MaskByte);
            sendWithDtrs(*port, {low(values[0]), low(values[1]), low(values[2])},
                         SetTemporaryRgbName, addressingWay, address, true);
            if (groups == 2) {
                sendWithDtrs(*port, {low(values[3]), low(values[4]), low(values[5])},
                             SetTemporaryWafName, addressingWay, address, true);
            }
            break;
        }
        default:
            break;
        }
    } catch (Port::DevState) {
        return 0;
    }
    return 1;
}

bool Device208DataLoader::loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                         QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversColour(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    try {
        const int features = colourQuery(*port, QueryGearFeaturesName, addressingWay, address);
        if (features == LoaderBus::NoAnswer)
            return false;
        data->setValue(QLatin1String(ParamKey::GearFeaturesStatus), uint(features));
        const int status = colourQuery(*port, QueryColourStatusName, addressingWay, address);
        if (status == LoaderBus::NoAnswer)
            return false;
        data->setValue(QLatin1String(ParamKey::ColourStatus), uint(status));

        int colourFeatures = 0;
        ParamValue::toInt(data->value(QLatin1String(ParamKey::ColourTypeFeatures)),
                          &colourFeatures);
        if (!(colourFeatures & FeatureColourTemperature))
            return true;
        for (const Limit &limit : LimitsRead) {
            const int value = colourValue16(*port, addressingWay, address, limit.selector);
            data->setValue(QLatin1String(limit.key), value < 0 ? FailedLimit : uint(value));
            if (value < 0)
                return false;
        }
    } catch (Port::DevState) {
        return false;
    }
    return true;
}

bool Device208DataLoader::saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                       QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversColour(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    int colourFeatures = 0;
    ParamValue::toInt(data->value(QLatin1String(ParamKey::ColourTypeFeatures)), &colourFeatures);
    if (!(colourFeatures & FeatureColourTemperature))
        return true;
    // A limit that was never read, or whose read failed, is not a limit: sending it would
    // move the unit's range to 0 or to MASK. Nor is one a group's set was not given.
    const auto storedLimit = [&data](const Limit &limit, quint64 *mirek) {
        const QVariant stored = data->value(QLatin1String(limit.key));
        *mirek = LoaderBus::toBits(stored);
        return LoaderBus::isPresent(stored) && *mirek <= Max16Bit
                && Virtual102Data::sendsValue(*data, QLatin1String(limit.key));
    };
    const auto storeLimit = [&](const Limit &limit, quint64 mirek) {
        sendWithDtrs(*port, {int(mirek & 0xFF), int(mirek >> 8), limit.storeIndex},
                     StoreTcLimitName, addressingWay, address, true);
    };
    try {
        // The physical limits first: the unit keeps the other two inside them.
        quint64 mirek = 0;
        for (const Limit *limit : {&PhysicalCoolest, &PhysicalWarmest}) {
            if (storedLimit(*limit, &mirek))
                storeLimit(*limit, mirek);
        }
        // The unit keeps the coolest limit on its side of the warmest one's present value
        // and the other way round, so moving both past each other (153-200 to 250-370)
        // needs the coolest again after the warmest.
        quint64 coolest = 0;
        quint64 warmest = 0;
        const bool coolestPresent = storedLimit(Coolest, &coolest);
        const bool warmestPresent = storedLimit(Warmest, &warmest);
        if (coolestPresent)
            storeLimit(Coolest, coolest);
        if (warmestPresent)
            storeLimit(Warmest, warmest);
        if (coolestPresent && warmestPresent)
            storeLimit(Coolest, coolest);
        // A byte DTR0 cannot hold is not cut to fit: the unit keeps its own.
        const QVariant gearFeatures = data->value(QLatin1String(ParamKey::GearFeaturesStatus));
        quint64 features = 0;
        if (LoaderBus::isPresent(gearFeatures)
            && Virtual102Data::sendsValue(*data, QLatin1String(ParamKey::GearFeaturesStatus))
            && LoaderBus::fieldBits(gearFeatures, 1, &features)) {
            sendWithDtrs(*port, {int(features)}, StoreGearFeaturesName, addressingWay, address,
                         true);
        }
    } catch (Port::DevState) {
        return false;
    }
    return true;
}
