// Tests of what device, project and sequence files carry: round trips of every kind of
// value (64-bit numbers included), the class and device-type checks of device files, the
// merge rule of project loading, and hostile files that must be refused without harm.

#include "data/devicefileloader.h"
#include "data/devicestore.h"
#include "data/instructseqfileloader.h"
#include "data/paramjson.h"
#include "data/paramkeys.h"
#include "data/projectfileloader.h"
#include "data/virtual102data.h"
#include "helper_variant.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The largest quint64. A double cannot hold it exactly, so a file must carry it in some other
// form.
constexpr quint64 AllOnes64 = 0xFFFFFFFFFFFFFFFFull;
// 2^53 + 1 = 9007199254740993, the smallest positive whole number a double cannot represent; as a
// double it would read back as 2^53.
constexpr quint64 FirstInexact = (quint64(1) << 53) + 1;
constexpr int GroupSets = 17; // groups 0 to 15 and the devices folder

// A device table as the bus master keeps it, for the project loader.
class DeviceTable : public DeviceStore
{
public:
    // Creates a record only for a free address from 0 to 63. A negative, too large or taken
    // address gives a null pointer, so a loader cannot put two records at one address.
    QSharedPointer<DeviceData> createDevice(int deviceClass, int address) override
    {
        if (address < 0 || address > 63 || devices.contains(address))
            return {};
        QSharedPointer<DeviceData> device(new DeviceData(deviceClass, address));
        devices.insert(address, device);
        return device;
    }
    // An address with no record gives a null pointer, the default that QHash::value returns.
    QSharedPointer<DeviceData> device(int key) const override { return devices.value(key); }

    // Public so tests can count and inspect what a load created; keyed by short address.
    QHash<int, QSharedPointer<DeviceData>> devices;
};

// Makes the 17 sets with addresses 0 to 16 in that order, so sets.at(n) is the set whose address
// is n.
ProjectFileLoader::DeviceList groupSets()
{
    ProjectFileLoader::DeviceList sets;
    for (int address = 0; address < GroupSets; ++address)
        sets.append(QSharedPointer<DeviceData>(new Virtual102Data(address)));
    return sets;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // True only when the file opened and every byte was written; a short write counts as a
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QJsonObject readObject(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened, or whose text is not a JSON object, gives an empty object.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The header a save writes, so that hand-made files pass the loaders' checks.
QJsonObject header(int fileType)
{
    // Built once per process from a real save and copied on each call. Only filetype is then
    // replaced, so hand-made files carry whatever else a save puts in its header.
    static QJsonObject saved;
    if (saved.isEmpty()) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.seq"));
        const auto loader = FileLoader::getLoader(FileLoader::SequenceFile);
        loader->load(FileLoader::SequenceFile, QString()); // empties the document
        // save writes the emptied sequence document, and readObject takes its whole top-level
        // object as the template.
        loader->save(path);
        saved = readObject(path);
    }
    QJsonObject object = saved;
    // Replacing filetype lets the header from the sequence save serve for device and project files
    // too.
    object.insert(QStringLiteral("filetype"), fileType);
    return object;
}

QByteArray fileWith(int fileType, const QString &key, const QJsonValue &content)
{
    QJsonObject object = header(fileType);
    // The payload goes under the caller's key: "data" for device and sequence files, "dali102" for
    // the entries of a project file.
    object.insert(key, content);
    return QJsonDocument(object).toJson();
}

// Another value of the same kind, for a record that changed after its file was saved. Whole
// numbers differ in their lowest bit only: of the colour features/status a device file
// brings that bit alone.
QVariant otherValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // All whole-number kinds come back as qlonglong with bit 0 flipped: 0x40 becomes 0x41, 255
        // becomes 254 and -1 becomes -2.
        return QVariant(value.toLongLong() ^ 1);
    case QMetaType::Double:
        // Doubles move by one, texts gain an "x" and bools flip, so each value keeps its kind but
        // differs.
        return QVariant(value.toDouble() + 1);
    case QMetaType::QString:
        return QVariant(value.toString() + QLatin1Char('x'));
    case QMetaType::Bool:
        return QVariant(!value.toBool());
    default:
        // Lists, byte arrays and any other kind all become the same two-element list of unsigned
        // numbers.
        return QVariant(QVariantList {0x20u, 123u});
    }
}

} // namespace

class tst_FileContents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void deviceFileRoundTrip();
    void deviceFileFitsOnlyItsKindOfDevice_data();
    void deviceFileFitsOnlyItsKindOfDevice();
    void deviceFileRefusesHostileContent_data();
    void deviceFileRefusesHostileContent();

    void everyValueTheWindowHoldsComesBack_data();
    void everyValueTheWindowHoldsComesBack();
    void wideNumbersReadBackExactly_data();
    void wideNumbersReadBackExactly();
    void filesWrittenBeforeStayReadable();

    void projectRoundTripMergesIntoTheTable();
    void projectEntriesThatCannotBePlaced_data();
    void projectEntriesThatCannotBePlaced();
    void projectEntryOnAUnitReadFromTheBus_data();
    void projectEntryOnAUnitReadFromTheBus();
    void projectWithoutEntriesLoadsNothing_data();
    void projectWithoutEntriesLoadsNothing();
    void hugeProjectStaysWithinTheTable();

    void sequenceRoundTrip();
    void sequenceContentChecks_data();
    void sequenceContentChecks();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // One directory serves the whole run. path() names files inside it, so the rows of a
    // data-driven test write over the same file in turn.
    QTemporaryDir m_dir;
};

void tst_FileContents::initTestCase()
{
    // A failure in initTestCase skips every test, and all of them write files into this directory.
    QVERIFY(m_dir.isValid());
    // Runs before any test asks FileLoader::getLoader for a loader.
    FileLoader::initRegistry();
}

