#include "devicepage.h"

#include "data/devicedata.h"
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
    m_deviceData.clear();
    if (node->type() == NodeItem::BusNode || node->type() == NodeItem::RootNode)
        return false;
    m_deviceData = node->objectAs<DeviceData>();
    return true;
}
