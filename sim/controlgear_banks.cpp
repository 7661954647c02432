// Memory banks of a simulated control gear: READ MEMORY LOCATION, WRITE MEMORY LOCATION
// with the write enable and the lock byte, RESET MEMORY BANK (IEC 62386-102), and the
// factory contents of bank 0, bank 1 (with the IEC 62386-251 luminaire data) and the
// banks of IEC 62386-250 (201), -252 (202 to 204) and -253 (205 to 207).

#include "controlgear.h"

#include "controlgearcodes.h"

namespace sim {

using namespace GearCode;

namespace {

constexpr quint8 BankVersion = 0x01;
constexpr quint8 Version20 = 0x08; // edition 2.0 in a version byte
constexpr quint8 NotImplemented = 0xFF;

// IEC 62386-102 bank 0.
constexpr int Bank0Last = 0x1A;
constexpr int Bank0Gtin = 0x03; // 6 bytes
constexpr int Bank0FirmwareMajor = 0x09;
constexpr int Bank0FirmwareMinor = 0x0A;
constexpr int Bank0Serial = 0x0B; // 8 bytes
constexpr int Bank0HardwareMajor = 0x13;
constexpr int Bank0HardwareMinor = 0x14;
constexpr int Bank0Version101 = 0x15;
constexpr int Bank0Version102 = 0x16;
constexpr int Bank0Version103 = 0x17;
constexpr int Bank0ControlDeviceUnits = 0x18;
constexpr int Bank0ControlGearUnits = 0x19;
constexpr int Bank0UnitIndex = 0x1A;

// IEC 62386-102 bank 1 and the IEC 62386-251 luminaire block after it.
constexpr int Bank1LastOem = 0x10;
constexpr int Bank1OemFirst = 0x03;      // OEM GTIN 0x03..0x08, identification 0x09..0x10
constexpr int Bank1ContentFormat = 0x11; // 2 bytes
constexpr int Bank1LastLuminaire = 0x77;
constexpr int LumYear = 0x13;
constexpr int LumWeek = 0x14;
constexpr int LumInputPower = 0x15;    // 2 bytes, W
constexpr int LumMinLevelPower = 0x17; // 2 bytes
constexpr int LumMinVoltage = 0x19;    // 2 bytes, V
constexpr int LumMaxVoltage = 0x1B;    // 2 bytes
constexpr int LumLightOutput = 0x1D;   // 3 bytes, lm
constexpr int LumCri = 0x20;
constexpr int LumCct = 0x21; // 2 bytes, K
constexpr int LumDistribution = 0x23;
constexpr int LumColour = 0x24;         // 24 characters
constexpr int LumIdentification = 0x3C; // 60 characters
constexpr quint16 LuminaireContentFormat = 0x0003;

// IEC 62386-250 bank 201.
constexpr int Bank201Last = 0x06;
constexpr int PsuGuaranteedCurrent = 0x04;
constexpr int PsuMaximumCurrent = 0x05;
constexpr int PsuStatus = 0x06;

// IEC 62386-252 banks 202 to 204.
constexpr int EnergyBankLast = 0x0F;
constexpr int EnergyScale = 0x04;
constexpr int EnergyValue = 0x05; // 6 bytes
constexpr int PowerScale = 0x0B;
constexpr int PowerValue = 0x0C; // 4 bytes

// IEC 62386-253 banks 205 to 207.
constexpr int Bank205Last = 0x1C;
constexpr int Bank206Last = 0x20;
constexpr int Bank207Last = 0x07;

MemoryBank makeBank(int lastLocation, bool lockable)
{
    MemoryBank bank;
    bank.data = QByteArray(lastLocation + 1, char(NotImplemented));
    bank.writable = QBitArray(lastLocation + 1);
    bank.data[Bank::LastAccessibleLocation] = char(lastLocation);
    bank.data[Bank::IndicatorByte] = 0;
    if (lockable)
        bank.data[Bank::LockByte] = char(Bank::Locked);
    return bank;
}

void putNumber(MemoryBank &bank, int location, int width, quint64 value)
{
    for (int i = 0; i < width; ++i)
        bank.data[location + i] = char(quint8(value >> (8 * (width - 1 - i))));
}

void putText(MemoryBank &bank, int location, int width, const QByteArray &text)
{
    for (int i = 0; i < width; ++i)
        bank.data[location + i] = i < text.size() ? text.at(i) : '\0';
}

void makeWritable(MemoryBank &bank, int first, int last)
{
    for (int i = first; i <= last; ++i)
        bank.writable.setBit(i);
}

void finish(MemoryBank &bank)
{
    bank.resetData = bank.data;
}

} // namespace

BusAnswer ControlGear::readMemoryLocation()
{
    const auto it = m_banks.constFind(m_dtr[1]);
    if (it == m_banks.constEnd())
        return BusAnswer::none();
    const int location = m_dtr[0];
    // Location 1 of bank 0 is reserved: it is not implemented and never answers.
    const bool implemented
            = location <= it->lastLocation() && !(it.key() == 0 && location == Bank::Bank0Reserved);
    const BusAnswer answer = implemented ? BusAnswer::answer(it->at(location)) : BusAnswer::none();
    // The location pointer moves on whether or not the location answered.
    if (m_dtr[0] < 0xFF)
        ++m_dtr[0];
    return answer;
}

BusAnswer ControlGear::writeMemoryLocation(quint8 value, bool reply)
{
    if (!m_writeEnabled)
        return BusAnswer::none();
    const int number = m_dtr[1];
    const auto it = m_banks.find(number);
    if (it == m_banks.end())
        return BusAnswer::none();

    const int location = m_dtr[0];
    bool written = false;
    if (number != 0 && location <= it->lastLocation()) {
        const bool unlocked = it->at(Bank::LockByte) == Bank::Unlocked;
        if (location == Bank::LockByte || (unlocked && it->writable.testBit(location))) {
            it->data[location] = char(value);
            written = true;
        }
    }
    if (m_dtr[0] < 0xFF)
        ++m_dtr[0];
    return written && reply ? BusAnswer::answer(value) : BusAnswer::none();
}

void ControlGear::resetMemoryBank(quint8 which)
{
    // DTR0 0 resets every bank, another value that bank; a locked bank keeps its data.
    for (auto it = m_banks.begin(); it != m_banks.end(); ++it) {
        if (it.key() == 0 || (which != 0 && it.key() != which))
            continue;
        if (it->at(Bank::LockByte) != Bank::Unlocked)
            continue;
        for (int i = 0; i <= it->lastLocation(); ++i) {
            if (i != Bank::LockByte && it->writable.testBit(i) && i < it->resetData.size())
                it->data[i] = it->resetData.at(i);
        }
    }
}

void ControlGear::updateLastBankNumber()
{
    auto bank0 = m_banks.find(0);
    if (bank0 != m_banks.end() && !m_banks.isEmpty())
        bank0->data[Bank::LastBankNumber] = char(m_banks.lastKey());
}

bool ControlGear::hasBank(int number) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_banks.contains(number);
}

