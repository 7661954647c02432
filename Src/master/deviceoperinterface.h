#ifndef DEVICEOPERINTERFACE_H
#define DEVICEOPERINTERFACE_H

// The bus operations through which the master, the search, the factory reset and the tree's
// grouping act on a device without knowing which IEC 62386 part it follows; one
// implementation per device class. Every operation is synchronous in the caller's thread.

#include "bustransfer.h"
#include "loaderbus.h"

#include <QList>
#include <QSet>
#include <QSharedPointer>

#include <cstdint>

class Master;

class DeviceOperInterface
{
public:
    // The one-integer bus address the operations take.
    static constexpr int LastShortAddress = 63;
    static constexpr int GroupAddressBase = 64; // 64 + group number
    static constexpr int LastGroupAddress = 79;
    static constexpr int UnaddressedUnits = 254; // every unit without a short address
    static constexpr int AllUnits = 255;         // broadcast
    // As newAddress of setShortAddress: delete the short address.
    static constexpr int NoShortAddress = 255;

    // Results of the memory-bank operations.
    enum BankResult {
        BankOk = 0,
        BankBadArguments = -1, // out of range, or no port: nothing was sent
        BankMissing = -2,
        BankOutOfRange = -3,
        // The transport failed, or a write was not confirmed or cannot be made at all.
        BankTransferFailed = -4,
        // A read stopped by the user (Master::stop) before its last location: nothing was
        // appended.
        BankStopped = -5,
        // The unit's answers could not be confirmed as coming from the bank and locations
        // asked (every location then reads as one that gave no answer), or a location that
        // had to answer did not.
        BankNotRead = -6,
    };

    // Bank locations: the lock byte and the last location a read or write may reach.
    static constexpr int BankLockLocation = 2;
    static constexpr int LastBankLocation = 254;
    static constexpr int LastBank = 255;
    static constexpr int BankUnlockValue = 0x55;
    static constexpr int BankLockValue = 0xFF;

    // After RESET a unit may ignore frames for this long (IEC 62386-102 and -103).
    static constexpr int ResetSettleMs = 300;

    // Search steps (searchStep's op).
    enum SearchStep {
        SearchAddressHigh = 1,
        SearchAddressMiddle = 2,
        SearchAddressLow = 3,
        CompareStep = 4,
        BeforeSearchHook = 5,
        PrepareSearchHook = 6,
        AfterSearchHook = 7,
        ProgramShortAddress = 8,
    };

    explicit DeviceOperInterface(Master *master);
    virtual ~DeviceOperInterface();

    virtual bool initialise(int address) = 0;
    virtual bool terminate() = 0;
    virtual bool randomise() = 0;
    virtual bool withdraw() = 0;
    virtual bool queryPresent(int address) = 0;
    // Whether a unit may hold the short address: anything answered the presence query, or
    // the question did not get through the bus, so nothing can be told.
    virtual bool addressMayBeTaken(int address) = 0;
    virtual bool searchDevice();
    virtual bool reset(int address, int what) = 0;
    virtual bool dapc(int address) = 0;
    virtual bool setShortAddress(int newAddress, int target) = 0;
    virtual bool addToGroup(int address, int group) = 0;
    virtual bool removeFromGroup(int address, int group) = 0;
    // Appends one value per location to out (0xFFFF where a location gave no answer), each
    // the byte the unit holds there: the unit is asked where its DTR0 and DTR1 stand, and the
    // block read again where they show a frame went astray; a block that cannot be confirmed
    // gives BankNotRead. A stop request of the calling thread ends the read early with
    // BankStopped.
    virtual int readMemoryBank(int address, int bank, int offset, int count, QList<uint16_t> *out)
            = 0;
    // As readMemoryBank, but every location must answer: one that gave none is asked again,
    // its location set again, and one still without an answer gives BankNotRead, as does a
    // bank where nothing answers.
    virtual int readMemoryBankInFull(int address, int bank, int offset, int count,
                                     QList<uint16_t> *out)
            = 0;
    virtual int writeMemoryBank(int way, int address, int bank, int offset, QList<uint16_t> &data)
            = 0;
    // One step of the random-address search: 0 done (COMPARE: 1 yes, 0 no), -1 failed;
    // ProgramShortAddress may also give UnitLeftUnaddressed. Transport failures are thrown,
    // so that the search can report the bus error.
    virtual int searchStep(int op, int value, int reserved);
    // ProgramShortAddress: nobody confirmed the address, even when asked again. The unit
    // selected (or the units, when several drew one random address) lost it again and was
    // withdrawn: it takes no further part, and the others can still be addressed.
    static constexpr int UnitLeftUnaddressed = 1;

