#include "projectfileloader.h"

#include "devicedata.h"
#include "devicefileloader.h"
#include "devicestore.h"
#include "paramjson.h"
#include "paramrange.h"
#include "unitidentity.h"

#include <QDebug>
#include <QJsonObject>

#include <limits>

namespace {

const char ContentKey[] = "dali102";
const char DeviceClassKey[] = "deviceclass";
const char AddressKey[] = "address";
const char NameKey[] = "name";
const char DataKey[] = "data";

constexpr int LastShortAddress = 63;

// A whole number within the int range, or false: a file may hold anything here.
bool wholeNumber(const QJsonValue &value, int *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
        || int(number) != number)
        return false;
    *out = int(number);
    return true;
}

} // namespace

ProjectFileLoader::ProjectFileLoader()
    : FileLoader(ProjectFile)
{ }

ProjectFileLoader::~ProjectFileLoader() = default;

bool ProjectFileLoader::buildDevices(QJsonArray &array, const DeviceList &devices)
{
    for (const QSharedPointer<DeviceData> &device : devices) {
        if (!device)
            continue;
        QJsonObject entry;
        entry.insert(QLatin1String(DeviceClassKey), device->deviceClass());
        entry.insert(QLatin1String(AddressKey), device->address());
        entry.insert(QLatin1String(NameKey), device->name());
        entry.insert(QLatin1String(DataKey),
                     ParamJson::toJsonObject(device->params(), ParamJson::WriteUInt64));
        array.append(entry);
    }
    return true;
}

bool ProjectFileLoader::saveDevices(const DeviceList &devices)
{
    QJsonArray array;
    buildDevices(array, devices);
    QJsonObject top = doc.object();
    top.insert(QLatin1String(ContentKey), array);
    doc = QJsonDocument(top);
    return true;
}

bool ProjectFileLoader::loadDevices(const QSharedPointer<DeviceStore> &master,
                                    const DeviceList &sets)
{
    m_otherUnits.clear();
    m_unitsNotRead.clear();
    m_refused.clear();
    m_leftOutColours.clear();
    const QJsonArray array = doc.object().value(QLatin1String(ContentKey)).toArray();
    if (array.isEmpty())
        return true;
    return parseDevices(array, master, sets);
}

bool ProjectFileLoader::parseDevices(const QJsonArray &array,
                                     const QSharedPointer<DeviceStore> &master,
                                     const DeviceList &sets)
{
    m_otherUnits.clear();
    m_unitsNotRead.clear();
    m_leftOutColours.clear();
    for (const QJsonValue &element : array) {
        const QJsonObject entry = element.toObject();
        const QJsonObject data = entry.value(QLatin1String(DataKey)).toObject();
        if (data.isEmpty())
            continue;
        int deviceClass = 0;
        int address = 0;
        if (!wholeNumber(entry.value(QLatin1String(DeviceClassKey)), &deviceClass))
            continue;
        const bool hasAddress = wholeNumber(entry.value(QLatin1String(AddressKey)), &address);

        QSharedPointer<DeviceData> target;
        if (deviceClass == DeviceData::ClassVirtual102) {
            if (!hasAddress || address < 0 || address >= sets.size()) {
                qWarning().noquote() << QStringLiteral("unknown group number ")
                                + entry.value(QLatin1String(AddressKey)).toVariant().toString();
                continue;
            }
            target = sets.at(address);
        } else if (deviceClass == DeviceData::Class102) {
            // A negative address would make the table pick a free one, and keys above 63
            // belong to other classes: neither is this entry's device.
            if (!hasAddress || address < 0 || address > LastShortAddress || !master) {
                qWarning() << "project entry without a short address skipped";
                continue;
            }
            target = master->createDevice(DeviceData::Class102, address);
            if (!target)
                target = master->device(address);
        }
        if (!target)
            continue;

        QJsonObject accepted = data;
        const QStringList refused = ParamRange::refuse(&accepted);
        if (!refused.isEmpty()) {
            const QString label = deviceClass == DeviceData::Class102 ? QStringLiteral("A%1")
                                                                      : QStringLiteral("G%1");
            m_refused.append(label.arg(address) + QStringLiteral(": ")
                             + refused.join(QStringLiteral(", ")));
        }
        QVariantHash values = ParamJson::fromJsonObject(accepted);
        if (deviceClass == DeviceData::Class102) {
            // The file names the unit the address held when it was saved; the bus may
            // have another one there now. That unit stays as it was read, and gets the
            // address's settings.
            if (target->isFromBus()) {
                if (UnitIdentity::compare(target->params(), values) == UnitIdentity::OtherUnit
                    && !m_otherUnits.contains(address))
                    m_otherUnits.append(address);
                // Where the file has a value of the unit's own, the unit's value is stored
                // again: like every value a project brings, it replaces what was typed for
                // the unit and not yet written.
                const QVariantHash fromFile = values;
                const QVariantHash own = target->params();
                DeviceFileLoader::keepUnitsOwn(*target, &values);
                for (auto it = fromFile.cbegin(); it != fromFile.cend(); ++it) {
                    if (!values.contains(it.key()) && own.contains(it.key()))
                        values.insert(it.key(), own.value(it.key()));
                }
                // The unit read there may be of another colour mode than the entry's.
                const QStringList leftOut
                        = DeviceFileLoader::keepColoursTheUnitCannotShow(*target, &values);
                if (!leftOut.isEmpty())
                    m_leftOutColours.insert(address, leftOut);
            } else if (!m_unitsNotRead.contains(address)) {
                m_unitsNotRead.append(address);
            }
        }
        const QJsonValue name = entry.value(QLatin1String(NameKey));
        if (name.isString())
            target->setName(name.toString());
        target->setParams(values);
    }
    return true;
}
