#include "nodeitem.h"

#include <utility>

namespace {

const char RootName[] = "root node";
// From a device under a group (group, groups folder, control-gear folder, bus node, root)
// this reaches the root, so every search within the tree's fixed shape ends.
const int MaxAncestorDepth = 5;

} // namespace

NodeItem::NodeItem()
    : m_name(QString::fromLatin1(RootName))
    , m_type(RootNode)
    , m_tag(NoTag)
    , m_parentNode(nullptr)
{ }

NodeItem::NodeItem(NodeItem *parent, const QString &name, int type,
                   const QSharedPointer<QObject> &object, int tag)
    : m_name(name)
    , m_type(type)
    , m_tag(tag)
    , m_parentNode(parent)
    , m_object(object)
{ }

NodeItem::~NodeItem()
{
    removeAllChildren();
}

NodeItem *NodeItem::ancestorOfType(int type) const
{
    if (type == ParentType)
        return m_parentNode;
    const NodeItem *node = this;
    for (int level = 0; node && level <= MaxAncestorDepth; ++level) {
        if (node->m_type == type)
            return const_cast<NodeItem *>(node);
        node = node->m_parentNode;
    }
    return nullptr;
}

NodeItem *NodeItem::child(int index) const
{
    if (index < 0 || index >= m_childNodes.size())
        return nullptr;
    return m_childNodes.at(index);
}

int NodeItem::row() const
{
    if (!m_parentNode)
        return -1;
    return m_parentNode->m_childNodes.indexOf(const_cast<NodeItem *>(this));
}

NodeItem *NodeItem::appendChild(const QString &name, int type,
                                const QSharedPointer<QObject> &object, int tag)
{
    auto *node = new NodeItem(this, name, type, object, tag);
    m_childNodes.append(node);
    return node;
}

bool NodeItem::removeChild(int index)
{
    if (index < 0 || index >= m_childNodes.size())
        return false;
    delete m_childNodes.takeAt(index);
    return true;
}

void NodeItem::removeAllChildren()
{
    // Taken out of the list first, so a subtree being deleted never sees a stale sibling.
    const QList<NodeItem *> doomed = std::exchange(m_childNodes, {});
    qDeleteAll(doomed);
}
