/*
 * Binds a page to a tree node and stores the user's edits into a parameter set. The set of a group
 * or folder (ClassVirtual102) keeps marks for typed values, so edits to it go through
 * setTypedValue or setTypedPart, and any other set takes setValue. connectTyping links two signals
 * of a spin box through a shared flag, so a finished edit is reported only when the user typed in
 * it.
 */
#include "devicepage.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

#include <memory>

#include "data/devicedata.h"
#include "master/master.h"
#include "views/nodeitem.h"

DevicePage::DevicePage(const QString &title, int level, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_level(level)
{ }

DevicePage::~DevicePage()
{
    m_master.clear();
    m_deviceData.clear();
}

bool DevicePage::setNode(NodeItem *node)
{
    if (!node)
        return false;
    // This is cleared before the node type is checked, so a bus or root node leaves the page with
    // no parameter set while the master binding stays.
    m_deviceData.clear();
    if (node->type() == NodeItem::BusNode || node->type() == NodeItem::RootNode)
        return false;
    // Every node below the root lies under a bus node; one that does not has no bus to
    // reach.
    if (NodeItem *bus = node->ancestorOfType(NodeItem::BusNode))
        m_master = bus->objectAs<Master>();
    else
        m_master.clear();
    m_deviceData = node->objectAs<DeviceData>();
    return true;
}

void DevicePage::storeEdit(DeviceData &data, const QString &key, const QVariant &value)
{
    if (data.deviceClass() != DeviceData::ClassVirtual102) {
        data.setValue(key, value);
        return;
    }
    // A value that is already typed is marked again even when it is equal. An untyped value is
    // marked only when the edit changes it.
    if (data.isTyped(key) || data.value(key) != value)
        data.setTypedValue(key, value);
}

void DevicePage::storeTypedAgain(DeviceData &data, const QString &key)
{
    if (data.deviceClass() == DeviceData::ClassVirtual102 && data.contains(key))
        data.setTypedValue(key, data.value(key));
}

QList<QMetaObject::Connection> DevicePage::connectTyping(QAbstractSpinBox *box,
                                                         const std::function<void()> &typedAgain)
{
    QLineEdit *edit = box ? box->findChild<QLineEdit *>() : nullptr;
    if (!edit)
        return {};
    // Both lambdas share this flag, and it lives as long as either connection holds it. textEdited
    // fires only when the user types, never on setValue.
    const auto typing = std::make_shared<bool>(false);
    return {connect(edit, &QLineEdit::textEdited, this, [typing]() { *typing = true; }),
            connect(box, &QAbstractSpinBox::editingFinished, this, [typing, typedAgain]() {
                if (!*typing)
                    return;
                *typing = false;
                typedAgain();
            })};
}

void DevicePage::storeEditPart(DeviceData &data, const QString &key, const char *part,
                               const QVariant &value)
{
    if (data.deviceClass() != DeviceData::ClassVirtual102)
        data.setValue(key, value);
    else
        data.setTypedPart(key, QString::fromLatin1(part), value);
}