void tst_FileContents::deviceFileRoundTrip()
{
    // Each test fetches the loader from the registry and casts it to the concrete type. A failed
    // cast yields null, which the next line checks.
    const auto loader
            = FileLoader::getLoader(FileLoader::DeviceFile).dynamicCast<DeviceFileLoader>();
    QVERIFY(loader);
    // The source holds one value of each kind: an unsigned list, unsigned, double, int list, text,
    // 64-bit, bool and byte array.
    const QSharedPointer<DeviceData> source(new DeviceData(DeviceData::Class102, 4));
    source->setParams({
            {QLatin1String(ParamKey::DeviceTypes), QVariantList {6u, 8u}},
            {QLatin1String(ParamKey::MaxLevel), 254u},
            {QLatin1String(ParamKey::NomialInputPower), 365.0},
            {QLatin1String(ParamKey::PowerFactor), 0.95},
            {QLatin1String(ParamKey::CurColourValue), QVariantList {32, 182}},
            {QLatin1String(ParamKey::Gtin), QStringLiteral("4012345000001")},
            {QLatin1String(ParamKey::ActiveEnergy), QVariant::fromValue(AllOnes64)},
            {QLatin1String(ParamKey::BusPowerStatus), true},
            {QLatin1String(ParamKey::LuminaireColor), QByteArray("white")},
            {QLatin1String(ParamKey::GearFeaturesStatus), 0x40u},
    });
    // saveFromDevice takes the record into the loader before save writes the file; every
    // device-file test follows this order.
    QVERIFY(loader->saveFromDevice(source));
    QCOMPARE(loader->save(path(QStringLiteral("unit.dev"))), int(FileLoader::Saved));

    // The target sits at another address and lists the same device types in another order, 8 then
    // 6. Its own MinLevel, Gtin and feature status show what the file may and may not replace.
    const QSharedPointer<DeviceData> target(new DeviceData(DeviceData::Class102, 9));
    target->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {8, 6});
    target->setValue(QLatin1String(ParamKey::MinLevel), 7);
    target->setValue(QLatin1String(ParamKey::Gtin), QStringLiteral("4012345000009"));
    target->setValue(QLatin1String(ParamKey::GearFeaturesStatus), 0x81u);
    QCOMPARE(loader->load(FileLoader::DeviceFile, path(QStringLiteral("unit.dev"))),
             int(FileLoader::Loaded));
    QVERIFY(loader->loadToDevice(target));

    const QVariantHash read = target->params();
    // Numbers come back as doubles: 254u returns as 254.0, and the file's deviceclass entry lands
    // among the params as 1.0.
    QVERIFY(sameKindAndValue(read.value(QLatin1String(ParamKey::MaxLevel)), QVariant(254.0)));
    QVERIFY(sameKindAndValue(read.value(QLatin1String(ParamKey::NomialInputPower)),
                             QVariant(365.0)));
    QVERIFY(sameKindAndValue(read.value(QStringLiteral("deviceclass")), QVariant(1.0)));
    // The file holds what describes its unit, but another unit keeps its own.
    const QJsonObject written = readObject(path(QStringLiteral("unit.dev")))
                                        .value(QStringLiteral("data"))
                                        .toObject();
    // Each of these keys is written to the file, so the checks below show the load choosing what
    // to give the target, not the file lacking it.
    for (const char *key : {ParamKey::Gtin, ParamKey::ActiveEnergy, ParamKey::PowerFactor,
                            ParamKey::CurColourValue, ParamKey::GearFeaturesStatus})
        QVERIFY2(written.contains(QLatin1String(key)), key);
    // The target keeps its own Gtin and its own order of DeviceTypes, and gains no colour value,
    // energy or power factor from the file.
    QCOMPARE(read.value(QLatin1String(ParamKey::Gtin)).toString(), QStringLiteral("4012345000009"));
    QCOMPARE(read.value(QLatin1String(ParamKey::DeviceTypes)), QVariant(QVariantList {8, 6}));
    QVERIFY(!read.contains(QLatin1String(ParamKey::CurColourValue)));
    // Automatic activation is the file's; what the unit can do stays its own.
    QCOMPARE(read.value(QLatin1String(ParamKey::GearFeaturesStatus)).toUInt(), 0x80u);
    QVERIFY(!read.contains(QLatin1String(ParamKey::ActiveEnergy)));
    QVERIFY(!read.contains(QLatin1String(ParamKey::PowerFactor)));
    QCOMPARE(read.value(QLatin1String(ParamKey::BusPowerStatus)), QVariant(true));
    // Kinds the file does not keep are left out; keys the file lacks keep their values.
    QVERIFY(!read.contains(QLatin1String(ParamKey::LuminaireColor)));
    QCOMPARE(read.value(QLatin1String(ParamKey::MinLevel)), QVariant(7));
}

void tst_FileContents::deviceFileFitsOnlyItsKindOfDevice_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<QVariant>("types");
    QTest::addColumn<bool>("fits");

    // Only the same class with the same set of device types fits, in any order. A missing, extra
    // or different type, another class, or no types at all refuses the file.
    QTest::newRow("same types, other order")
            << int(DeviceData::Class102) << QVariant(QVariantList {8u, 6u}) << true;
    QTest::newRow("fewer types") << int(DeviceData::Class102) << QVariant(QVariantList {6u})
                                 << false;
    QTest::newRow("more types") << int(DeviceData::Class102) << QVariant(QVariantList {6u, 8u, 49u})
                                << false;
    QTest::newRow("another type") << int(DeviceData::Class102) << QVariant(QVariantList {6u, 7u})
                                  << false;
    QTest::newRow("another class")
            << int(DeviceData::Class103) << QVariant(QVariantList {6u, 8u}) << false;
    QTest::newRow("no types") << int(DeviceData::Class102) << QVariant() << false;
}

void tst_FileContents::deviceFileFitsOnlyItsKindOfDevice()
{
    QFETCH(int, deviceClass);
    QFETCH(QVariant, types);
    QFETCH(bool, fits);

    const auto loader
            = FileLoader::getLoader(FileLoader::DeviceFile).dynamicCast<DeviceFileLoader>();
    const QSharedPointer<DeviceData> source(new DeviceData(DeviceData::Class102, 1));
    source->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u, 8u});
    source->setValue(QLatin1String(ParamKey::FadeTimeRate), 0x47);
    QVERIFY(loader->saveFromDevice(source));
    QCOMPARE(loader->save(path(QStringLiteral("fit.dev"))), int(FileLoader::Saved));
    QCOMPARE(loader->load(FileLoader::DeviceFile, path(QStringLiteral("fit.dev"))),
             int(FileLoader::Loaded));

    const QSharedPointer<DeviceData> target(new DeviceData(deviceClass, 2));
    if (types.isValid())
        target->setValue(QLatin1String(ParamKey::DeviceTypes), types);
    // A refused load applies nothing: FadeTimeRate appears in the target exactly when the file
    // fits.
    QCOMPARE(loader->loadToDevice(target), fits);
    QCOMPARE(target->contains(QLatin1String(ParamKey::FadeTimeRate)), fits);
    // A null record is refused as well.
    QVERIFY(!loader->loadToDevice({}));
}

