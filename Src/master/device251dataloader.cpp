#include "device251dataloader.h"

#include "loaderbus.h"

#include "data/paramkeys.h"
#include "data/paramvalue.h"
#include "data/virtual102data.h"

namespace {

// IEC 62386-251 luminaire data in memory bank 1.
constexpr int LuminaireBank = 1;
constexpr int FirstLocation = 19;
constexpr int BlockSize = 101; // locations 19 to 119

enum class Kind {
    Byte,   // stored as an int
    Number, // big-endian, stored as an unsigned 64-bit value
    Text,   // UTF-8, ended by the first 0 byte or by the field
};

struct Field
{
    const char *key;
    int location;
    int width;
    Kind kind;
};
const Field Fields[] = {
        {ParamKey::LampManufactureYY, 19, 1, Kind::Byte},
        {ParamKey::LampManufactureWW, 20, 1, Kind::Byte},
        {ParamKey::NomialInputPower, 21, 2, Kind::Number},
        {ParamKey::MinLevelPower, 23, 2, Kind::Number},
        {ParamKey::MinNomialAC, 25, 2, Kind::Number},
        {ParamKey::MaxNomialAC, 27, 2, Kind::Number},
        {ParamKey::NomialLightOut, 29, 3, Kind::Number},
        {ParamKey::Cri, 32, 1, Kind::Byte},
        {ParamKey::Cct, 33, 2, Kind::Number},
        {ParamKey::LightDistributionType, 35, 1, Kind::Byte},
        {ParamKey::LuminaireColor, 36, ParamKey::LuminaireColorBytes, Kind::Text},
        {ParamKey::LuminaireIdentificatiion, 60, ParamKey::LuminaireIdentificationBytes,
         Kind::Text},
};

bool coversLuminaire(OperationLevel level)
{
    return level == AllParameters || level == Part251Parameters;
}

// The field's bytes of a stored value: a number most significant byte first, "unknown" (-1)
// as all ones; text as UTF-8, cut to the field between two characters and filled up with 0.
// Empty for a number the field cannot hold: no part of it goes out.
QByteArray fieldBytes(const Field &field, const QVariant &value)
{
    if (field.kind == Kind::Text) {
        return ParamValue::utf8Prefix(value.toString(), field.width)
                .leftJustified(field.width, '\0');
    }
    quint64 bits = 0;
    if (!LoaderBus::fieldBits(value, field.width, &bits))
        return QByteArray();
    return LoaderBus::bigEndianBytes(bits, field.width);
}

QVariant fieldValue(const Field &field, const QByteArray &block)
{
    const int offset = field.location - FirstLocation;
    switch (field.kind) {
    case Kind::Byte:
        return int(quint8(block.at(offset)));
    case Kind::Number:
        return qulonglong(LoaderBus::bigEndian(block, offset, field.width));
    case Kind::Text: {
        const QByteArray bytes = block.mid(offset, field.width);
        const int end = bytes.indexOf('\0');
        return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    }
    }
    return QVariant();
}

} // namespace

Device251DataLoader::Device251DataLoader(Master *master)
    : DeviceDataLoader(master)
{ }

Device251DataLoader::~Device251DataLoader() = default;

bool Device251DataLoader::loadFromDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                         QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversLuminaire(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    QByteArray block;
    try {
        if (!LoaderBus::readBank(*port, addressingWay, address, LuminaireBank, FirstLocation,
                                 BlockSize, &block))
            return false;
    } catch (Port::DevState) {
        return false;
    }
    QVariantHash values;
    for (const Field &field : Fields)
        values.insert(QLatin1String(field.key), fieldValue(field, block));
    data->setParams(values);
    return true;
}

bool Device251DataLoader::saveToDevice(DALI_Instruction::AddressingWay addressingWay, int address,
                                       QWeakPointer<DeviceData> params, OperationLevel level)
{
    if (!coversLuminaire(level))
        return true;
    const QSharedPointer<Port> port = busPort();
    const QSharedPointer<DeviceData> data = params.toStrongRef();
    if (!port || !data)
        return false;

    // Only the fields that hold a value are written, and of a group's set only those set on
    // its page; the others stay as the unit has them, as does a field whose number it cannot
    // hold (a hand-edited file, which was named when it was applied).
    const QVariantHash stored = data->params();
    QList<LoaderBus::BankRun> runs;
    for (const Field &field : Fields) {
        const QString key = QLatin1String(field.key);
        const QVariant value = stored.value(key);
        if (!LoaderBus::isPresent(value) || !Virtual102Data::sendsValue(*data, key))
            continue;
        const QByteArray bytes = fieldBytes(field, value);
        if (!bytes.isEmpty())
            LoaderBus::addToRuns(&runs, field.location, bytes);
    }
    if (runs.isEmpty())
        return true;
    try {
        return LoaderBus::writeBanks(*port, addressingWay, address, {{LuminaireBank, runs}});
    } catch (Port::DevState) {
        return false;
    }
}
