#include "devicepage.h"

#include "data/devicedata.h"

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
