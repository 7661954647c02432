// The luminaire information loader on the simulated multi-part unit through the real port:
// the block of bank 1 decoded into its twelve keys, texts and big-endian numbers, the block
// written back in the bank's lock order, texts cut to their field between two characters,
// fields never read left alone, and a location the unit will not write.

#include "helper_loaderframes.h"

#include "master/device251dataloader.h"

#include "data/paramkeys.h"
#include "sim/buspresets.h"
#include "sim/controlgearcodes.h"

#include <QtTest>

using namespace loadertest;
using namespace sim::GearCode;

namespace {

// Short address of the one unit the preset puts on the bus.
constexpr quint8 Unit = 0;
constexpr int LuminaireBank = 1;
// First and last locations of the block the loader reads and writes: 119 − 19 + 1 gives the 101
// reads and writes counted below.
constexpr int FirstLocation = 19;
constexpr int LastLocation = 119;
// The colour text runs over locations 36 to 59; the identification text follows at 60 and fills
// the 60 locations to 119.
constexpr int ColourLocation = 36;
constexpr int ColourWidth = 24;
constexpr int IdentificationLocation = 60;
// Single-byte fields: the colour rendering index at 32 and the light distribution type at 35, the
// last byte of the numeric part that starts at 19.
constexpr int CriLocation = 32;
constexpr int LightTypeLocation = 35;

// Bytes first to first + count − 1 of a bank; QByteArray::mid returns fewer bytes if the bank ends
// sooner.
QByteArray block(const sim::MemoryBank &bank, int first, int count)
{
    return bank.data.mid(first, count);
}

} // namespace

// Same setup as the other loader tests: init restores the bank captured once in initTestCase,
// creates a new device record and empties the frame log.
class TestDevice251DataLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadDecodesTheBlock();
    void loadDecodesFields_data();
    void loadDecodesFields();
    void unansweredReadChangesNoKey();
    void saveWritesTheBlock();
    void textIsCutBetweenCharacters_data();
    void textIsCutBetweenCharacters();
    void onlyKnownFieldsAreWritten();
    void numberWiderThanItsFieldIsLeftAsTheUnitHasIt_data();
    void numberWiderThanItsFieldIsLeftAsTheUnitHasIt();
    void refusedWriteStopsTheSaveAndLocksTheBank();
    void otherSenderCannotEndTheWriteEnable();
    void otherLevelsSendNothing_data();
    void otherLevelsSendNothing();

private:
    // Both helpers address the unit by short address and default to this loader's own page.
    bool load(OperationLevel level = Part251Parameters)
    {
        return m_loader->loadFromDevice(DALI_Instruction::ShortAddress, Unit, m_device, level);
    }
    bool save(OperationLevel level = Part251Parameters)
    {
        return m_loader->saveToDevice(DALI_Instruction::ShortAddress, Unit, m_device, level);
    }
    // Works on the unit's current bank, not m_bank, so several calls in one test add up; init
    // undoes them.
    void setBankBytes(int location, const QByteArray &bytes)
    {
        sim::MemoryBank bank = m_gear->bank(LuminaireBank);
        bank.data.replace(location, bytes.size(), bytes);
        m_gear->setBank(LuminaireBank, bank);
    }

    std::unique_ptr<SimMasterFixture> m_fixture;
    std::unique_ptr<Device251DataLoader> m_loader;
    QSharedPointer<DeviceData> m_device;
    sim::ControlGear *m_gear = nullptr;
    sim::MemoryBank m_bank;
};

void TestDevice251DataLoader::initTestCase()
{
    m_fixture = std::make_unique<SimMasterFixture>(sim::BusPresets::oneMultiPartUnit());
    QVERIFY(m_fixture->connect());
    m_gear = m_fixture->bus().gearAtShortAddress(Unit);
    // Captured before any test writes, so it holds the preset's bytes, for example CRI 90 at
    // location 32.
    m_bank = m_gear->bank(LuminaireBank);
    m_loader = std::make_unique<Device251DataLoader>(m_fixture->master.data());
}