MemoryBank ControlGear::bank(int number) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_banks.value(number);
}

void ControlGear::setBank(int number, const MemoryBank &bank)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    MemoryBank copy = bank;
    copy.writable.resize(copy.data.size());
    if (copy.resetData.isEmpty())
        copy.resetData = copy.data;
    m_banks.insert(number, copy);
    updateLastBankNumber();
}

void ControlGear::removeBank(int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_banks.remove(number);
    updateLastBankNumber();
}

MemoryBank ControlGear::defaultBank0(quint8 lastBank, quint64 gtin, quint64 serial,
                                     bool controlDevice)
{
    MemoryBank bank = makeBank(Bank0Last, false);
    bank.data[Bank::LastBankNumber] = char(lastBank);
    putNumber(bank, Bank0Gtin, 6, gtin);
    bank.data[Bank0FirmwareMajor] = 1;
    bank.data[Bank0FirmwareMinor] = 12;
    putNumber(bank, Bank0Serial, 8, serial);
    bank.data[Bank0HardwareMajor] = 2;
    bank.data[Bank0HardwareMinor] = 0;
    bank.data[Bank0Version101] = char(Version20);
    // The unit is one logical unit: a control gear or a control device, not both.
    bank.data[Bank0Version102] = char(controlDevice ? NotImplemented : Version20);
    bank.data[Bank0Version103] = char(controlDevice ? Version20 : NotImplemented);
    bank.data[Bank0ControlDeviceUnits] = controlDevice ? 1 : 0;
    bank.data[Bank0ControlGearUnits] = controlDevice ? 0 : 1;
    bank.data[Bank0UnitIndex] = 0;
    finish(bank);
    return bank;
}

MemoryBank ControlGear::defaultBank1(bool withLuminaireData)
{
    // OEM GTIN and identification number start out MASK (not programmed).
    MemoryBank bank = makeBank(withLuminaireData ? Bank1LastLuminaire : Bank1LastOem, true);
    makeWritable(bank, Bank1OemFirst, bank.lastLocation());
    if (withLuminaireData) {
        putNumber(bank, Bank1ContentFormat, 2, LuminaireContentFormat);
        bank.writable.clearBit(Bank1ContentFormat);
        bank.writable.clearBit(Bank1ContentFormat + 1);
        bank.data[LumYear] = 24;
        bank.data[LumWeek] = 17;
        putNumber(bank, LumInputPower, 2, 36);
        putNumber(bank, LumMinLevelPower, 2, 2);
        putNumber(bank, LumMinVoltage, 2, 220);
        putNumber(bank, LumMaxVoltage, 2, 240);
        putNumber(bank, LumLightOutput, 3, 3600);
        bank.data[LumCri] = 90;
        putNumber(bank, LumCct, 2, 4000);
        bank.data[LumDistribution] = 1;
        putText(bank, LumColour, 24, QByteArrayLiteral("white"));
        putText(bank, LumIdentification, 60, QByteArrayLiteral("Panel 600x600 LED"));
    }
    finish(bank);
    // RESET MEMORY BANK returns the OEM and luminaire fields to MASK.
    for (int i = Bank1OemFirst; i <= bank.lastLocation(); ++i) {
        if (bank.writable.testBit(i))
            bank.resetData[i] = char(NotImplemented);
    }
    return bank;
}

