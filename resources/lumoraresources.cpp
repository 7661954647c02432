#include "lumoraresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
void initLumoraResources()
{
    Q_INIT_RESOURCE(resources);
}