void TestDevice251DataLoader::init()
{
    m_gear->setBank(LuminaireBank, m_bank);
    m_device = QSharedPointer<DeviceData>::create(DeviceData::Class102, Unit);
    m_fixture->bus().clearLog();
}

void TestDevice251DataLoader::cleanupTestCase()
{
    // The loader was built on the fixture's master, so it is released first.
    m_loader.reset();
    m_device.reset();
    m_fixture.reset();
}

void TestDevice251DataLoader::loadDecodesTheBlock()
{
    // These are the preset bank's values, each number read big-endian; for example, 3600 comes
    // from the three bytes at 29.
    QVERIFY(load());
    const QVariantHash expected {
            {ParamKey::LampManufactureYY, 24},
            {ParamKey::LampManufactureWW, 17},
            {ParamKey::NomialInputPower, 36ull},
            {ParamKey::MinLevelPower, 2ull},
            {ParamKey::MinNomialAC, 220ull},
            {ParamKey::MaxNomialAC, 240ull},
            {ParamKey::NomialLightOut, 3600ull},
            {ParamKey::Cri, 90},
            {ParamKey::Cct, 4000ull},
            {ParamKey::LightDistributionType, 1},
            {ParamKey::LuminaireColor, QStringLiteral("white")},
            {ParamKey::LuminaireIdentificatiion, QStringLiteral("Panel 600x600 LED")},
    };
    COMPARE_KEYS(*m_device, expected);
    // The 16-bit values stay unsigned 64-bit numbers, as the device file expects.
    QCOMPARE(m_device->value(QLatin1String(ParamKey::Cct)).userType(), int(QMetaType::ULongLong));

    // One block: its location and bank set, the reads, and the unit asked where they left its
    // DTR0 and DTR1.
    const QList<quint16> sent = frames(m_fixture->bus());
    // Two DTR frames, 101 reads for locations 19 to 119, and the two DTR queries make 105 frames,
    // so the whole block is read in one pass.
    QCOMPARE(sent.size(), 2 + 101 + 2);
    QCOMPARE(sent.mid(0, 3),
             (QList<quint16> {dtr(0, FirstLocation), dtr(1, LuminaireBank),
                              command(Unit, ReadMemoryLocation)}));
    QCOMPARE(sent.count(command(Unit, ReadMemoryLocation)), 101);
    QCOMPARE(sent.mid(2 + 101),
             (QList<quint16> {command(Unit, QueryContentDtr0), command(Unit, QueryContentDtr1)}));
}

void TestDevice251DataLoader::loadDecodesFields_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    // 0x012c read big-endian is 1 × 256 + 44 = 300.
    QTest::newRow("two-byte number")
            << 21 << QByteArray::fromHex("012c") << ParamKey::NomialInputPower << QVariant(300ull);
    // Three bytes: 0x01 × 65536 + 0x86 × 256 + 0xa0 = 65536 + 34304 + 160 = 100000.
    QTest::newRow("three-byte number") << 29 << QByteArray::fromHex("0186a0")
                                       << ParamKey::NomialLightOut << QVariant(100000ull);
    // 0xFFFE is stored as that number, unchanged.
    QTest::newRow("MASK passes through")
            << 33 << QByteArray::fromHex("fffe") << ParamKey::Cct << QVariant(0xFFFEull);
    // The text ends at the first zero byte; the padding after it is dropped.
    QTest::newRow("eight letters, then zeros")
            << ColourLocation << QByteArray("warmgrey").leftJustified(ColourWidth, '\0')
            << ParamKey::LuminaireColor << QVariant(QStringLiteral("warmgrey"));
    // All 24 bytes are text with no zero byte, so the whole field is taken.
    QTest::newRow("a full field") << ColourLocation << QByteArray(ColourWidth, 'x')
                                  << ParamKey::LuminaireColor
                                  << QVariant(QString(ColourWidth, QLatin1Char('x')));
    // A zero in the first byte gives an empty string even though letters follow it.
    QTest::newRow("empty field") << ColourLocation << QByteArray("\0abc", 4)
                                 << ParamKey::LuminaireColor << QVariant(QString());
    // The field is decoded as UTF-8: the two characters take six bytes.
    QTest::newRow("UTF-8 text") << ColourLocation
                                << QStringLiteral("暖白").toUtf8().leftJustified(ColourWidth, '\0')
                                << ParamKey::LuminaireColor << QVariant(QStringLiteral("暖白"));
}

