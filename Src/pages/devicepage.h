#ifndef DEVICEPAGE_H
#define DEVICEPAGE_H

// The common base of the device parameter pages: a tab title, the operation level whose load
// or save covers the page, and weak bindings to the shown parameter set and its bus master.

#include <QList>
#include <QString>
#include <QVariant>
#include <QWeakPointer>
#include <QWidget>

#include <functional>

class QAbstractSpinBox;

class DeviceData;
class Master;
class NodeItem;

class DevicePage : public QWidget
{
    Q_OBJECT

public:
    ~DevicePage() override;

    // The tab caption, translated in the page's own context.
    QString title() const { return m_title; }
    // The operation level of this page's parameters (1002 for the basic page, else the
    // device type of its part).
    int level() const { return m_level; }

    QWeakPointer<DeviceData> deviceData() const { return m_deviceData; }
    QWeakPointer<Master> master() const { return m_master; }

    // Binds the page to a tree node: its parameter set and the master of its bus. False for
    // a null node (bindings kept) and for the bus and root nodes (no parameter set then).
    bool setNode(NodeItem *node);

    // Redisplays the page from the bound parameter set; false, changing nothing, without one.
    virtual bool updatePage() = 0;
    virtual bool pageFlag() = 0;

signals:
    // An edit of a value that the main window mirrors in its dimming controls.
    void valueChanged(const QString &key, const QVariant &value);

protected:
    DevicePage(const QString &title, int level, QWidget *parent = nullptr);

    // Stores a value the user set on the page. On the set of a group or folder the value is
    // marked as set, since only such values go to its units (Virtual102Data::sendsValue);
    // an edit that leaves the value as it was (a field entered and left) sets nothing there.
    static void storeEdit(DeviceData &data, const QString &key, const QVariant &value);
    // The same for an edit of one part of a value whose parts are set apart (a slider
    // moved): on a group's or folder's set that part is marked as set.
    static void storeEditPart(DeviceData &data, const QString &key, const char *part,
                              const QVariant &value);

    // On the set of a group or folder, marks the value stored under the key as set, as the
    // user typed it again: a value typed equal to the one shown (a project's, or the page's
    // own) is set all the same.
    static void storeTypedAgain(DeviceData &data, const QString &key);
    // Calls typedAgain when an edit of the box ends in which the user typed, whatever the
    // value; entering and leaving the box without typing calls nothing.
    QList<QMetaObject::Connection> connectTyping(QAbstractSpinBox *box,
                                                 const std::function<void()> &typedAgain);

    QWeakPointer<DeviceData> m_deviceData;
    QWeakPointer<Master> m_master;

private:
    QString m_title;
    int m_level;
};

#endif // DEVICEPAGE_H
