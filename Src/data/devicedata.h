#ifndef DEVICEDATA_H
#define DEVICEDATA_H

// Everything the program knows about one device: name, class, bus address and the
// parameter table under the keys of paramkeys.h. Safe to share between threads.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantHash>

class DeviceData : public QObject
{
    Q_OBJECT

public:
    enum ParamClass {
        Class102 = 1,          // IEC 62386-102 control gear on the bus
        Class103 = 2,          // IEC 62386-103 control device
        ClassVirtual102 = 257, // parameter set of a group or folder node
    };

    DeviceData(int deviceClass, int address, QObject *parent = nullptr);
    ~DeviceData() override;

    // Registers ParamClass and QSharedPointer<DeviceData> for queued signals. Call once at
    // start-up; repeating it is harmless.
    static void registerMetaTypes();

    QString name() const;
    void setName(const QString &name);
    int deviceClass() const;
    int address() const;
    void setAddress(int address);
    int pageIndex() const;
    void setPageIndex(int index);
    // The record's identity was read from the unit at its address (a search or a load found
    // it there), not given by a file: a file then leaves the unit its own identity and
    // readings.
    bool isFromBus() const;
    void setFromBus(bool fromBus);

    // The bus master's worker writes the table while the GUI reads it, so the table is only
    // ever handed out by copy; nobody keeps a reference into it across a bus transfer.
    QVariantHash params() const;
    // Inserts or replaces all given keys in one step, so readers never see half of a group
    // of related values.
    void setParams(const QVariantHash &values);

    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    bool setValue(const QString &key, const QVariant &value);

    // List values may come from a file, so their readers never trust the stored shape.
    // The stored list with every element as an int; ok is false (and the list empty) when
    // the key is absent, the value is not a list or an element is not a number.
    QList<int> intList(const QString &key, bool *ok = nullptr) const;
    // Element index of the stored int list, or defaultValue when the list is unusable or
    // too short.
    int intListAt(const QString &key, int index, int defaultValue = 0) const;

    // Values the unit changes on its own, such as its running counters, go to it only when
    // the user typed them for it: such a value is stored with setTypedValue(), which marks
    // it until the unit has confirmed it. Storing the key any other way (a read, a file)
    // replaces the typed value and drops the mark. The marks are kept apart from the
    // parameter table, so files never carry them.
    void setTypedValue(const QString &key, const QVariant &value);
    bool isTyped(const QString &key) const;
    // The unit confirmed `written` under the key: the mark goes, unless the user has typed
    // another value since.
    void clearTyped(const QString &key, const QVariant &written);
    // A value whose parts the user sets apart (the fade time and the fade rate share one
    // byte): stores the whole value and marks the key and that part as typed. The part's
    // mark goes with the key's.
    void setTypedPart(const QString &key, const QString &part, const QVariant &value);
    bool isTypedPart(const QString &key, const QString &part) const;

signals:
    void valueChanged(const QString &key, const QVariant &value);

private:
    // Drops the key's typed mark and those of its parts; the write lock is held.
    void dropMarks(const QString &key);

    mutable QReadWriteLock m_lock;
    QString m_name;
    const int m_deviceClass;
    int m_address;
    QVariantHash m_params;
    QSet<QString> m_typed;
    int m_pageIndex = 0;
    bool m_fromBus = false;
};

Q_DECLARE_METATYPE(DeviceData::ParamClass)

#endif // DEVICEDATA_H
