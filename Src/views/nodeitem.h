#ifndef NODEITEM_H
#define NODEITEM_H

// One node of the bus tree: the root, a bus, a folder, a group or a device. A node owns its
// children and shares its object (device data, a group's parameter set or the bus master).

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

class NodeItem : public QObject
{
    Q_OBJECT

public:
    enum NodeType {
        DeviceNode = 0,
        GroupNode = 1,
        ControlGearFolder = 2,
        ControlDeviceFolder = 3,
        BusNode = 4,
        RootNode = 5,
        DevicesFolder = 6,
        GroupsFolder = 7,
    };

    // Type argument of ancestorOfType() that asks for the parent.
    static constexpr int ParentType = -1;
    // The tag of every node that is not a group.
    static constexpr int NoTag = -1;
    // The state word of a node nobody has marked.
    static constexpr int DefaultState = 1;

    // The invisible root of a tree.
    NodeItem();
    // A node that is not yet listed by its parent; appendChild() lists it.
    NodeItem(NodeItem *parent, const QString &name, int type, const QSharedPointer<QObject> &object,
             int tag);
    ~NodeItem() override;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int type() const { return m_type; }
    int tag() const { return m_tag; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }

    NodeItem *parentNode() const { return m_parentNode; }
    // The node itself or its nearest ancestor of that type (at most five levels up), or
    // null; ParentType gives the parent.
    NodeItem *ancestorOfType(int type) const;
    NodeItem *child(int index) const;
    QList<NodeItem *> &children() { return m_childNodes; }
    int childCount() const { return m_childNodes.size(); }
    // Position in the parent's child list, -1 for a node without parent.
    int row() const;

    NodeItem *appendChild(const QString &name, int type, const QSharedPointer<QObject> &object,
                          int tag);
    // Deletes the child at index with its subtree; false when there is none.
    bool removeChild(int index);
    void removeAllChildren();

    QSharedPointer<QObject> object() const { return m_object; }
    void setObject(const QSharedPointer<QObject> &object) { m_object = object; }

    // The shared object when it is a T; null otherwise. Callers lock it before use.
    template<class T> QWeakPointer<T> objectAs() const
    {
        return qSharedPointerObjectCast<T>(m_object).toWeakRef();
    }

private:
    QString m_name;
    const int m_type;
    const int m_tag;
    NodeItem *const m_parentNode;
    QList<NodeItem *> m_childNodes;
    QSharedPointer<QObject> m_object;
    int m_state = DefaultState;
};

#endif // NODEITEM_H
