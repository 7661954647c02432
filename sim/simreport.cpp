// The simulated interface's report helper: checksum, sealing and comparison of 64-byte
// reports. Kept apart from the program's port so that each can catch the other's mistakes.

#include "simreport.h"

#include <algorithm>
#include <cstring>

namespace sim {

SimReport::SimReport(const QByteArray &bytes)
{
    m_bytes.fill(0);
    std::memcpy(m_bytes.data(), bytes.constData(),
                size_t(std::min<int>(bytes.size(), usbproto::ReportLength)));
}

void SimReport::seal(int covered)
{
    const quint16 crc = crc16(m_bytes.data() + usbproto::PayloadStart, covered);
    m_bytes[1] = quint8(crc & 0xFF);
    m_bytes[2] = quint8(crc >> 8);
}

bool SimReport::checksumOk(int covered) const
{
    if (covered < 0 || usbproto::PayloadStart + covered > usbproto::ReportLength)
        return false;
    return crc16(m_bytes.data() + usbproto::PayloadStart, covered) == storedChecksum();
}

bool SimReport::payloadIs(const quint8 *payload, int length) const
{
    return std::memcmp(m_bytes.data() + usbproto::PayloadStart, payload, size_t(length)) == 0;
}

QByteArray SimReport::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), usbproto::ReportLength);
}

quint16 SimReport::crc16(const quint8 *data, int length)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= quint16(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x2841) : quint16(crc << 1);
    }
    return crc;
}

} // namespace sim