    // Finds the unit with the lowest random address among those taking part and gives it
    // shortAddress: 0 when done, UnitLeftUnaddressed when the unit found did not confirm
    // the address, another non-zero value otherwise.
    int assignShortAddress(int shortAddress, int reserved);
    // As above; randomAddress, when given, receives the random address the unit was found
    // at. A unit found at one of addressedAt was given its short address earlier and did not
    // take the WITHDRAW after it: it is withdrawn again, keeps the address it has and the
    // result is UnitWithdrawnAgain.
    int assignShortAddress(int shortAddress, int reserved, const QSet<quint32> &addressedAt,
                           quint32 *randomAddress);
    static constexpr int UnitWithdrawnAgain = 2;

    // Bits of reset's what.
    enum ResetWhat {
        ResetUnit = 0x01,
        ResetMemoryBanks = 0x02,
        RemoveFromGroups = 0x04,
        RemoveFromScenes = 0x08,
        DeleteShortAddress = 0x10,
    };

protected:
    // The port, or null when the master has none.
    QSharedPointer<Port> port() const;

    // Memory-bank arguments the bus can carry: banks 0 to 255, locations up to 254. A
    // count below 2 reads one location.
    static bool bankRangeValid(int bank, int offset, int count);

    // The addressing way of the operations that take a short address, the unaddressed units
    // or all.
    static int unitWay(int address);
    // The addressing way of reset: short addresses, groups, the unaddressed units, or all;
    // busAddress gets the address the frame carries (the group number for a group).
    static int resetWay(int address, int *busAddress);

    // Runs operation(Port &) on the port: false when there is no port or a transfer failed,
    // otherwise what the operation returns.
    template<typename Operation> bool onPort(Operation operation)
    {
        const QSharedPointer<Port> p = port();
        if (!p)
            return false;
        try {
            return operation(*p);
        } catch (Port::DevState) {
            return false;
        }
    }

    // Sends one command: true when it went out.
    bool sendSimple(BusTransfer::Sender send, const QString &name, int way, int address, int param,
                    int flags);
    // Asks the unit (or units) at address the named query: true when anything answered.
    bool queryAnswered(BusTransfer::Sender send, const QString &name, int address);
    // As queryAnswered, but a failed transfer (or no port) also gives true.
    bool queryAnsweredOrFailed(BusTransfer::Sender send, const QString &name, int address);
    // Sends RESET and waits until the units take frames again.
    static void resetUnits(BusTransfer::Sender send, Port &port, int way, int busAddress);
    // Sends RESET MEMORY BANK for every bank.
    static void resetMemoryBanks(BusTransfer::Sender send, Port &port, int way, int busAddress);
    // The parts of reset's what left to the device class once RESET and RESET MEMORY BANK are
    // sent (RESET already empties the groups and scenes).
    static int resetRest(int what);
    // Reads count locations (at least one) of a bank in the frames given: readMemoryBank, or
    // with everyLocation readMemoryBankInFull.
    int readBankLocations(const LoaderBus::BankFrames &frames, int address, int bank, int offset,
                          int count, QList<uint16_t> *out, bool everyLocation);

    Master *master;
};

#endif // DEVICEOPERINTERFACE_H