void TestDevice251DataLoader::loadDecodesFields()
{
    QFETCH(int, location);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    // Only the row's bytes change; the rest of the block stays as the preset has it, and only the
    // row's key is compared.
    setBankBytes(location, bytes);
    QVERIFY(load());
    COMPARE_KEYS(*m_device, {{key, value}});
}

void TestDevice251DataLoader::unansweredReadChangesNoKey()
{
    sim::MemoryBank bank = m_bank; // the block ends early
    // The bank is cut to 100 bytes with 99 as its last accessible location, so the reads of 100 to
    // 119 go unanswered.
    bank.data.truncate(100);
    bank.data[Bank::LastAccessibleLocation] = char(99);
    m_gear->setBank(LuminaireBank, bank);
    m_device->setValue(QLatin1String(ParamKey::Cri), 80);

    QVERIFY(!load(AllParameters));
    // Locations 19 to 99 did answer, yet none of their keys is stored: the failed load keeps
    // exactly the one key set before.
    QCOMPARE(m_device->params(), (QVariantHash {{ParamKey::Cri, 80}}));
}

void TestDevice251DataLoader::saveWritesTheBlock()
{
    // Worked bytes: 25 → 0x19, 3 → 0x03, 40.0 → 0x0028, 3 → 0x0003, 100 → 0x0064, 0x2345 as it is,
    // 4200 → 0x001068, 95 → 0x5f. A double, an int and a ulonglong all go out as big-endian bytes
    // of their field's width.
    m_device->setParams({
            {ParamKey::LampManufactureYY, 25},
            {ParamKey::LampManufactureWW, 3},
            {ParamKey::NomialInputPower, 40.0}, // a number from a file
            {ParamKey::MinLevelPower, 3},
            {ParamKey::MinNomialAC, 100ull},
            {ParamKey::MaxNomialAC, 0x2345},
            {ParamKey::NomialLightOut, 4200},
            {ParamKey::Cri, 95},
            {ParamKey::Cct, -1}, // all ones: not given
            {ParamKey::LightDistributionType, 2},
            {ParamKey::LuminaireColor, QStringLiteral("black")},
            {ParamKey::LuminaireIdentificatiion, QStringLiteral("Downlight 暖白")},
    });
    QVERIFY(save());

    const sim::MemoryBank bank = m_gear->bank(LuminaireBank);
    QCOMPARE(block(bank, FirstLocation, 17),
             QByteArray::fromHex("1903"
                                 "0028"
                                 "0003"
                                 "0064"
                                 "2345"
                                 "001068"
                                 "5f"
                                 "ffff"
                                 "02"));
    // The shorter texts are zero-padded to the end of their fields.
    QCOMPARE(block(bank, ColourLocation, ColourWidth),
             QByteArray("black").leftJustified(ColourWidth, '\0'));
    QCOMPARE(block(bank, IdentificationLocation, 60),
             QStringLiteral("Downlight 暖白").toUtf8().leftJustified(60, '\0'));
    QCOMPARE(int(bank.at(Bank::LockByte)), int(Bank::Locked));

    // The end of any unit's readiness left from before, write enable (sent twice), unlock,
    // DTR0, 101 bytes, lock, and the query that ends the unit's readiness to be written.
    const QList<quint16> sent = frames(m_fixture->bus()).mid(1);
    // The ping comes before everything else, so it is checked on its own and left out of sent.
    QCOMPARE(frames(m_fixture->bus()).first(), special(Ping, 0));
    QCOMPARE(
            sent.mid(0, 6),
            (QList<quint16> {command(Unit, EnableWriteMemory), command(Unit, EnableWriteMemory),
                             dtr(0, Bank::LockByte), dtr(1, LuminaireBank),
                             special(WriteMemoryLocation, Bank::Unlocked), dtr(0, FirstLocation)}));
    // 2 enables, 3 frames to unlock, 1 DTR0, 101 writes, 3 frames to lock and the closing query
    // make 111 frames, so DTR0 is set only once for the whole block.
    QCOMPARE(sent.size(), 2 + 3 + 1 + 101 + 3 + 1);
    QCOMPARE(sent.mid(sent.size() - 2),
             (QList<quint16> {special(WriteMemoryLocation, Bank::Locked),
                              command(Unit, QueryControlGearPresent)}));
}

