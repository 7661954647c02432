// The IEC 62386-102 reads and writes of the control-gear loader. Frames that depend on
// what earlier frames left in the unit (DTR presets, ENABLE DEVICE TYPE and its command,
// memory-bank reads with DTR0 advancing, a level query and the colour it reports, a
// temporary colour and the level command that stores it) run under the port's transaction
// lock.

#include "device102dataloader.h"

#include "bustransfer.h"
#include "device208dataloader.h"
#include "loaderbus.h"

#include "data/colourvalue.h"
#include "data/paramkeys.h"
#include "data/paramvalue.h"
#include "data/virtual102data.h"

#include <QDebug>

namespace {

constexpr int ColourDeviceType = 8;

const char QueryColourTypeFeaturesName[] = "QUERY COLOUR TYPE FEATURES";
const char QueryGroups0To7Name[] = "QUERY GROUPS 0-7";
const char QueryGroups8To15Name[] = "QUERY GROUPS 8-15";
const char QueryLampFailureName[] = "QUERY LAMP FAILURE";
const char QueryLightSourceTypeName[] = "QUERY LIGHT SOURCE TYPE";
const char QueryExtendedFadeTimeName[] = "QUERY EXTENDED FADE TIME";

// The queries of the basic read, in order; the full read leaves out the physical minimum.
struct Setting
{
    const char *key;
    const char *query;
};
const Setting SettingReads[] = {
        {ParamKey::Group0To7, QueryGroups0To7Name},
        {ParamKey::Group8To15, QueryGroups8To15Name},
        {ParamKey::DeviceStatus, "QUERY STATUS"},
        {ParamKey::MinPhyLevel, "QUERY PHYSICAL MINIMUM"},
        {ParamKey::MaxLevel, "QUERY MAX LEVEL"},
        {ParamKey::MinLevel, "QUERY MIN LEVEL"},
        {ParamKey::FadeTimeRate, "QUERY FADE TIME RATEL"},
        {ParamKey::ExtendFadeTime, QueryExtendedFadeTimeName},
};

// A level with its colour: the query, the level's key, its colour key and the command that
// stores it.
struct LevelRow
{
    QString query;
    QString levelKey;
    QString colourKey;
    QString store;
};

QList<LevelRow> levelRows()
{
    QList<LevelRow> rows {
            {QStringLiteral("QUERY ACTUAL LEVEL"), QLatin1String(ParamKey::CurrentLevel),
             QLatin1String(ParamKey::CurColourValue), QString()},
            {QStringLiteral("QUERY POWER ON LEVEL"), QLatin1String(ParamKey::PoweronLevel),
             QLatin1String(ParamKey::PoweronColourValue),
             QStringLiteral("SET POWER ON LEVEL (DTR0)")},
            {QStringLiteral("QUERY SYSTEM FAILURE LEVEL"),
             QLatin1String(ParamKey::SystemFailureLevel),
             QLatin1String(ParamKey::SystemFailureColourValue),
             QStringLiteral("SET SYSTEM FAILURE LEVEL (DTR0)")},
    };
    for (int scene = 0; scene < ParamKey::SceneCount; ++scene) {
        rows.append({QStringLiteral("QUERY SCENE %1 LEVEL").arg(scene),
                     ParamKey::sceneLevelKey(scene), ParamKey::sceneColorValueKey(scene),
                     QStringLiteral("SET SCENE %1").arg(scene)});
    }
    return rows;
}

// Memory bank 0 from location 3 and bank 1 from location 3 (IEC 62386-102).
constexpr int IdentityFirstLocation = 3;
constexpr int Bank0Reads = 21; // locations 3 to 23
constexpr int Bank1Reads = 14; // locations 3 to 16
constexpr int GtinLocation = 3;
constexpr int GtinWidth = 6;
constexpr int FirmwareMajorLocation = 9;
constexpr int FirmwareMinorLocation = 10;
constexpr int IdentifyNumLocation = 11;
constexpr int IdentifyNumWidth = 8;
constexpr int HardwareMajorLocation = 19;
constexpr int HardwareMinorLocation = 20;
constexpr int DaliVersionLocation = 22;
// Bank 0's location 0 holds the bank's last location: older units have a shorter bank 0,
// whose locations beyond it never answer.
constexpr int LastLocationLocation = 0;
constexpr int LastPossibleLocation = 0xFE;
// Asks of an identity byte whose answer was lost or garbled.
constexpr int IdentityAsks = 3;
constexpr int OemBank = 1;
constexpr int OemGtinLocation = 3;
constexpr int OemIdentifyNumLocation = 9;

constexpr int FadeTimeShift = 4;
constexpr int NibbleMask = 0x0F;
constexpr int ByteMask = 0xFF;
constexpr int GroupsPerByte = 8;
constexpr int BitsPerByte = 8;
constexpr int BitsPerNumber = 64;

QString versionText(int major, int minor)
{
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

quint8 byteAt(const QByteArray &bank, int location)
{
    return quint8(bank.at(location - IdentityFirstLocation));
}

QString numberText(const QByteArray &bank, int location, int width)
{
    return QString::number(LoaderBus::bigEndian(bank, location - IdentityFirstLocation, width));
}

// A stretch of bank locations the identity read keeps.
struct BankField
{
    int first;
    int width;
};
// What the record keeps of bank 0: the GTIN, the firmware version, the identification number,
// the hardware version and the DALI version; and of bank 1 the OEM GTIN and number.
const BankField Bank0Fields[] = {{GtinLocation, GtinWidth},
                                 {FirmwareMajorLocation, 2},
                                 {IdentifyNumLocation, IdentifyNumWidth},
                                 {HardwareMajorLocation, 2},
                                 {DaliVersionLocation, 1}};
const BankField Bank1Fields[] = {{OemGtinLocation, GtinWidth},
                                 {OemIdentifyNumLocation, IdentifyNumWidth}};

// Asks again for each byte of the fields that the read of the bank from IdentityFirstLocation
// left unanswered, its location set again each time: a lost or garbled answer must not make up
// another unit's identity, nor a 0 byte of this one's. A location beyond the last one of a
// shorter bank (its location 0 tells) stays silent by right. False when a byte within the
// bank still has no answer.
template<std::size_t N>
bool askIdentityAgain(Port &port, DALI_Instruction::AddressingWay way, int address, int bank,
                      const BankField (&fields)[N], LoaderBus::BankBlock *block)
{
    int last = -1; // asked only when a byte is missing
    for (const BankField &field : fields) {
        for (int location = field.first; location < field.first + field.width; ++location) {
            const int index = location - IdentityFirstLocation;
            if (block->answered.value(index))
                continue;
            if (last < 0) {
                last = LoaderBus::readLocation(port, way, address, bank, LastLocationLocation,
                                               IdentityAsks);
                if (last == LoaderBus::NoAnswer)
                    last = LastPossibleLocation;
            }
            if (location > last)
                continue;
            const int value = LoaderBus::readLocation(port, way, address, bank, location,
                                                      IdentityAsks - 1);
            if (value == LoaderBus::NoAnswer)
                return false;
            block->bytes[index] = char(value);
            block->answered[index] = true;
        }
    }
    return true;
}

QVariant answerValue(int answer)
{
    return answer == LoaderBus::NoAnswer ? QVariant() : QVariant(uint(answer));
}

// The stored colour type features; a missing or unusable value counts as none.
int storedColourFeatures(const DeviceData &data)
{
    int features = 0;
    ParamValue::toInt(data.value(QLatin1String(ParamKey::ColourTypeFeatures)), &features);
    return features;
}

// The OEM number a stored value holds within width bytes. Text must be a decimal number:
// an emptied or non-digit edit, or a GTIN beyond its six bytes, holds no number and must
// never reach the unit as 0.
bool oemNumber(const QVariant &value, int width, quint64 *number)
{
    if (!LoaderBus::isPresent(value))
        return false;
    bool ok = true;
    if (value.userType() == QMetaType::QString)
        *number = value.toString().toULongLong(&ok);
    else
        *number = LoaderBus::toBits(value);
    const int bits = width * BitsPerByte;
    return ok && (bits >= BitsPerNumber || (*number >> bits) == 0);
}

// The four colour-temperature limits, each stored right after its read; false (the failed
// one stored as FailedLimit) when one gets no answer.
bool readColourLimits(Device208DataLoader &colour, DALI_Instruction::AddressingWay way, int address,
                      DeviceData &data)
{
    const struct
    {
        const char *key;
        int selector;
    } limits[] = {
            {ParamKey::ColourTcPhyCoolest, Device208DataLoader::SelectorTcPhysicalCoolest},
            {ParamKey::ColourTcPhyWarmest, Device208DataLoader::SelectorTcPhysicalWarmest},
            {ParamKey::ColourTcCoolest, Device208DataLoader::SelectorTcCoolest},
            {ParamKey::ColourTcWarmest, Device208DataLoader::SelectorTcWarmest},
    };
    for (const auto &limit : limits) {
        const int value = colour.queryColourValue(way, address, limit.selector);
        data.setValue(QLatin1String(limit.key),
                      value < 0 ? Device208DataLoader::FailedLimit : uint(value));
        if (value < 0)
            return false;
    }
    return true;
}

} // namespace

bool Device102DataLoader::readIdentity(Port &port, DALI_Instruction::AddressingWay way, int address,
                                       const QSharedPointer<DeviceData> &data,
                                       const QList<int> &types)
{
    if (types.contains(ColourDeviceType)) {
        int features = LoaderBus::NoAnswer;
        {
            const Port::TransactionLock lock = port.lockTransactions();
            LoaderBus::enableDeviceType(port, ColourDeviceType);
            features = LoaderBus::query(port, QLatin1String(QueryColourTypeFeaturesName), way,
                                        address);
        }
        if (features == LoaderBus::NoAnswer)
            return false;
        data->setValue(QLatin1String(ParamKey::ColourTypeFeatures), uint(features));
        const QSharedPointer<Device208DataLoader> colour
                = subLoader<Device208DataLoader>(ColourDeviceType).toStrongRef();
        if ((features & Device208DataLoader::FeatureColourTemperature) && colour
            && !readColourLimits(*colour, way, address, *data))
            return false;
    }

    const Setting identityReads[] = {
            {ParamKey::Group0To7, QueryGroups0To7Name},
            {ParamKey::Group8To15, QueryGroups8To15Name},
            {ParamKey::LampFailure, QueryLampFailureName},
            {ParamKey::SourceType, QueryLightSourceTypeName},
    };
    for (const Setting &read : identityReads) {
        data->setValue(
                QLatin1String(read.key),
                answerValue(LoaderBus::query(port, QLatin1String(read.query), way, address)));
    }

    LoaderBus::BankBlock bank0 = LoaderBus::readBankOrZero(port, way, address, 0,
                                                           IdentityFirstLocation, Bank0Reads);
    if (!askIdentityAgain(port, way, address, 0, Bank0Fields, &bank0))
        return false;
    const quint8 daliVersion = byteAt(bank0.bytes, DaliVersionLocation);
    data->setParams({
            {QLatin1String(ParamKey::FirmwareVer),
             versionText(byteAt(bank0.bytes, FirmwareMajorLocation),
                         byteAt(bank0.bytes, FirmwareMinorLocation))},
            {QLatin1String(ParamKey::HardwareVer),
             versionText(byteAt(bank0.bytes, HardwareMajorLocation),
                         byteAt(bank0.bytes, HardwareMinorLocation))},
            {QLatin1String(ParamKey::DaliVer),
             versionText((daliVersion >> 2) & NibbleMask, daliVersion & 0x03)},
            {QLatin1String(ParamKey::Gtin), numberText(bank0.bytes, GtinLocation, GtinWidth)},
            {QLatin1String(ParamKey::IdentifyNum),
             numberText(bank0.bytes, IdentifyNumLocation, IdentifyNumWidth)},
    });

    // Bank 1 is optional: a unit without it answers none of the reads, and then has no OEM
    // identity to show or to write back. Only a block the unit showed it lacks says so;
    // otherwise its bytes are asked again as bank 0's are.
    LoaderBus::BankBlock bank1 = LoaderBus::readBankOrZero(port, way, address, OemBank,
                                                           IdentityFirstLocation, Bank1Reads);
    const bool hasBank1 = !bank1.absent;
    if (hasBank1 && !askIdentityAgain(port, way, address, OemBank, Bank1Fields, &bank1))
        return false;
    data->setParams({
            {QLatin1String(ParamKey::OemGtin),
             hasBank1 ? QVariant(numberText(bank1.bytes, OemGtinLocation, GtinWidth))
                      : QVariant()},
            {QLatin1String(ParamKey::OemIdentifyNum),
             hasBank1 ? QVariant(numberText(bank1.bytes, OemIdentifyNumLocation, IdentifyNumWidth))
                      : QVariant()},
    });
    return true;
}

bool Device102DataLoader::readBasicParameters(Port &port, DALI_Instruction::AddressingWay way,
                                              int address, const QSharedPointer<DeviceData> &data,
                                              const QList<int> &types)
{
    if (!readSettings(port, way, address, *data, true))
        return false;
    const bool colourGear = types.contains(ColourDeviceType);
    const int features = colourGear ? storedColourFeatures(*data) : 0;
    const QSharedPointer<Device208DataLoader> colour
            = colourGear ? subLoader<Device208DataLoader>(ColourDeviceType).toStrongRef() : nullptr;
    if ((features & Device208DataLoader::FeatureColourTemperature) && colour
        && !readColourLimits(*colour, way, address, *data))
        return false;
    return readLevels(port, way, address, *data, colour.data(), features);
}

bool Device102DataLoader::readAllParameters(Port &port, DALI_Instruction::AddressingWay way,
                                            int address, const QSharedPointer<DeviceData> &data,
                                            const QList<int> &types)
{
    const bool colourGear = types.contains(ColourDeviceType);
    if (colourGear)
        LoaderBus::enableDeviceType(port, ColourDeviceType);
    if (!readSettings(port, way, address, *data, false))
        return false;
    const bool lampFailureAnswered
            = LoaderBus::query(port, QLatin1String(QueryLampFailureName), way, address)
            != LoaderBus::NoAnswer;
    data->setValue(QLatin1String(ParamKey::LampFailure), lampFailureAnswered ? 1 : 0);

    const int features = colourGear ? storedColourFeatures(*data) : 0;
    const QSharedPointer<Device208DataLoader> colour
            = colourGear ? subLoader<Device208DataLoader>(ColourDeviceType).toStrongRef() : nullptr;
    return readLevels(port, way, address, *data, colour.data(), features);
}

bool Device102DataLoader::readSettings(Port &port, DALI_Instruction::AddressingWay way, int address,
                                       DeviceData &data, bool withPhysicalMinimum)
{
    for (const Setting &read : SettingReads) {
        if (!withPhysicalMinimum && qstrcmp(read.key, ParamKey::MinPhyLevel) == 0)
            continue;
        const int answer = LoaderBus::query(port, QLatin1String(read.query), way, address);
        data.setValue(QLatin1String(read.key), answerValue(answer));
        // Units before IEC 62386-102 edition 2 know no extended fade time.
        if (answer == LoaderBus::NoAnswer && qstrcmp(read.query, QueryExtendedFadeTimeName) != 0)
            return false;
    }
    return true;
}

bool Device102DataLoader::readLevels(Port &port, DALI_Instruction::AddressingWay way, int address,
                                     DeviceData &data, Device208DataLoader *colour, int features)
{
    for (const LevelRow &row : levelRows()) {
        // A colour-control unit reports the colour of the level it was asked for last.
        const Port::TransactionLock lock = port.lockTransactions();
        const int level = LoaderBus::query(port, row.query, way, address);
        if (level == LoaderBus::NoAnswer)
            return false;
        data.setValue(row.levelKey, uint(level));
        if (!colour)
            continue;
        const QList<QVariant> colourList = colour->readColour(way, address, features);
        if (colourList.isEmpty())
            return false;
        data.setValue(row.colourKey, QVariant(colourList));
    }
    return true;
}

bool Device102DataLoader::writeParameters(Port &port, DALI_Instruction::AddressingWay way,
                                          int address, const QSharedPointer<DeviceData> &data,
                                          const QList<int> &types, OperationLevel level)
{
    // Only values the unit gave (or the user set) go out: a key that is missing, or holds
    // the invalid value of an unanswered query, is left as the unit has it. A group's or
    // folder's set sends only what the user set on its pages.
    const QVariantHash stored = data->params();
    const auto present = [&stored](const char *key) {
        return LoaderBus::isPresent(stored.value(QLatin1String(key)));
    };
    // Every value here goes out as one byte: one no byte holds (a hand-edited file) is left
    // as the unit has it rather than cut to fit.
    const auto fitsByte = [&stored](const QString &key) {
        quint64 byte = 0;
        return LoaderBus::fitsBytes(stored.value(key), 1, &byte);
    };
    const auto sent = [&](const QString &key) {
        return LoaderBus::isPresent(stored.value(key)) && fitsByte(key)
                && Virtual102Data::sendsValue(*data, key);
    };
    const auto bits = [&stored](const QString &key) {
        return int(LoaderBus::toBits(stored.value(key)) & ByteMask);
    };
    const auto sendWithDtr0 = [&](const QString &name, int dtr0) {
        LoaderBus::command(port, name, way, address, true, Frame::LoadDtr0, dtr0);
    };

    const QString fadeKey = QLatin1String(ParamKey::FadeTimeRate);
    if (present(ParamKey::FadeTimeRate) && fitsByte(fadeKey)) {
        // One byte holds both, but each goes out only when set for this target: a group's
        // fade time alone must leave every member its own fade rate.
        const int fade = bits(fadeKey);
        const auto partSent = [&](const char *part) {
            return Virtual102Data::sendsPart(*data, fadeKey, QLatin1String(part));
        };
        if (partSent(Virtual102Data::FadeTimePart)) {
            sendWithDtr0(QStringLiteral("SET FADE TIME (DTR0)"),
                         (fade >> FadeTimeShift) & NibbleMask);
        }
        if (partSent(Virtual102Data::FadeRatePart))
            sendWithDtr0(QStringLiteral("SET FADE RATE (DTR0)"), fade & NibbleMask);
        if (sent(QLatin1String(ParamKey::ExtendFadeTime))) {
            sendWithDtr0(QStringLiteral("SET EXTENDED FADE TIME (DTR0)"),
                         bits(QLatin1String(ParamKey::ExtendFadeTime)));
        }
    }

    const struct
    {
        const char *key;
        int firstGroup;
    } groupBytes[] = {{ParamKey::Group0To7, 0}, {ParamKey::Group8To15, GroupsPerByte}};
    for (const auto &groups : groupBytes) {
        if (!sent(QLatin1String(groups.key)))
            continue;
        const int members = bits(QLatin1String(groups.key));
        for (int i = 0; i < GroupsPerByte; ++i) {
            const QString pattern = (members & (1 << i)) ? QStringLiteral("ADD TO GROUP %1")
                                                         : QStringLiteral("REMOVE FROM GROUP %1");
            LoaderBus::command(port, pattern.arg(groups.firstGroup + i), way, address, true);
        }
    }

    // The unit keeps each limit on its side of the other one's present value, so moving
    // both past each other (100-254 to 50-80) needs the maximum again after the minimum.
    const bool maxPresent = sent(QLatin1String(ParamKey::MaxLevel));
    const bool minPresent = sent(QLatin1String(ParamKey::MinLevel));
    const QString setMax = QStringLiteral("SET MAX LEVEL (DTR0)");
    if (maxPresent)
        sendWithDtr0(setMax, bits(QLatin1String(ParamKey::MaxLevel)));
    if (minPresent)
        sendWithDtr0(QStringLiteral("SET MIN LEVEL (DTR0)"),
                     bits(QLatin1String(ParamKey::MinLevel)));
    if (maxPresent && minPresent)
        sendWithDtr0(setMax, bits(QLatin1String(ParamKey::MaxLevel)));

    const QSharedPointer<Device208DataLoader> colour = types.contains(ColourDeviceType)
            ? subLoader<Device208DataLoader>(ColourDeviceType).toStrongRef()
            : nullptr;
    // A unit ignores a colour of a type it does not report it can show, and keeps its own:
    // such a colour is not sent, and the job names it among what it left undone. Only a
    // unit's own report tells; a group's members may differ.
    int features = 0;
    const bool featuresReported = colour && way == DALI_Instruction::ShortAddress
            && ParamValue::toInt(stored.value(QLatin1String(ParamKey::ColourTypeFeatures)),
                                 &features);
    for (const LevelRow &row : levelRows()) {
        if (row.store.isEmpty() || !LoaderBus::isPresent(stored.value(row.levelKey))
            || !fitsByte(row.levelKey))
            continue;
        // A colour goes only with its level, and the level command stores the temporary
        // colour set just before it; without one set, the unit keeps its own colour. So a
        // colour set on a group's page takes the level shown beside it along.
        bool colourSent = colour && Virtual102Data::sendsValue(*data, row.colourKey);
        const QVariant colourValue = stored.value(row.colourKey);
        if (colourSent && featuresReported && colourValue.userType() == QMetaType::QVariantList
            && !ColourValue::unitCanShow(colourValue, features)) {
            qWarning() << "colour of" << row.colourKey << "not shown by unit" << address;
            colourSent = false;
            LoaderBus::noteColourNotSent(row.colourKey);
        }
        if (!colourSent && !Virtual102Data::sendsValue(*data, row.levelKey))
            continue;
        const Port::TransactionLock lock = port.lockTransactions();
        if (colourSent) {
            colour->writeColour(
                    way, address,
                    stored.value(row.colourKey, QVariantList {Device208DataLoader::ColourMask}));
        }
        sendWithDtr0(row.store, bits(row.levelKey));
    }

    // The OEM identity goes out only as the user typed it for this unit: a number read from
    // a unit, brought by a project or shown for an unknown one would make another unit's
    // identity, or a guess, this unit's. It names one unit, so a write to a group or to
    // all units never carries it; nor does the set of a group or folder, whatever address
    // it is written to: a number typed there goes out only by its own OEM buttons, once
    // per press.
    if (level != AllParameters || way != DALI_Instruction::ShortAddress
        || data->deviceClass() == DeviceData::ClassVirtual102)
        return true;
    QVariantHash typedIdentity;
    for (const char *key : {ParamKey::OemGtin, ParamKey::OemIdentifyNum}) {
        const QString name = QLatin1String(key);
        if (present(key) && data->isTyped(name))
            typedIdentity.insert(name, stored.value(name));
    }
    if (typedIdentity.isEmpty())
        return true;
    bool taken = false;
    try {
        taken = writeOemIdentity(port, way, address, typedIdentity);
    } catch (Port::DevState) {
        for (auto it = typedIdentity.cbegin(); it != typedIdentity.cend(); ++it)
            LoaderBus::noteNotTaken(it.key());
        throw;
    }
    // What the unit did not take stays typed, so that a later write sends it.
    if (!taken) {
        for (auto it = typedIdentity.cbegin(); it != typedIdentity.cend(); ++it)
            LoaderBus::noteNotTaken(it.key());
        return false;
    }
    for (auto it = typedIdentity.cbegin(); it != typedIdentity.cend(); ++it)
        data->clearTyped(it.key(), it.value());
    return true;
}

bool Device102DataLoader::writeOemIdentity(Port &port, DALI_Instruction::AddressingWay way,
                                           int address, const QVariantHash &stored)
{
    const QString write = QLatin1String(LoaderBus::WriteMemoryLocation);
    const auto confirmed = [way](Port::DevState result) {
        return LoaderBus::writeConfirmed(result, way);
    };
    // Each byte must be confirmed; gives the first result that is not, else Ack.
    const auto writeNumber = [&](quint64 value, int width, bool presetLocation, int location) {
        const QByteArray bytes = LoaderBus::bigEndianBytes(value, width);
        for (int i = 0; i < bytes.size(); ++i) {
            const int presets = presetLocation && i == 0 ? Frame::LoadDtr0 | Frame::LoadDtr1 : 0;
            const Port::DevState result = BusTransfer::send102(
                    port, write, DALI_Instruction::SpecialCommand, 0, quint8(bytes.at(i)),
                    Frame::ExpectAnswer | presets, location, OemBank);
            if (!confirmed(result))
                return result;
        }
        return Port::Ack;
    };

    quint64 gtin = 0;
    quint64 identifyNum = 0;
    const bool withGtin
            = oemNumber(stored.value(QLatin1String(ParamKey::OemGtin)), GtinWidth, &gtin);
    const bool withIdentifyNum = oemNumber(stored.value(QLatin1String(ParamKey::OemIdentifyNum)),
                                           IdentifyNumWidth, &identifyNum);
    if (!withGtin && !withIdentifyNum)
        return true;

    return LoaderBus::runWriteJob(port, way, address, [&]() {
        Port::DevState result = Port::Ack;
        try {
            // Unlocking leaves DTR0 on the first OEM location. A unit that gives no answer has
            // no bank 1, or its answers are lost: either way it took nothing.
            const Port::DevState unlocked
                    = LoaderBus::writeLockByte(port, OemBank, LoaderBus::BankUnlocked);
            if (!confirmed(unlocked)) {
                qWarning() << "save device data ecode:" << unlocked;
                LoaderBus::relockAfterFailure(port, OemBank);
                return false;
            }
            if (withGtin)
                result = writeNumber(gtin, GtinWidth, false, OemGtinLocation);
            if (confirmed(result) && withIdentifyNum) {
                result = writeNumber(identifyNum, IdentifyNumWidth, !withGtin,
                                     OemIdentifyNumLocation);
            }
        } catch (Port::DevState) {
            LoaderBus::relockAfterFailure(port, OemBank);
            throw;
        }
        if (!confirmed(result)) {
            qWarning() << "save device data ecode:" << result;
            LoaderBus::relockAfterFailure(port, OemBank);
            return false;
        }
        LoaderBus::writeLockByte(port, OemBank, LoaderBus::BankLocked);
        return true;
    });
}