void tst_FileContents::deviceFileRefusesHostileContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("loadResult");

    // A well-formed payload from which the damaged rows are derived.
    const QJsonObject good {{QStringLiteral("deviceclass"), 1},
                            {QStringLiteral("deviceTypes"), QJsonArray {6}},
                            {QStringLiteral("maxLevel"), 200}};
    const QByteArray whole = fileWith(FileLoader::DeviceFile, QStringLiteral("data"), good);

    // Only undecodable JSON and a file of another type fail the load with NotExpectedKind. Every
    // other row loads, yet its content must not be applied.
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << int(FileLoader::NotExpectedKind);
    QTest::newRow("not JSON") << QByteArray("\x01\x02 dev") << int(FileLoader::NotExpectedKind);
    QTest::newRow("a project file")
            << fileWith(FileLoader::ProjectFile, QStringLiteral("data"), good)
            << int(FileLoader::NotExpectedKind);
    QTest::newRow("no content") << QJsonDocument(header(FileLoader::DeviceFile)).toJson()
                                << int(FileLoader::Loaded);
    QTest::newRow("content is a list")
            << fileWith(FileLoader::DeviceFile, QStringLiteral("data"), QJsonArray {good})
            << int(FileLoader::Loaded);
    QTest::newRow("content is text")
            << fileWith(FileLoader::DeviceFile, QStringLiteral("data"), QStringLiteral("x"))
            << int(FileLoader::Loaded);
    // Each of these rows turns one field of the good payload into the wrong JSON kind.
    QJsonObject textClass = good;
    textClass.insert(QStringLiteral("deviceclass"), QStringLiteral("1"));
    QTest::newRow("class as text")
            << fileWith(FileLoader::DeviceFile, QStringLiteral("data"), textClass)
            << int(FileLoader::Loaded);
    QJsonObject textTypes = good;
    textTypes.insert(QStringLiteral("deviceTypes"), QStringLiteral("6"));
    QTest::newRow("device types as text")
            << fileWith(FileLoader::DeviceFile, QStringLiteral("data"), textTypes)
            << int(FileLoader::Loaded);
    QJsonArray many;
    // Two hundred thousand entries of 6; loadToDevice must still refuse the file.
    for (int i = 0; i < 200000; ++i)
        many.append(6);
    QJsonObject hugeTypes = good;
    hugeTypes.insert(QStringLiteral("deviceTypes"), many);
    QTest::newRow("huge device-type list")
            << fileWith(FileLoader::DeviceFile, QStringLiteral("data"), hugeTypes)
            << int(FileLoader::Loaded);
}

void tst_FileContents::deviceFileRefusesHostileContent()
{
    QFETCH(QByteArray, content);
    QFETCH(int, loadResult);

    const auto loader
            = FileLoader::getLoader(FileLoader::DeviceFile).dynamicCast<DeviceFileLoader>();
    QVERIFY(writeFile(path(QStringLiteral("hostile.dev")), content));
    // The record's own values must survive every row; before holds them for the comparison at the
    // end.
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class102, 0));
    device->setValue(QLatin1String(ParamKey::DeviceTypes), QVariantList {6u});
    device->setValue(QLatin1String(ParamKey::MaxLevel), 254u);
    const QVariantHash before = device->params();

    QCOMPARE(loader->load(FileLoader::DeviceFile, path(QStringLiteral("hostile.dev"))), loadResult);
    // Whatever load returned, loadToDevice refuses, and the record compares equal to its earlier
    // state.
    QVERIFY(!loader->loadToDevice(device));
    QCOMPARE(device->params(), before);
}

