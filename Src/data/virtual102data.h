#ifndef VIRTUAL102DATA_H
#define VIRTUAL102DATA_H

// The parameter set of a tree node that stands for several devices (a group, the groups
// folder, the devices folder), pre-filled with a complete IEC 62386-102 default set for its
// pages to show. Only what the user sets on those pages is ever sent to the devices.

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

    // Whether a save sends the value stored under the key. A device's set holds that unit's
    // own settings and sends them all. The set of a group or folder stands for units that
    // each keep settings of their own: it sends only what the user set on its pages in this
    // run (stored with setTypedValue()), never the defaults it starts with or values read
    // from a project file, which show on the pages but say nothing about the units.
    static bool sendsValue(const DeviceData &data, const QString &key);
    // The same for one part of a value whose parts the user sets apart (stored with
    // setTypedPart()): the fade time and the fade rate of "fadeTime&Rate" share a byte,
    // but a group's page sets each alone, and the other must stay each unit's own.
    static bool sendsPart(const DeviceData &data, const QString &key, const QString &part);
    static constexpr char FadeTimePart[] = "fadeTime";
    static constexpr char FadeRatePart[] = "fadeRate";
};

#endif // VIRTUAL102DATA_H
