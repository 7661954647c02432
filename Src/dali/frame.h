#ifndef FRAME_H
#define FRAME_H

// One record exchanged with the bus adapter: a request carries a forward frame with its
// flags and DTR presets; a reply or bus event carries the adapter's status and answer.

#include <QMetaType>
#include <QTime>

#include <cstdint>

struct Frame
{
    // Report kinds (Frame::type).
    enum Kind : uint8_t { Request = 0xA0, Reply = 0xA1, BusEvent = 0xA2 };

    // Request flags (Frame::flags).
    enum Flag : uint8_t {
        ExpectAnswer = 0x01,
        SendTwice = 0x04,
        LoadDtr0 = 0x10,
        LoadDtr1 = 0x20,
        LoadDtr2 = 0x40,
    };

    uint8_t type = Request;
    uint16_t crc = 0; // checksum of a received report; 0 in a request
    uint8_t seq = 0;
    uint8_t bits = 0;  // 16 or 24 in a request; the adapter's status in a reply
    uint8_t flags = 0; // request flags; in a reply 1 means a backward frame was received
    uint32_t data = 0; // the forward frame, or the answer byte in a reply
    uint8_t dtr0 = 0;
    uint8_t dtr1 = 0;
    uint8_t dtr2 = 0;
    QTime time; // time of receipt; null in a request
};

Q_DECLARE_METATYPE(Frame)

#endif // FRAME_H