void tst_FileContents::everyValueTheWindowHoldsComesBack_data()
{
    // A value as the pages or the loaders store it under a key the file loaders check, and
    // whether a device file gives it to another unit (a unit keeps its own counters).
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("toOtherUnit");

    // Adds one row per value. The row name shows the key, the type name, and either the first 12
    // characters or, for a list, its first element and the count of values after it.
    const auto add = [](const QString &key, const QVariantList &values, bool toOtherUnit = true) {
        for (const QVariant &value : values) {
            const QVariantList list = value.toList();
            // For a value that is not a list, toList gives an empty list, so first() is only
            // reached in the list branch.
            const QString shown = value.userType() == QMetaType::QVariantList
                    ? QStringLiteral("type %1, %2 values")
                              .arg(list.first().toInt())
                              .arg(list.size() - 1)
                    : value.toString().left(12);
            QTest::addRow("%s %s %s", qPrintable(key), value.typeName(), qPrintable(shown))
                    << key << value << toOtherUnit;
        }
    };
    // What the luminaire page stores for "unknown", and a group's set for "not given".
    const QVariant unknown(-1);
    // 255 and 0xFFFF as int sit next to the unsigned and 64-bit forms of the same limits in other
    // rows, so each kind a page or loader may leave is carried.
    const QVariant byteMask(255);
    const QVariant wordMask(0xFFFF);

    // Bytes as the loaders read them, 0 to MASK.
    for (const char *key :
         {ParamKey::Group0To7, ParamKey::Group8To15, ParamKey::MinLevel, ParamKey::MaxLevel,
          ParamKey::PoweronLevel, ParamKey::SystemFailureLevel, ParamKey::FadeTimeRate,
          ParamKey::ExtendFadeTime, ParamKey::FastFadeTime, ParamKey::GearFeaturesStatus,
          ParamKey::LampLife, ParamKey::LampInternalTemperature})
        add(QLatin1String(key), {0u, 255u});
    // The first and last scene numbers, 0 and SceneCount - 1.
    for (int scene : {0, ParamKey::SceneCount - 1})
        add(ParamKey::sceneLevelKey(scene), {0u, 255u});
    add(QLatin1String(ParamKey::DimmingCurve), {0, 1});

    // The luminaire data: the loader's bytes and wider numbers, the page's "unknown".
    add(QLatin1String(ParamKey::LampManufactureYY), {unknown, 0, 99, byteMask});
    add(QLatin1String(ParamKey::LampManufactureWW), {0, 53, byteMask});
    add(QLatin1String(ParamKey::Cri), {unknown, 0, 100, byteMask});
    // Its field is one byte; a group's set holds a 16-bit "not given" there. The limits also
    // as a record holds them after a file was applied.
    add(QLatin1String(ParamKey::LightDistributionType),
        {unknown, 0, 254, byteMask, wordMask, -1.0, 255.0, 65535.0});
    // The same limits in several kinds: -1, 0 as unsigned long long, 65534 as int, and 0xFFFF as
    // unsigned long long.
    for (const char *key : {ParamKey::NomialInputPower, ParamKey::MinLevelPower})
        add(QLatin1String(key), {unknown, 0ull, 65534, 0xFFFFull});
    for (const char *key : {ParamKey::MinNomialAC, ParamKey::MaxNomialAC})
        add(QLatin1String(key), {0ull, 90, 480, wordMask});
    // Three-byte limits: 16777214, and 0xFFFFFF, which is 16777215.
    add(QLatin1String(ParamKey::NomialLightOut), {unknown, 0ull, 16777214, 0xFFFFFFull});
    add(QLatin1String(ParamKey::Cct), {0ull, 17000, 0xFFFD, 0xFFFE, wordMask});
    add(QLatin1String(ParamKey::LuminaireColor),
        {QString(), QString(24, QLatin1Char('c')),
         // What the colour box held before it counted bytes: 30 and 72 bytes.
         QStringLiteral("暖白色磨砂铝合金外壳"), QString(24, QChar(0x767D))});
    add(QLatin1String(ParamKey::LuminaireIdentificatiion),
        {QString(), QString(60, QLatin1Char('i')), QString(60, QChar(0x706F))});

    // Maintenance values of the diagnostics page.
    add(QLatin1String(ParamKey::LampRatedStartCnt), {0u, 65533, 0xFFFFu});
    // false: these counters stay the other unit's own after a device file is applied.
    add(QLatin1String(ParamKey::LampStartCntResettable), {0, 16777214, 0xFFFFFFu}, false);
    // Hours typed with one decimal, kept in seconds.
    add(QLatin1String(ParamKey::LampOnTimeResettable), {0.0, 0.1 * 3600, 4294967295u}, false);

    // Colour-temperature limits in mirek; all 32 bits set where a read failed.
    for (const char *key : {ParamKey::ColourTcCoolest, ParamKey::ColourTcWarmest,
                            ParamKey::ColourTcPhyCoolest, ParamKey::ColourTcPhyWarmest})
        add(QLatin1String(key), {0, 0xFFFFu, 0xFFFFFFFFu});
    add(QLatin1String(ParamKey::BusPowerStatus), {true, false});

    // Colour values are lists that open with a type code: 0x10 with two 16-bit values, 0x20 with
    // one, and 0x40 and 0x80 with six 0xFFFF or six 255 appended below.
    const QVariantList xy {0x10, 0u, 0xFFFFu};
    const QVariantList temperature {0x20, 0xFFFFu};
    QVariantList primaries {0x40};
    QVariantList channels {0x80};
    for (int i = 0; i < 6; ++i) {
        primaries.append(0xFFFFu);
        channels.append(255u);
    }
    // Every shape goes under the power-on, system-failure, first-scene and last-scene colour keys.
    for (const QString &key : {QString::fromLatin1(ParamKey::PoweronColourValue),
                               QString::fromLatin1(ParamKey::SystemFailureColourValue),
                               ParamKey::sceneColorValueKey(0), ParamKey::sceneColorValueKey(15)}) {
        add(key,
            {QVariantList {byteMask}, QVariantList {byteMask, wordMask}, xy, temperature, primaries,
             channels});
    }
}

// Every value the window can hold under a key goes out to a project and a device file and
// comes back the same, for a unit's record and a group's set alike.
void tst_FileContents::everyValueTheWindowHoldsComesBack()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, toOtherUnit);

    // A unit of every part, which can show every colour type.
    const QVariantHash kind {
            {QLatin1String(ParamKey::DeviceTypes), QVariantList {6u, 8u, 49u, 50u, 51u, 52u}},
            {QLatin1String(ParamKey::ColourTypeFeatures), 0xFFu}};
    const QSharedPointer<DeviceData> unit(new DeviceData(DeviceData::Class102, 4));
    unit->setParams(kind);
    // The value goes to a unit at address 4 and to group set 3, so the project file carries it
    // once in a unit entry and once in a group entry.
    unit->setValue(key, value);
    const int group = 3;
    const QSharedPointer<DeviceData> groupSet(new Virtual102Data(group));
    groupSet->setValue(key, value);

    const auto project
            = FileLoader::getLoader(FileLoader::ProjectFile).dynamicCast<ProjectFileLoader>();
    // Project round trip: save both records, then load into an empty table and 17 fresh sets. No
    // key may be refused, and both records must read the value back.
    QVERIFY(project->saveDevices({unit, groupSet}));
    QCOMPARE(project->save(path(QStringLiteral("values.pro"))), int(FileLoader::Saved));
    QCOMPARE(project->load(FileLoader::ProjectFile, path(QStringLiteral("values.pro"))),
             int(FileLoader::Loaded));
    QSharedPointer<DeviceTable> store(new DeviceTable);
    const ProjectFileLoader::DeviceList sets = groupSets();
    QVERIFY(project->loadDevices(store, sets));
    QCOMPARE(project->refusedKeys(), QStringList());
    QVERIFY(store->device(4));
    // sameValue is used rather than the strict check because numbers return from a file as
    // doubles; the message prints what came back.
    QVERIFY2(sameValue(store->device(4)->value(key), value),
             qPrintable(store->device(4)->value(key).toString()));
    // sets.at(3) is the set with address 3, where the group entry returns.
    QVERIFY2(sameValue(sets.at(group)->value(key), value),
             qPrintable(sets.at(group)->value(key).toString()));

    const auto device
            = FileLoader::getLoader(FileLoader::DeviceFile).dynamicCast<DeviceFileLoader>();
    QVERIFY(device->saveFromDevice(unit));
    QCOMPARE(device->save(path(QStringLiteral("values.dev"))), int(FileLoader::Saved));
    QCOMPARE(device->load(FileLoader::DeviceFile, path(QStringLiteral("values.dev"))),
             int(FileLoader::Loaded));
    // The other unit starts with a different value of the same kind, so an applied value can be
    // told from an untouched one.
    const QSharedPointer<DeviceData> other(new DeviceData(DeviceData::Class102, 9));
    other->setParams(kind);
    other->setValue(key, otherValue(value));
    QVERIFY(device->loadToDevice(other));
    QCOMPARE(device->refusedKeys(), QStringList());
    // Keys flagged false must keep the other unit's own value; all others take the file's.
    const QVariant expected = toOtherUnit ? value : otherValue(value);
    QVERIFY2(sameValue(other->value(key), expected), qPrintable(other->value(key).toString()));
}

