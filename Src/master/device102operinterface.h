/*
 * Declares the control-gear counterpart of the operation interface. Every public method overrides
 * a DeviceOperInterface virtual, so callers reach it through the base type. The two private
 * helpers take a command-name pattern or a Port supplied by the caller.
 */
#ifndef DEVICE102OPERINTERFACE_H
#define DEVICE102OPERINTERFACE_H

// The bus operations for IEC 62386-102 control gear (device class 1), in 16-bit frames:
// initialisation and the random-address search steps, presence, reset, addressing,
// groups and memory banks.

#include "deviceoperinterface.h"

#include "dali/frame.h"
#include "port/port.h"

class Device102OperInterface : public DeviceOperInterface
{
public:
    explicit Device102OperInterface(Master *master);
    ~Device102OperInterface() override;

    bool initialise(int address) override;
    bool terminate() override;
    bool randomise() override;
    bool withdraw() override;
    bool queryPresent(int address) override;
    bool addressMayBeTaken(int address) override;
    bool reset(int address, int what) override;
    bool dapc(int address) override;
    bool setShortAddress(int newAddress, int target) override;
    bool addToGroup(int address, int group) override;
    bool removeFromGroup(int address, int group) override;
    int readMemoryBank(int address, int bank, int offset, int count, QList<uint16_t> *out) override;
    int readMemoryBankInFull(int address, int bank, int offset, int count,
                             QList<uint16_t> *out) override;
    int writeMemoryBank(int way, int address, int bank, int offset, QList<uint16_t> &data) override;
    int searchStep(int op, int value, int reserved) override;

private:
    bool groupCommand(const QString &pattern, int address, int group);
    // The port comes in as an argument, so this can run inside a port transaction the caller
    // already holds.
    bool setShortAddressOn(Port &port, int newAddress, int target);
};

#endif // DEVICE102OPERINTERFACE_H
