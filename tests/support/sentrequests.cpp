/*
 * Turns the request reports that a simulated interface received back into SentRequest values, and
 * gives them printable forms for QCOMPARE failure messages. sentRequests() filters the interface's
 * report list by kind and copies each field out. plainFrames() reduces a list to 32-bit numbers
 * that compare directly.
 */
#include "sentrequests.h"

#include "sim/simreport.h"

#include <QStringList>
#include <QTest>

QString SentRequest::toString() const
{
    // The data is padded to bits / 4 hex digits, so a 16-bit frame prints as four digits and a
    // 24-bit frame as six; e.g. bits 16 with data 0x105 prints 0x0105.
    return QStringLiteral("{%1 bits, flags 0x%2, 0x%3, dtr %4 %5 %6}")
            .arg(bits)
            .arg(flags, 2, 16, QLatin1Char('0'))
            .arg(data, bits / 4, 16, QLatin1Char('0'))
            .arg(dtr0, 2, 16, QLatin1Char('0'))
            .arg(dtr1, 2, 16, QLatin1Char('0'))
            .arg(dtr2, 2, 16, QLatin1Char('0'));
}

SentRequests sentRequests(const sim::SimUsbInterface &interface)
{
    namespace proto = sim::usbproto;
    SentRequests requests;
    for (const QByteArray &bytes : interface.receivedReports()) {
        const sim::SimReport report(bytes);
        // Reports of any other kind are skipped, so the list holds requests only, in the order
        // they were received.
        if (report.kind() != proto::Request)
            continue;
        SentRequest request;
        request.bits = report[proto::BitsByte];
        request.flags = report[proto::FlagsByte];
        // The three data bytes are read lowest first: bytes 0x05, 0x01, 0x00 give 0x000105.
        request.data = quint32(report[proto::DataByte])
                | (quint32(report[proto::DataByte + 1]) << 8)
                | (quint32(report[proto::DataByte + 2]) << 16);
        request.dtr0 = report[proto::Dtr0Byte];
        request.dtr1 = report[proto::Dtr1Byte];
        request.dtr2 = report[proto::Dtr2Byte];
        requests.append(request);
    }
    return requests;
}

char *toString(const SentRequest &request)
{
    return QTest::toString(request.toString());
}

char *toString(const SentRequests &requests)
{
    QStringList parts;
    for (const SentRequest &request : requests)
        parts.append(request.toString());
    return QTest::toString(QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']'));
}

QList<quint32> plainFrames(const SentRequests &requests)
{
    QList<quint32> frames;
    for (const SentRequest &request : requests) {
        // Only a 16-bit request with no flags counts as plain; e.g. data 0x0105 with flags 1
        // becomes 0xDEAD0105.
        if (request.bits != 16 || request.flags != 0)
            frames.append(0xDEAD0000 | request.data);
        else
            frames.append(request.data);
    }
    return frames;
}