void tst_FileContents::wideNumbersReadBackExactly_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("asText");

    // Values up to 2^53 must be written as JSON numbers. 2^53 + 1 and beyond, and the signed -2^62
    // - 1, must be written as text, while -42 stays a number.
    QTest::newRow("48-bit energy") << QVariant::fromValue(quint64(0xFFFFFFFFFFFFull)) << false;
    QTest::newRow("largest exact double") << QVariant::fromValue(quint64(1) << 53) << false;
    QTest::newRow("first inexact") << QVariant::fromValue(FirstInexact) << true;
    QTest::newRow("all ones") << QVariant::fromValue(AllOnes64) << true;
    QTest::newRow("signed, wide") << QVariant::fromValue(qint64(-1) - (qint64(1) << 62)) << true;
    QTest::newRow("signed, narrow") << QVariant::fromValue(qint64(-42)) << false;
}

void tst_FileContents::wideNumbersReadBackExactly()
{
    QFETCH(QVariant, value);
    QFETCH(bool, asText);

    const auto loader
            = FileLoader::getLoader(FileLoader::ProjectFile).dynamicCast<ProjectFileLoader>();
    const QSharedPointer<DeviceData> device(new DeviceData(DeviceData::Class102, 5));
    device->setValue(QLatin1String(ParamKey::LoadEnergy), value);
    QVERIFY(loader->saveDevices({device}));
    const QString file = path(QStringLiteral("wide.pro"));
    QCOMPARE(loader->save(file), int(FileLoader::Saved));

    const QJsonValue written = readObject(file)
                                       .value(QStringLiteral("dali102"))
                                       .toArray()
                                       .first()
                                       .toObject()
                                       .value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QLatin1String(ParamKey::LoadEnergy));
    // A JSON number is a double, so the written form shows whether the value had to go out as
    // text.
    QCOMPARE(written.isString(), asText);
    QCOMPARE(written.isDouble(), !asText);

    QCOMPARE(loader->load(FileLoader::ProjectFile, file), int(FileLoader::Loaded));
    QSharedPointer<DeviceTable> store(new DeviceTable);
    // An empty set list is enough when the file holds only a unit entry.
    QVERIFY(loader->loadDevices(store, {}));
    const QVariant read = store->device(5)->value(QLatin1String(ParamKey::LoadEnergy));
    // Unsigned values are read back through ParamJson::toUInt64, whichever form the record holds;
    // signed ones are compared through the stored text or number.
    if (value.userType() == QMetaType::ULongLong)
        QCOMPARE(ParamJson::toUInt64(read), value.toULongLong());
    else if (asText)
        QCOMPARE(read.toString().toLongLong(), value.toLongLong());
    else
        QCOMPARE(read.toLongLong(), value.toLongLong());
}

void tst_FileContents::filesWrittenBeforeStayReadable()
{
    // An energy written as a plain number, as files always held it.
    const QJsonObject entry {
            {QStringLiteral("deviceclass"), 1},
            {QStringLiteral("address"), 2},
            {QStringLiteral("name"), QStringLiteral("A2")},
            {QStringLiteral("data"),
             QJsonObject {{QLatin1String(ParamKey::ActiveEnergy), 12345.0},
                          {QLatin1String(ParamKey::Gtin), QStringLiteral("4012345000002")}}}};
    // A hand-made project whose energy is a plain double and whose Gtin is text. toUInt64 must
    // turn both into exact integers and report ok.
    QVERIFY(writeFile(
            path(QStringLiteral("old.pro")),
            fileWith(FileLoader::ProjectFile, QStringLiteral("dali102"), QJsonArray {entry})));
    const auto loader
            = FileLoader::getLoader(FileLoader::ProjectFile).dynamicCast<ProjectFileLoader>();
    QCOMPARE(loader->load(FileLoader::ProjectFile, path(QStringLiteral("old.pro"))),
             int(FileLoader::Loaded));
    QSharedPointer<DeviceTable> store(new DeviceTable);
    QVERIFY(loader->loadDevices(store, {}));
    bool ok = false;
    QCOMPARE(ParamJson::toUInt64(store->device(2)->value(QLatin1String(ParamKey::ActiveEnergy)),
                                 &ok),
             quint64(12345));
    QVERIFY(ok);
    QCOMPARE(ParamJson::toUInt64(store->device(2)->value(QLatin1String(ParamKey::Gtin))),
             quint64(4012345000002ull));
    // toUInt64 refuses a negative text and a fractional double, reporting ok false for both.
    ParamJson::toUInt64(QVariant(QStringLiteral("-5")), &ok);
    QVERIFY(!ok);
    ParamJson::toUInt64(QVariant(2.5), &ok);
    QVERIFY(!ok);
}

