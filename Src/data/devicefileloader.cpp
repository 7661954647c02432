#include "devicefileloader.h"

#include "devicedata.h"
#include "paramjson.h"
#include "paramkeys.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const char ContentKey[] = "data";
const char DeviceClassKey[] = "deviceclass";

} // namespace

DeviceFileLoader::DeviceFileLoader()
    : FileLoader(DeviceFile)
{ }

DeviceFileLoader::~DeviceFileLoader() = default;

bool DeviceFileLoader::saveFromDevice(const QSharedPointer<DeviceData> &device)
{
    if (!device)
        return false;
    QJsonObject content = ParamJson::toJsonObject(device->params(), ParamJson::WriteUInt64);
    content.insert(QLatin1String(DeviceClassKey), device->deviceClass());
    QJsonObject top = doc.object();
    top.insert(QLatin1String(ContentKey), content);
    doc = QJsonDocument(top);
    return true;
}

bool DeviceFileLoader::loadToDevice(const QSharedPointer<DeviceData> &device)
{
    if (!device)
        return false;
    const QJsonObject top = doc.object();
    const QJsonValue contentValue = top.value(QLatin1String(ContentKey));
    if (!contentValue.isObject())
        return false;
    const QJsonObject content = contentValue.toObject();
    if (content.value(QLatin1String(DeviceClassKey)).toInt() != device->deviceClass())
        return false;

    // The same device types, in any order. A stored list that cannot be read counts as
    // none, as a missing one does.
    const QList<int> ownTypes = device->intList(QLatin1String(ParamKey::DeviceTypes));
    const QJsonValue fileTypesValue = content.value(QLatin1String(ParamKey::DeviceTypes));
    if (!fileTypesValue.isUndefined() && !fileTypesValue.isArray())
        return false;
    const QJsonArray fileTypes = fileTypesValue.toArray();
    if (ownTypes.size() != fileTypes.size())
        return false;
    for (int type : ownTypes) {
        bool found = false;
        for (const QJsonValue &fileType : fileTypes) {
            if (fileType.isDouble() && fileType.toDouble() == type) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }

    device->setParams(ParamJson::fromJsonObject(content));
    return true;
}
