#ifndef VIRTUAL102DATA_H
#define VIRTUAL102DATA_H

// The parameter set of a tree node that stands for several devices (a group, the groups
// folder, the devices folder), pre-filled with a complete IEC 62386-102 default set.

#include "devicedata.h"

class Virtual102Data : public DeviceData
{
    Q_OBJECT

public:
    // Addresses of the folder sets; a group's set uses its group number 0 to 15.
    static constexpr int GroupsFolderAddress = -1;
    static constexpr int DevicesFolderAddress = 16;

    explicit Virtual102Data(int address, QObject *parent = nullptr);
    ~Virtual102Data() override;
};

#endif // VIRTUAL102DATA_H