void tst_FileContents::projectRoundTripMergesIntoTheTable()
{
    const auto loader
            = FileLoader::getLoader(FileLoader::ProjectFile).dynamicCast<ProjectFileLoader>();
    // A separate table used only to build the records that are saved.
    DeviceTable saved;
    const QSharedPointer<DeviceData> three = saved.createDevice(DeviceData::Class102, 3);
    const QSharedPointer<DeviceData> seven = saved.createDevice(DeviceData::Class102, 7);
    three->setName(QStringLiteral("hall"));
    three->setValue(QLatin1String(ParamKey::IdentifyNum), QStringLiteral("18446744073709551615"));
    three->setValue(QLatin1String(ParamKey::ApparentEnergy), QVariant::fromValue(FirstInexact));
    seven->setName(QStringLiteral("stairs"));
    seven->setValue(QLatin1String(ParamKey::MaxLevel), 180u);
    const QSharedPointer<DeviceData> control(new DeviceData(DeviceData::Class103, 64));
    control->setValue(QLatin1String(ParamKey::MaxLevel), 1);
    ProjectFileLoader::DeviceList savedSets = groupSets();
    savedSets.at(5)->setValue(QLatin1String(ParamKey::FadeTimeRate), 0x31);
    savedSets.at(16)->setValue(QLatin1String(ParamKey::MaxLevel), 99);

    // The control device is written too, which gives 2 + 1 + GroupSets = 20 entries; the null
    // pointer leaves no entry.
    ProjectFileLoader::DeviceList list {three, seven, control, nullptr};
    list.append(savedSets);
    QVERIFY(loader->saveDevices(list));
    QCOMPARE(loader->save(path(QStringLiteral("bus.pro"))), int(FileLoader::Saved));
    QCOMPARE(readObject(path(QStringLiteral("bus.pro")))
                     .value(QStringLiteral("dali102"))
                     .toArray()
                     .size(),
             2 + 1 + GroupSets);

    // The program already knows 7 (with a value the file lacks) and 12.
    QSharedPointer<DeviceTable> store(new DeviceTable);
    // The record at 7 must be merged into in place, not replaced, and 12, absent from the file,
    // must be left alone.
    const QSharedPointer<DeviceData> known = store->createDevice(DeviceData::Class102, 7);
    known->setValue(QLatin1String(ParamKey::MinLevel), 20u);
    const QSharedPointer<DeviceData> other = store->createDevice(DeviceData::Class102, 12);
    other->setName(QStringLiteral("kept"));
    const ProjectFileLoader::DeviceList sets = groupSets();
    QCOMPARE(loader->load(FileLoader::ProjectFile, path(QStringLiteral("bus.pro"))),
             int(FileLoader::Loaded));
    QVERIFY(loader->loadDevices(store, sets));

    QCOMPARE(store->devices.keys().size(), 3); // 3 made, 7 merged, 12 untouched, no class 2
    // The pointer is the same as before the load: the file's name and MaxLevel arrive, and the
    // local MinLevel 20 stays.
    QCOMPARE(store->device(7), known);
    QCOMPARE(known->name(), QStringLiteral("stairs"));
    QCOMPARE(known->value(QLatin1String(ParamKey::MaxLevel)).toInt(), 180);
    QCOMPARE(known->value(QLatin1String(ParamKey::MinLevel)).toInt(), 20);
    QCOMPARE(other->name(), QStringLiteral("kept"));
    const QSharedPointer<DeviceData> made = store->device(3);
    QCOMPARE(made->name(), QStringLiteral("hall"));
    // The 20-digit serial comes back unchanged as text, and the apparent energy reads back through
    // toUInt64 as exactly 2^53 + 1.
    QCOMPARE(made->value(QLatin1String(ParamKey::IdentifyNum)).toString(),
             QStringLiteral("18446744073709551615"));
    QCOMPARE(ParamJson::toUInt64(made->value(QLatin1String(ParamKey::ApparentEnergy))),
             FirstInexact);
    // Group values reach the caller's set objects by address, here 5 and 16.
    QCOMPARE(sets.at(5)->value(QLatin1String(ParamKey::FadeTimeRate)).toInt(), 0x31);
    QCOMPARE(sets.at(16)->value(QLatin1String(ParamKey::MaxLevel)).toInt(), 99);
}

void tst_FileContents::projectEntriesThatCannotBePlaced_data()
{
    QTest::addColumn<QJsonValue>("entry");
    QTest::addColumn<QString>("warning");

    // Each entry carries MaxLevel 77, which must land in no record and no set.
    const QJsonObject data {{QLatin1String(ParamKey::MaxLevel), 77}};
    auto entry = [&](const QJsonValue &deviceClass, const QJsonValue &address) {
        return QJsonObject {{QStringLiteral("deviceclass"), deviceClass},
                            {QStringLiteral("address"), address},
                            {QStringLiteral("name"), QStringLiteral("X")},
                            {QStringLiteral("data"), data}};
    };
    // Only the two group-number rows log a warning, naming the number outside the 17 sets. Every
    // other entry must be dropped silently.
    QTest::newRow("group beyond the sets")
            << QJsonValue(entry(257, 17)) << QStringLiteral("unknown group number 17");
    QTest::newRow("negative group")
            << QJsonValue(entry(257, -1)) << QStringLiteral("unknown group number -1");
    // Unit rows fail on the class (2, 0 or text), on the address (-1, 64, text, 3.5 or 1e300), or
    // on empty or list data. None may create or change a record.
    QTest::newRow("control device") << QJsonValue(entry(2, 3)) << QString();
    QTest::newRow("unknown class") << QJsonValue(entry(0, 3)) << QString();
    QTest::newRow("no short address") << QJsonValue(entry(1, -1)) << QString();
    QTest::newRow("address beyond 63") << QJsonValue(entry(1, 64)) << QString();
    QTest::newRow("address as text") << QJsonValue(entry(1, QStringLiteral("3"))) << QString();
    QTest::newRow("fractional address") << QJsonValue(entry(1, 3.5)) << QString();
    QTest::newRow("enormous address") << QJsonValue(entry(1, 1e300)) << QString();
    QTest::newRow("class as text") << QJsonValue(entry(QStringLiteral("1"), 3)) << QString();
    QJsonObject empty = entry(1, 3);
    empty.insert(QStringLiteral("data"), QJsonObject());
    QTest::newRow("empty data") << QJsonValue(empty) << QString();
    QJsonObject listData = entry(1, 3);
    listData.insert(QStringLiteral("data"), QJsonArray {1, 2});
    QTest::newRow("data is a list") << QJsonValue(listData) << QString();
    QTest::newRow("entry is a number") << QJsonValue(3) << QString();
    QTest::newRow("entry is null") << QJsonValue() << QString();
}

void tst_FileContents::projectEntriesThatCannotBePlaced()
{
    QFETCH(QJsonValue, entry);
    QFETCH(QString, warning);

    QVERIFY(writeFile(
            path(QStringLiteral("odd.pro")),
            fileWith(FileLoader::ProjectFile, QStringLiteral("dali102"), QJsonArray {entry})));
    const auto loader
            = FileLoader::getLoader(FileLoader::ProjectFile).dynamicCast<ProjectFileLoader>();
    QCOMPARE(loader->load(FileLoader::ProjectFile, path(QStringLiteral("odd.pro"))),
             int(FileLoader::Loaded));
    QSharedPointer<DeviceTable> store(new DeviceTable);
    const QSharedPointer<DeviceData> held = store->createDevice(DeviceData::Class102, 3);
    const ProjectFileLoader::DeviceList sets = groupSets();
    const QVariantHash setBefore = sets.at(16)->params();

    // ignoreMessage hides the expected warning and also fails the test if the warning is never
    // printed.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QVERIFY(loader->loadDevices(store, sets));
    // Nothing was added. The one record made above keeps its name A3 and gains no MaxLevel, every
    // set keeps the name A<address>, and set 16 keeps its exact params.
    QCOMPARE(store->devices.size(), 1);
    QVERIFY(!held->contains(QLatin1String(ParamKey::MaxLevel)));
    QCOMPARE(held->name(), QStringLiteral("A3"));
    for (const auto &set : sets)
        QCOMPARE(set->name(), QStringLiteral("A%1").arg(set->address()));
    QCOMPARE(sets.at(16)->params(), setBefore);
}