void TestDevice251DataLoader::textIsCutBetweenCharacters_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("written");

    // 23 one-byte characters plus é, which is two bytes in UTF-8, make 25 bytes for a 24-byte
    // field, so é is dropped whole and the 24th byte is zero.
    const QString colour = QString(23, QLatin1Char('c')) + QStringLiteral("é");
    QTest::newRow("two-byte character at the end")
            << QString(ParamKey::LuminaireColor) << colour << ColourLocation << ColourWidth
            << QByteArray(23, 'c') + QByteArray(1, '\0');
    // 59 bytes plus 白, which is three bytes in UTF-8, make 62 for a 60-byte field: the character
    // is dropped and one zero fills the gap.
    const QString id = QString(59, QLatin1Char('i')) + QStringLiteral("白");
    QTest::newRow("three-byte character at the end")
            << QString(ParamKey::LuminaireIdentificatiion) << id << IdentificationLocation << 60
            << QByteArray(59, 'i') + QByteArray(1, '\0');
    // Text made only of one-byte characters is cut at exactly 24, leaving no zero byte in the
    // field.
    QTest::newRow("far too long") << QString(ParamKey::LuminaireColor)
                                  << QString(100, QLatin1Char('z')) << ColourLocation << ColourWidth
                                  << QByteArray(ColourWidth, 'z');
}

void TestDevice251DataLoader::textIsCutBetweenCharacters()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, location);
    QFETCH(int, width);
    QFETCH(QByteArray, written);
    m_device->setValue(key, text);
    QVERIFY(save());

    const sim::MemoryBank bank = m_gear->bank(LuminaireBank);
    QCOMPARE(block(bank, location, width), written);
    // Nothing spilled past the field.
    QCOMPARE(block(bank, location + width, 1), block(m_bank, location + width, 1));
    // The bank's size is unchanged: its last location is still 119.
    QCOMPARE(bank.lastLocation(), LastLocation);
}

void TestDevice251DataLoader::onlyKnownFieldsAreWritten()
{
    // A new device record holds no luminaire key, so the save succeeds without sending a single
    // frame, not even the ping.
    QVERIFY(save()); // nothing read yet: nothing to write
    QVERIFY(frames(m_fixture->bus()).isEmpty());

    // An invalid value counts as not known, so only the CRI is written.
    m_device->setParams({{ParamKey::Cri, 70}, {ParamKey::LampManufactureYY, QVariant()}});
    QVERIFY(save(AllParameters));
    QByteArray expected = m_bank.data;
    expected[CriLocation] = char(70);
    QCOMPARE(m_gear->bank(LuminaireBank).data, expected);
    const QList<quint16> sent = frames(m_fixture->bus());
    // Ping, 2 enables, 3 frames to unlock, DTR0 of 32, one write, 3 frames to lock and the query
    // make 12 frames.
    QCOMPARE(sent.size(), 1 + 2 + 3 + 1 + 1 + 3 + 1);
    QVERIFY(sent.contains(dtr(0, CriLocation)));
}

