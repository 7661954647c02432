#ifndef SENTREQUESTS_H
#define SENTREQUESTS_H

// The requests a host wrote to the simulated USB-to-DALI interface, read back field by field
// from the reports as the interface received them: what the program asked to be put on the
// bus, with its flags and DTR presets.

#include "sim/simusbinterface.h"

#include <QList>
#include <QMetaType>
#include <QString>

struct SentRequest
{
    int bits = 0;
    int flags = 0;
    quint32 data = 0;
    int dtr0 = 0;
    int dtr1 = 0;
    int dtr2 = 0;

    bool operator==(const SentRequest &o) const
    {
        return bits == o.bits && flags == o.flags && data == o.data && dtr0 == o.dtr0
                && dtr1 == o.dtr1 && dtr2 == o.dtr2;
    }
    QString toString() const;
};

Q_DECLARE_METATYPE(SentRequest)

using SentRequests = QList<SentRequest>;

// Every request report the interface received since its reports were last cleared.
SentRequests sentRequests(const sim::SimUsbInterface &interface);

// The forward frames of the requests, each plain 16-bit frame sent once as it is; any other
// request is marked 0xDEAD in its upper half, so that it never equals a plain frame.
QList<quint32> plainFrames(const SentRequests &requests);

// For QCOMPARE: the requests in a form that shows what differs.
char *toString(const SentRequest &request);
char *toString(const SentRequests &requests);

#endif // SENTREQUESTS_H