void tst_FileContents::projectEntryOnAUnitReadFromTheBus_data()
{
    // What the entry for short address 4 names, against the unit read there (GTIN
    // 4012345000001, serial 100001, device types 6 and 8); whether the record was read from
    // the bus; then whether the load tells of another unit there, or of no unit read.
    QTest::addColumn<QJsonObject>("identity");
    QTest::addColumn<bool>("fromBus");
    QTest::addColumn<bool>("otherUnit");

    const QString gtin = QLatin1String(ParamKey::Gtin);
    const QString serial = QLatin1String(ParamKey::IdentifyNum);
    const QString types = QLatin1String(ParamKey::DeviceTypes);
    const QJsonObject same {{gtin, QStringLiteral("4012345000001")},
                            {serial, QStringLiteral("100001")},
                            {types, QJsonArray {6, 8}}};
    // A unit counts as the same when Gtin, serial and device types all match, even written as
    // numbers or with types reordered. Any one differing reports the address in otherUnits, but
    // only for a record read from the bus.
    QTest::newRow("the same unit") << same << true << false;
    QTest::newRow("the same unit, edited by hand: numbers, types in another order")
            << QJsonObject {{gtin, 4012345000001.0}, {serial, 100001}, {types, QJsonArray {8, 6}}}
            << true << false;
    QJsonObject otherGtin = same;
    otherGtin.insert(gtin, QStringLiteral("4012345000002"));
    QTest::newRow("another GTIN") << otherGtin << true << true;
    QJsonObject otherSerial = same;
    otherSerial.insert(serial, QStringLiteral("100002"));
    QTest::newRow("another serial number") << otherSerial << true << true;
    QJsonObject otherTypes = same;
    otherTypes.insert(types, QJsonArray {6});
    QTest::newRow("other device types") << otherTypes << true << true;
    // With no identity keys there is nothing to compare, so no other unit is reported.
    QTest::newRow("no identity in the entry") << QJsonObject() << true << false;
    QTest::newRow("a record no unit answered for") << otherGtin << false << false;
}

void tst_FileContents::projectEntryOnAUnitReadFromTheBus()
{
    QFETCH(QJsonObject, identity);
    QFETCH(bool, fromBus);
    QFETCH(bool, otherUnit);

    const int address = 4;
    QSharedPointer<DeviceTable> store(new DeviceTable);
    const QSharedPointer<DeviceData> unit = store->createDevice(DeviceData::Class102, address);
    // The unit's own identity and level, compared after the load.
    const QVariantHash own {
            {QLatin1String(ParamKey::Gtin), QStringLiteral("4012345000001")},
            {QLatin1String(ParamKey::IdentifyNum), QStringLiteral("100001")},
            {QLatin1String(ParamKey::DeviceTypes), QVariantList {6u, 8u}},
            {QLatin1String(ParamKey::CurrentLevel), 120u},
    };
    unit->setParams(own);
    unit->setFromBus(fromBus);
    // Another unit read from the bus, at 9, has no entry in the file and must gain nothing.
    const QSharedPointer<DeviceData> elsewhere = store->createDevice(DeviceData::Class102, 9);
    elsewhere->setFromBus(true);

    QJsonObject data = identity;
    data.insert(QLatin1String(ParamKey::MaxLevel), 200);
    data.insert(QLatin1String(ParamKey::CurrentLevel), 33);
    const QJsonArray entries {
            QJsonObject {{QStringLiteral("deviceclass"), 1},
                         {QStringLiteral("address"), address},
                         {QStringLiteral("name"), QStringLiteral("hall")},
                         {QStringLiteral("data"), data}},
            // An entry of the file for an address the bus did not give.
            QJsonObject {{QStringLiteral("deviceclass"), 1},
                         {QStringLiteral("address"), 7},
                         {QStringLiteral("name"), QStringLiteral("store")},
                         {QStringLiteral("data"), data}},
    };
    QVERIFY(writeFile(path(QStringLiteral("site.pro")),
                      fileWith(FileLoader::ProjectFile, QStringLiteral("dali102"), entries)));
    const auto loader
            = FileLoader::getLoader(FileLoader::ProjectFile).dynamicCast<ProjectFileLoader>();
    QCOMPARE(loader->load(FileLoader::ProjectFile, path(QStringLiteral("site.pro"))),
             int(FileLoader::Loaded));
    QVERIFY(loader->loadDevices(store, groupSets()));

    // The address's settings and name apply whichever unit holds it.
    QCOMPARE(unit->value(QLatin1String(ParamKey::MaxLevel)).toInt(), 200);
    QCOMPARE(unit->name(), QStringLiteral("hall"));
    // For a record read from the bus, the file overwrites none of the unit's own keys,
    // CurrentLevel 120 included. Otherwise the entry's Gtin and CurrentLevel 33 are applied.
    if (fromBus) {
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            QCOMPARE(unit->value(it.key()), it.value());
    } else {
        QCOMPARE(unit->value(QLatin1String(ParamKey::Gtin)).toString(),
                 QStringLiteral("4012345000002"));
        QCOMPARE(unit->value(QLatin1String(ParamKey::CurrentLevel)).toInt(), 33);
    }
    // otherUnits lists 4 only when the identities differ. unitsNotRead always lists 7, created
    // from the file, and also lists 4 when its record was not read from the bus.
    QCOMPARE(loader->otherUnits(), otherUnit ? QList<int> {address} : QList<int>());
    QCOMPARE(loader->unitsNotRead(), fromBus ? QList<int> {7} : QList<int>({address, 7}));
    // The record created for 7 is not marked as read from the bus.
    QVERIFY(!store->device(7)->isFromBus());
    QVERIFY(!elsewhere->contains(QLatin1String(ParamKey::MaxLevel)));
}

