#include "deviceoperinterface.h"

#include "master.h"

#include <QtGlobal>

DeviceOperInterface::DeviceOperInterface(Master *master)
    : master(master)
{ }

DeviceOperInterface::~DeviceOperInterface() = default;

bool DeviceOperInterface::searchDevice()
{
    return false;
}

int DeviceOperInterface::searchStep(int, int, int)
{
    return -1;
}

QSharedPointer<Port> DeviceOperInterface::port() const
{
    return master ? master->port().toStrongRef() : QSharedPointer<Port>();
}

bool DeviceOperInterface::bankRangeValid(int bank, int offset, int count)
{
    if (bank < 0 || bank > LastBank || offset < 0 || count < 0)
        return false;
    const int locations = qMax(count, 1);
    return offset + locations - 1 <= LastBankLocation;
}