MemoryBank ControlGear::defaultBank201()
{
    MemoryBank bank = makeBank(Bank201Last, true);
    bank.data[3] = char(BankVersion);
    bank.data[PsuGuaranteedCurrent] = 125;
    bank.data[PsuMaximumCurrent] = char(250);
    bank.data[PsuStatus] = 1; // supply switched on
    makeWritable(bank, PsuStatus, PsuStatus);
    finish(bank);
    return bank;
}

MemoryBank ControlGear::defaultBank202To204(int number, bool measured)
{
    // Energy in Wh and power in W, each scaled by a signed power of ten; MASK (all
    // ones) where the unit does not measure.
    MemoryBank bank = makeBank(EnergyBankLast, true);
    bank.data[3] = char(BankVersion);
    if (measured) {
        const int index = number - 202;
        bank.data[EnergyScale] = 0; // Wh
        putNumber(bank, EnergyValue, 6, 12345 + quint64(index) * 1000);
        bank.data[PowerScale] = char(0xFF); // 0.1 W
        putNumber(bank, PowerValue, 4, 325 + quint32(index) * 10);
    } else {
        bank.data[EnergyScale] = 0;
        putNumber(bank, EnergyValue, 6, 0xFFFFFFFFFFFFull);
        bank.data[PowerScale] = 0;
        putNumber(bank, PowerValue, 4, 0xFFFFFFFFu);
    }
    finish(bank);
    return bank;
}

MemoryBank ControlGear::defaultBank205()
{
    MemoryBank bank = makeBank(Bank205Last, true);
    bank.data[3] = char(BankVersion);
    putNumber(bank, 0x04, 4, 3600u * 1500); // operating time, s
    putNumber(bank, 0x08, 3, 812);          // start counter
    putNumber(bank, 0x0B, 2, 2301);         // external supply voltage, 0.1 V
    bank.data[0x0D] = 50;                   // Hz
    bank.data[0x0E] = 95;                   // power factor, 0.01
    for (int i = 0x0F; i <= 0x1A; ++i)
        bank.data[i] = 0;      // failure conditions and their counters
    bank.data[0x1B] = 45 + 60; // temperature, degC + 60
    bank.data[0x1C] = 100;     // output current, percent
    finish(bank);
    return bank;
}

MemoryBank ControlGear::defaultBank206()
{
    MemoryBank bank = makeBank(Bank206Last, true);
    bank.data[3] = char(BankVersion);
    putNumber(bank, 0x04, 3, 120);          // start counter, resettable
    putNumber(bank, 0x07, 3, 812);          // start counter
    putNumber(bank, 0x0A, 4, 3600u * 200);  // on time, resettable, s
    putNumber(bank, 0x0E, 4, 3600u * 1450); // on time, s
    putNumber(bank, 0x12, 2, 0xFFFF);       // voltage: not measured (MASK)
    putNumber(bank, 0x14, 2, 0xFFFF);       // current: not measured (MASK)
    for (int i = 0x16; i <= 0x1F; ++i)
        bank.data[i] = 0;
    bank.data[0x20] = char(NotImplemented); // temperature: not measured
    makeWritable(bank, 0x04, 0x06);
    makeWritable(bank, 0x0A, 0x0D);
    finish(bank);
    for (int i = 0x04; i <= 0x06; ++i)
        bank.resetData[i] = 0;
    for (int i = 0x0A; i <= 0x0D; ++i)
        bank.resetData[i] = 0;
    return bank;
}

MemoryBank ControlGear::defaultBank207()
{
    MemoryBank bank = makeBank(Bank207Last, true);
    bank.data[3] = char(BankVersion);
    bank.data[0x04] = 50;          // rated median useful life, 1000 h
    bank.data[0x05] = 65 + 60;     // internal reference temperature, degC + 60
    putNumber(bank, 0x06, 2, 500); // rated median useful starts, 100
    makeWritable(bank, 0x04, 0x07);
    finish(bank);
    for (int i = 0x04; i <= 0x07; ++i)
        bank.resetData[i] = char(NotImplemented);
    return bank;
}

} // namespace sim