void TestDevice251DataLoader::numberWiderThanItsFieldIsLeftAsTheUnitHasIt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("location");
    QTest::addColumn<QByteArray>("written"); // empty: the unit keeps its own

    const QString lightType = QLatin1String(ParamKey::LightDistributionType);
    // 300 needs two bytes but the field has one, so nothing is written there.
    QTest::newRow("light type 300") << lightType << QVariant(300) << LightTypeLocation
                                    << QByteArray();
    // The unit holds type 1; the low byte would make it 2.
    QTest::newRow("light type 514 from a file")
            << lightType << QVariant(514.0) << LightTypeLocation << QByteArray();
    // What a group's set holds for "not given": no unit's field holds it.
    QTest::newRow("light type 65535") << lightType << QVariant(0xFFFF) << LightTypeLocation
                                      << QByteArray();
    // The year is one byte at location 19, and 256 does not fit in it.
    QTest::newRow("year 256") << QString(ParamKey::LampManufactureYY) << QVariant(256u) << 19
                              << QByteArray();
    // −2 has no one-byte form, so location 32 keeps its 90.
    QTest::newRow("colour rendering index -2")
            << QString(ParamKey::Cri) << QVariant(-2) << CriLocation << QByteArray();
    // 0x12345 needs 17 bits, so the 16-bit field at 27 keeps its bytes.
    QTest::newRow("maximum mains voltage 0x12345")
            << QString(ParamKey::MaxNomialAC) << QVariant(0x12345) << 27 << QByteArray();
    // The text is taken as a number: 70000 exceeds 65535, while the row with 300 below goes out as
    // 0x012c.
    QTest::newRow("input power 70000 as text")
            << QString(ParamKey::NomialInputPower) << QVariant(QStringLiteral("70000")) << 21
            << QByteArray();
    // 0x1000000 is one past the 24-bit maximum of the field at 29.
    QTest::newRow("light output 0x1000000")
            << QString(ParamKey::NomialLightOut) << QVariant(0x1000000ull) << 29 << QByteArray();

    // 200.0 fits in one byte and goes out as 0xc8.
    QTest::newRow("light type 200") << lightType << QVariant(200.0) << LightTypeLocation
                                    << QByteArray::fromHex("c8");
    // The luminaire page's "unknown" is the field's MASK.
    QTest::newRow("light type unknown") << lightType << QVariant(-1) << LightTypeLocation
                                        << QByteArray::fromHex("ff");
    QTest::newRow("input power 300 as text")
            << QString(ParamKey::NomialInputPower) << QVariant(QStringLiteral("300")) << 21
            << QByteArray::fromHex("012c");
    // −1 becomes all ones at the field's width: ff for one byte, ffffff for three.
    QTest::newRow("light output unknown") << QString(ParamKey::NomialLightOut) << QVariant(-1)
                                          << 29 << QByteArray::fromHex("ffffff");
    // 0xFFFFFE is the largest value that fits the three bytes other than all ones.
    QTest::newRow("light output 0xFFFFFE") << QString(ParamKey::NomialLightOut)
                                           << QVariant(0xFFFFFEull) << 29
                                           << QByteArray::fromHex("fffffe");
}

// A number no field of its width holds (a hand-edited file, a group's "not given") never goes
// out cut to its low bytes: the unit keeps what it has there, and the rest is written.
void TestDevice251DataLoader::numberWiderThanItsFieldIsLeftAsTheUnitHasIt()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, location);
    QFETCH(QByteArray, written);

    // The colour is a second known field, so the save still writes something, which shows that the
    // rest of the block is written.
    m_device->setParams({{key, value}, {ParamKey::LuminaireColor, QStringLiteral("blue")}});
    QVERIFY(save());

    QByteArray expected = m_bank.data;
    expected.replace(location, written.size(), written);
    expected.replace(ColourLocation, ColourWidth,
                     QByteArray("blue").leftJustified(ColourWidth, '\0'));
    // Compared as hex so that a mismatch shows which byte differs.
    QCOMPARE(m_gear->bank(LuminaireBank).data.toHex(), expected.toHex());
}

