#ifndef SIM_SIMREPORT_H
#define SIM_SIMREPORT_H

// The 64-byte report of the USB-to-DALI interface as the simulated interface sees it: its
// own protocol constants, checksum, parser and builder, independent of the program's port.
//
// Every report: byte 0 the kind, bytes 1 and 2 the checksum (low byte first), byte 3 onward
// the payload. The checksum is CRC-16, polynomial 0x2841, initial 0xFFFF, most significant
// bit first, over a kind-dependent number of payload bytes starting at byte 3.

#include <QByteArray>

#include <array>

namespace sim {

namespace usbproto {

constexpr int ReportLength = 64;
constexpr int PayloadStart = 3;

// Kinds, host to interface.
constexpr quint8 Request = 0xA0;
constexpr quint8 ModeCommand = 0xA3;
constexpr quint8 VersionRequest = 0xAA;
constexpr quint8 HostAck = 0x55;
// Kinds, interface to host.
constexpr quint8 Reply = 0xA1;
constexpr quint8 BusEvent = 0xA2;
constexpr quint8 Ack = 0x55;
constexpr quint8 VersionText = 0xBB;

// Checksum coverage per kind (bytes from byte 3).
constexpr int RequestCovered = 9;
constexpr int ReplyCovered = 9;
constexpr int ModeCommandCovered = 8;
constexpr int VersionRequestCovered = 8;
constexpr int AckCovered = 3;
constexpr int FirstHostAckCovered = 5;
constexpr int FinalHostAckCovered = 3;
constexpr int VersionHeaderCovered = 3;

// Request and reply fields.
constexpr int SeqByte = 3;
constexpr int BitsByte = 4;  // bit count of a request, status of a reply or bus event
constexpr int FlagsByte = 5; // request flags, or the answer flag of a reply
constexpr int DataByte = 6;  // three bytes, least significant first
constexpr int Dtr0Byte = 9;
constexpr int Dtr1Byte = 10;
constexpr int Dtr2Byte = 11;

// Request flags.
constexpr quint8 FlagAnswer = 0x01;
constexpr quint8 FlagTwice = 0x04;
constexpr quint8 FlagDtr0 = 0x10;
constexpr quint8 FlagDtr1 = 0x20;
constexpr quint8 FlagDtr2 = 0x40;

// Reply statuses.
constexpr quint8 StatusBackwardFrame = 0x08; // answer window: an 8-bit backward frame
constexpr quint8 StatusFrame16 = 0x10;
constexpr quint8 StatusFrame24 = 0x18;
constexpr quint8 StatusNoAnswer = 0xE4; // answer window closed without a backward frame
constexpr quint8 StatusFramingError = 0xE1;
constexpr quint8 StatusBusError = 0xE2;
// Bus-event statuses.
constexpr quint8 EventBusError = 0xE2;
constexpr quint8 EventBusRecovered = 0xE3;

// Mode command payload: 00 01 05 <mode>.
constexpr int ModeByte = 6;
constexpr quint8 ModeCommandHeader[] = {0x00, 0x01, 0x05};
// Version request payload.
constexpr quint8 VersionRequestPayload[] = {0x00, 0x01, 0x03, 0x01, 0x02};
// The host's two acknowledgements of the version exchange.
constexpr quint8 FirstHostAckPayload[] = {0x02, 0x01};
constexpr quint8 FinalHostAckPayload[] = {0x00, 0x01, 0x02};
// Our acknowledgement: byte 3 carries a value (the first sequence number after a mode).
constexpr int AckValueByte = 3;
// Version text: byte 3 the length, text from byte 6.
constexpr int VersionLengthByte = 3;
constexpr int VersionTextByte = 6;

// The DTR loads the interface puts on the bus, by frame size.
constexpr quint32 Dtr0Frame16 = 0xA300;
constexpr quint32 Dtr1Frame16 = 0xC300;
constexpr quint32 Dtr2Frame16 = 0xC500;
constexpr quint32 Dtr0Frame24 = 0xC13000;
constexpr quint32 Dtr1Frame24 = 0xC13100;
constexpr quint32 Dtr2Frame24 = 0xC13200;

} // namespace usbproto

// One report, always 64 bytes; bytes not set are 0.
class SimReport
{
public:
    SimReport() { m_bytes.fill(0); }
    // Takes up to 64 bytes; missing bytes are 0.
    explicit SimReport(const QByteArray &bytes);

    quint8 &operator[](int i) { return m_bytes[size_t(i)]; }
    quint8 operator[](int i) const { return m_bytes[size_t(i)]; }
    quint8 kind() const { return m_bytes[0]; }
    quint16 storedChecksum() const { return quint16(m_bytes[1] | (m_bytes[2] << 8)); }

    // Computes the checksum over `covered` payload bytes and stores it in bytes 1 and 2.
    void seal(int covered);
    bool checksumOk(int covered) const;
    bool payloadIs(const quint8 *payload, int length) const;

    QByteArray toByteArray() const;

    static quint16 crc16(const quint8 *data, int length);

private:
    std::array<quint8, usbproto::ReportLength> m_bytes;
};

} // namespace sim

#endif // SIM_SIMREPORT_H