void tst_FileContents::projectWithoutEntriesLoadsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    // An empty array, an object in place of the array, or no dali102 key at all each load fine and
    // create no record.
    QTest::newRow("empty list") << fileWith(FileLoader::ProjectFile, QStringLiteral("dali102"),
                                            QJsonArray());
    QTest::newRow("entries are an object")
            << fileWith(FileLoader::ProjectFile, QStringLiteral("dali102"),
                        QJsonObject {{QStringLiteral("address"), 1}});
    QTest::newRow("no entries") << QJsonDocument(header(FileLoader::ProjectFile)).toJson();
}

void tst_FileContents::projectWithoutEntriesLoadsNothing()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(path(QStringLiteral("empty.pro")), content));
    const auto loader
            = FileLoader::getLoader(FileLoader::ProjectFile).dynamicCast<ProjectFileLoader>();
    QCOMPARE(loader->load(FileLoader::ProjectFile, path(QStringLiteral("empty.pro"))),
             int(FileLoader::Loaded));
    QSharedPointer<DeviceTable> store(new DeviceTable);
    QVERIFY(loader->loadDevices(store, groupSets()));
    QVERIFY(store->devices.isEmpty());
}

void tst_FileContents::hugeProjectStaysWithinTheTable()
{
    // Far more entries than a bus can hold, and a parameter with a huge list.
    constexpr int Entries = 20000;
    // Last = 19999 falls on address 19999 % 64 = 31, after many earlier entries there. The table
    // must hold 64 records, and the last entry's name and 100000-element list must be the ones
    // kept.
    constexpr int Last = Entries - 1;
    QJsonArray entries;
    QJsonArray bigList;
    for (int i = 0; i < 100000; ++i)
        bigList.append(i);
    for (int i = 0; i < Entries; ++i) {
        entries.append(QJsonObject {{QStringLiteral("deviceclass"), 1},
                                    {QStringLiteral("address"), i % 64},
                                    {QStringLiteral("name"), QStringLiteral("N%1").arg(i)},
                                    {QStringLiteral("data"),
                                     QJsonObject {{QLatin1String(ParamKey::MaxLevel), i},
                                                  {QLatin1String(ParamKey::CurColourValue),
                                                   i == Last ? bigList : QJsonArray()}}}});
    }
    QVERIFY(writeFile(path(QStringLiteral("huge.pro")),
                      fileWith(FileLoader::ProjectFile, QStringLiteral("dali102"), entries)));
    const auto loader
            = FileLoader::getLoader(FileLoader::ProjectFile).dynamicCast<ProjectFileLoader>();
    QCOMPARE(loader->load(FileLoader::ProjectFile, path(QStringLiteral("huge.pro"))),
             int(FileLoader::Loaded));
    QSharedPointer<DeviceTable> store(new DeviceTable);
    QVERIFY(loader->loadDevices(store, groupSets()));
    QCOMPARE(store->devices.size(), 64);
    const QSharedPointer<DeviceData> last = store->device(Last % 64);
    QCOMPARE(last->name(), QStringLiteral("N%1").arg(Last));
    QCOMPARE(last->value(QLatin1String(ParamKey::CurColourValue)).toList().size(), 100000);
}

void tst_FileContents::sequenceRoundTrip()
{
    const auto loader
            = FileLoader::getLoader(FileLoader::SequenceFile).dynamicCast<InstructSEQFileLoader>();
    // Steps are plain JSON objects, with or without address and delay; the round trip must give
    // the array back unchanged.
    const QJsonArray steps {
            QJsonObject {{QStringLiteral("name"), QStringLiteral("RESET")},
                         {QStringLiteral("code"), 0x0120},
                         {QStringLiteral("address"), 3},
                         {QStringLiteral("delay"), 100}},
            QJsonObject {{QStringLiteral("name"), QStringLiteral("QUERY STATUS")},
                         {QStringLiteral("code"), 0x0190}},
    };
    // setData must come before save, which writes the steps handed in.
    QVERIFY(loader->setData(steps));
    QCOMPARE(loader->save(path(QStringLiteral("steps.seq"))), int(FileLoader::Saved));
    QCOMPARE(loader->load(FileLoader::SequenceFile, path(QStringLiteral("steps.seq"))),
             int(FileLoader::Loaded));
    QJsonArray read;
    QVERIFY(loader->getData(read));
    QCOMPARE(read, steps);
}

void tst_FileContents::sequenceContentChecks_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("loadResult");
    QTest::addColumn<bool>("hasSteps");
    QTest::addColumn<int>("steps");

    // getData succeeds only when data holds an array, whatever its elements. An object, a number
    // or no data all load but yield no steps, and a device file is refused at load.
    QTest::newRow("steps are a number")
            << fileWith(FileLoader::SequenceFile, QStringLiteral("data"), 5)
            << int(FileLoader::Loaded) << false << 0;
    QTest::newRow("steps are an object")
            << fileWith(FileLoader::SequenceFile, QStringLiteral("data"),
                        QJsonObject {{QStringLiteral("name"), QStringLiteral("OFF")}})
            << int(FileLoader::Loaded) << false << 0;
    QTest::newRow("no steps") << QJsonDocument(header(FileLoader::SequenceFile)).toJson()
                              << int(FileLoader::Loaded) << false << 0;
    QTest::newRow("steps of any shape")
            << fileWith(FileLoader::SequenceFile, QStringLiteral("data"),
                        QJsonArray {1, QStringLiteral("x"), QJsonValue()})
            << int(FileLoader::Loaded) << true << 3;
    QTest::newRow("a device file")
            << fileWith(FileLoader::DeviceFile, QStringLiteral("data"), QJsonArray {})
            << int(FileLoader::NotExpectedKind) << false << 0;
}

void tst_FileContents::sequenceContentChecks()
{
    QFETCH(QByteArray, content);
    QFETCH(int, loadResult);
    QFETCH(bool, hasSteps);
    QFETCH(int, steps);

    const auto loader
            = FileLoader::getLoader(FileLoader::SequenceFile).dynamicCast<InstructSEQFileLoader>();
    QVERIFY(writeFile(path(QStringLiteral("check.seq")), content));
    QCOMPARE(loader->load(FileLoader::SequenceFile, path(QStringLiteral("check.seq"))), loadResult);
    // Pre-filled so the test shows that a failed getData leaves the array untouched.
    QJsonArray read {QStringLiteral("left over")};
    QCOMPARE(loader->getData(read), hasSteps);
    if (hasSteps)
        QCOMPARE(read.size(), steps);
    else
        QCOMPARE(read, QJsonArray {QStringLiteral("left over")});
}

QTEST_GUILESS_MAIN(tst_FileContents)
#include "tst_filecontents.moc"