void TestDevice251DataLoader::refusedWriteStopsTheSaveAndLocksTheBank()
{
    sim::MemoryBank bank = m_bank;
    bank.writable.clearBit(CriLocation); // a read-only location inside the block
    m_gear->setBank(LuminaireBank, bank);
    // Loading first makes every field known, so the save has the whole block to write.
    QVERIFY(load());
    m_device->setValue(QLatin1String(ParamKey::LampManufactureYY), 30);
    // The changes sit on both sides of the read-only location 32: location 19 before it and
    // location 35 after it.
    m_device->setValue(QLatin1String(ParamKey::LightDistributionType), 9);
    m_fixture->bus().clearLog();

    QVERIFY(!save());
    const sim::MemoryBank after = m_gear->bank(LuminaireBank);
    QCOMPARE(int(after.at(FirstLocation)), 30); // written before the refusal
    QCOMPARE(int(after.at(CriLocation + 3)), int(m_bank.at(CriLocation + 3))); // not after it
    // The refused byte is the last one sent, and the bank is locked again after it; then the
    // unit's readiness to be written ends.
    const QList<quint16> sent = frames(m_fixture->bus());
    // The refused write carries 90, the CRI the load read from the preset, since the whole block
    // goes out.
    QCOMPARE(sent.mid(sent.size() - 5),
             (QList<quint16> {special(WriteMemoryLocation, 90), dtr(0, Bank::LockByte),
                              dtr(1, LuminaireBank), special(WriteMemoryLocation, Bank::Locked),
                              command(Unit, QueryControlGearPresent)}));
    QCOMPARE(int(after.at(Bank::LockByte)), int(Bank::Locked));
}

// Any other command to the unit ends its write enable: a query from another thread
// (the console) landing among the writes would make the unit refuse the rest.
void TestDevice251DataLoader::otherSenderCannotEndTheWriteEnable()
{
    // Loaded first so that every field is known and each save writes the whole block.
    QVERIFY(load());
    // The hammer keeps sending QueryStatus through the same port during all five saves; sent()
    // checks below that it did send.
    FrameHammer hammer(m_fixture->port(), command(Unit, QueryStatus));
    // Each pass sets a new year and a new text, so each save must land its own bytes for the check
    // after it to pass.
    for (int year = 1; year <= 5; ++year) {
        m_device->setValue(QLatin1String(ParamKey::LampManufactureYY), year);
        m_device->setValue(QLatin1String(ParamKey::LuminaireIdentificatiion),
                           QStringLiteral("Luminaire %1").arg(year));
        QVERIFY(save());
        QCOMPARE(int(m_gear->bank(LuminaireBank).at(FirstLocation)), year);
    }
    hammer.stop();
    QVERIFY(hammer.sent() > 0);
    // "Luminaire 5" is 11 bytes, so the 12th byte is the padding zero from the last save.
    QCOMPARE(block(m_gear->bank(LuminaireBank), IdentificationLocation, 12),
             QByteArray("Luminaire 5").leftJustified(12, '\0'));
}

void TestDevice251DataLoader::otherLevelsSendNothing_data()
{
    QTest::addColumn<int>("level");
    // Levels that belong to other pages.
    QTest::newRow("device types") << int(QueryDeviceTypes);
    QTest::newRow("basic page") << int(BasicParameters);
    QTest::newRow("colour page") << int(DT8Parameters);
}

void TestDevice251DataLoader::otherLevelsSendNothing()
{
    QFETCH(int, level);
    m_device->setValue(QLatin1String(ParamKey::Cri), 70);
    // Both calls return true, no frame goes out, and the device keeps only the one key set before.
    QVERIFY(load(OperationLevel(level)));
    QVERIFY(save(OperationLevel(level)));
    QVERIFY(frames(m_fixture->bus()).isEmpty());
    QCOMPARE(m_device->params().size(), 1);
}

QTEST_GUILESS_MAIN(TestDevice251DataLoader)
#include "tst_device251dataloader.moc"
