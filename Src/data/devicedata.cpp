/*
 * Holds one device's name, address, page index, bus flag and parameter hash behind one read-write
 * lock: getters take the read lock and setters the write lock. Typed marks live in a separate set.
 * setTypedValue() and setTypedPart() add them, while setValue(), setParams() and a confirming
 * clearTyped() drop a key's mark through dropMarks().
 */
#include "devicedata.h"

#include "paramvalue.h"

#include <QReadLocker>
#include <QWriteLocker>

namespace {

// The default name comes from the address: address 5 gives "A5".
const char NamePattern[] = "A%1";
const char ParamClassTypeName[] = "DeviceData::ParamClass";
const char SharedDeviceTypeName[] = "QSharedPointer<DeviceData>";

// The typed mark of a part of a key's value.
QString partMark(const QString &key, const QString &part)
{
    // A part's mark is the key, a slash and the part, so dropMarks() can find all of a key's parts
    // by that prefix.
    return key + QLatin1Char('/') + part;
}

} // namespace

DeviceData::DeviceData(int deviceClass, int address, QObject *parent)
    : QObject(parent)
    , m_name(QString::fromLatin1(NamePattern).arg(address))
    , m_deviceClass(deviceClass)
    , m_address(address)
{ }

DeviceData::~DeviceData() = default;

void DeviceData::registerMetaTypes()
{
    qRegisterMetaType<DeviceData::ParamClass>(ParamClassTypeName);
    qRegisterMetaType<QSharedPointer<DeviceData>>(SharedDeviceTypeName);
}

QString DeviceData::name() const
{
    QReadLocker locker(&m_lock);
    return m_name;
}

void DeviceData::setName(const QString &name)
{
    QWriteLocker locker(&m_lock);
    m_name = name;
}

int DeviceData::deviceClass() const
{
    // No lock is taken, because the class is const and set at construction.
    return m_deviceClass;
}

int DeviceData::address() const
{
    QReadLocker locker(&m_lock);
    return m_address;
}

void DeviceData::setAddress(int address)
{
    QWriteLocker locker(&m_lock);
    m_address = address;
}

int DeviceData::pageIndex() const
{
    QReadLocker locker(&m_lock);
    return m_pageIndex;
}

void DeviceData::setPageIndex(int index)
{
    QWriteLocker locker(&m_lock);
    m_pageIndex = index;
}

bool DeviceData::isFromBus() const
{
    QReadLocker locker(&m_lock);
    return m_fromBus;
}

void DeviceData::setFromBus(bool fromBus)
{
    QWriteLocker locker(&m_lock);
    m_fromBus = fromBus;
}

QVariantHash DeviceData::params() const
{
    QReadLocker locker(&m_lock);
    return m_params;
}

void DeviceData::setParams(const QVariantHash &values)
{
    QWriteLocker locker(&m_lock);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        m_params.insert(it.key(), it.value());
        // Each key written here loses its typed mark, as any store other than a typed one must.
        dropMarks(it.key());
    }
}

bool DeviceData::contains(const QString &key) const
{
    QReadLocker locker(&m_lock);
    return m_params.contains(key);
}

QVariant DeviceData::value(const QString &key, const QVariant &defaultValue) const
{
    QReadLocker locker(&m_lock);
    return m_params.value(key, defaultValue);
}

bool DeviceData::setValue(const QString &key, const QVariant &value)
{
    QWriteLocker locker(&m_lock);
    m_params.insert(key, value);
    dropMarks(key);
    // Always reports success.
    return true;
}

void DeviceData::setTypedValue(const QString &key, const QVariant &value)
{
    QWriteLocker locker(&m_lock);
    m_params.insert(key, value);
    m_typed.insert(key);
}

bool DeviceData::isTyped(const QString &key) const
{
    QReadLocker locker(&m_lock);
    return m_typed.contains(key);
}

void DeviceData::clearTyped(const QString &key, const QVariant &written)
{
    QWriteLocker locker(&m_lock);
    // Confirmation matches only if the stored value is still the one written; a value typed since
    // differs, and its mark stays.
    if (m_params.value(key) == written)
        dropMarks(key);
}

void DeviceData::setTypedPart(const QString &key, const QString &part, const QVariant &value)
{
    QWriteLocker locker(&m_lock);
    m_params.insert(key, value);
    m_typed.insert(key);
    m_typed.insert(partMark(key, part));
}

bool DeviceData::isTypedPart(const QString &key, const QString &part) const
{
    QReadLocker locker(&m_lock);
    return m_typed.contains(partMark(key, part));
}

void DeviceData::dropMarks(const QString &key)
{
    // Part marks only exist beside their key's mark, since setTypedPart() adds both, so without a
    // key mark there is nothing to erase.
    if (!m_typed.remove(key))
        return;
    // The prefix is "key/"; erase() returns the next iterator, so the loop goes on while removing.
    const QString parts = partMark(key, QString());
    for (auto it = m_typed.begin(); it != m_typed.end();) {
        if (it->startsWith(parts))
            it = m_typed.erase(it);
        else
            ++it;
    }
}

QList<int> DeviceData::intList(const QString &key, bool *ok) const
{
    if (ok)
        *ok = false;
    // value() copies the value under the read lock; the shape checks below run without it.
    const QVariant stored = value(key);
    if (stored.userType() != QMetaType::QVariantList)
        return {};
    const QVariantList elements = stored.toList();
    QList<int> result;
    result.reserve(elements.size());
    for (const QVariant &element : elements) {
        int v = 0;
        // A single non-numeric element rejects the whole list and leaves ok false.
        if (!ParamValue::toInt(element, &v))
            return {};
        result.append(v);
    }
    if (ok)
        *ok = true;
    return result;
}

int DeviceData::intListAt(const QString &key, int index, int defaultValue) const
{
    bool ok = false;
    const QList<int> list = intList(key, &ok);
    // A list [3, 7] gives 7 for index 1 and defaultValue for index 2 or -1.
    if (!ok || index < 0 || index >= list.size())
        return defaultValue;
    return list.at(index);
}
