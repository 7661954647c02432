#ifndef DEVICE103OPERINTERFACE_H
#define DEVICE103OPERINTERFACE_H

// The bus operations for IEC 62386-103 control devices (device class 2), in 24-bit frames,
// and the quiescent mode that keeps control devices off the bus while the master works.

#include "deviceoperinterface.h"

#include "port/port.h"

class Device103OperInterface : public DeviceOperInterface
{
public:
    explicit Device103OperInterface(Master *master);
    ~Device103OperInterface() override;

    // Broadcast to every control device, whatever the address; true when sent.
    bool startQuiescentMode(int address);
    bool stopQuiescentMode(int address);

    bool initialise(int address) override;
    bool terminate() override;
    bool randomise() override;
    bool withdraw() override;
    bool queryPresent(int address) override;
    bool addressMayBeTaken(int address) override;
    // Finds the lowest random address of the devices taking part; true when one answered.
    bool searchDevice() override;
    bool reset(int address, int what) override;
    bool dapc(int address) override;
    bool setShortAddress(int newAddress, int target) override;
    // Adds the device to one of the device groups 0 to 15.
    bool addToGroup(int address, int group) override;
    // Here the second argument is a 32-bit mask of device groups 0 to 31.
    bool removeFromGroup(int address, int mask) override;
    int readMemoryBank(int address, int bank, int offset, int count, QList<uint16_t> *out) override;
    int readMemoryBankInFull(int address, int bank, int offset, int count,
                             QList<uint16_t> *out) override;
    // Not supported for control devices: nothing is sent and nothing is written.
    int writeMemoryBank(int way, int address, int bank, int offset, QList<uint16_t> &data) override;

private:
    bool setShortAddressOn(Port &port, int newAddress, int target);
    void removeFromGroupsOn(Port &port, int way, int address, quint32 mask);
};

#endif // DEVICE103OPERINTERFACE_H
