// Tests of the per-device parameter store and the default set of group and folder nodes.

#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "data/virtual102data.h"
#include "helper_variant.h"

#include <QAtomicInt>
#include <QMetaType>
#include <QScopedPointer>
#include <QThread>
#include <QtTest>

namespace {

// Builds a list of QMetaType::Int elements, the element kind sameKindAndValue demands where
// defaults are compared, unlike the unsigned or double lists written out by hand in the data rows.
QVariantList ints(std::initializer_list<int> values)
{
    QVariantList list;
    for (int v : values)
        list.append(v);
    return list;
}

} // namespace

// Qt Test calls initTestCase before every other slot and runs each _data slot to fill the rows of
// its same-named test.
class TestDeviceData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void constructionNamesDeviceByAddress_data();
    void constructionNamesDeviceByAddress();
    void valueReturnsStoredValueOrDefault();
    void setValueReplacesExistingValue();
    void setParamsMergesWithoutRemovingKeys();
    void paramClassTravelsByName();
    void typedMarkLastsUntilConfirmedOrReplaced_data();
    void typedMarkLastsUntilConfirmedOrReplaced();

    void intListChecksShapeOfStoredList_data();
    void intListChecksShapeOfStoredList();

    void virtualSetHasDefaultIdentity();
    void virtualSetDefaults_data();
    void virtualSetDefaults();

    void readerNeverSeesHalfOfAGroupedWrite();
};

void TestDeviceData::initTestCase()
{
    // Must run before paramClassTravelsByName, whose QMetaType::type lookups only find names that
    // have already been registered.
    DeviceData::registerMetaTypes();
}

void TestDeviceData::constructionNamesDeviceByAddress_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("name");

    // The name is always "A" followed by the address, whatever the class: 12 gives "A12", and -1
    // gives "A-1" with its sign kept.
    QTest::newRow("control gear 12") << int(DeviceData::Class102) << 12 << "A12";
    QTest::newRow("control device 69") << int(DeviceData::Class103) << 69 << "A69";
    QTest::newRow("groups folder -1") << int(DeviceData::ClassVirtual102) << -1 << "A-1";
}

void TestDeviceData::constructionNamesDeviceByAddress()
{
    QFETCH(int, deviceClass);
    QFETCH(int, address);
    QFETCH(QString, name);

    const DeviceData data(deviceClass, address);
    QCOMPARE(data.name(), name);
    QCOMPARE(data.deviceClass(), deviceClass);
    QCOMPARE(data.address(), address);
    QVERIFY(data.params().isEmpty());
    QCOMPARE(data.pageIndex(), 0);
}

void TestDeviceData::valueReturnsStoredValueOrDefault()
{
    DeviceData data(DeviceData::Class102, 3);
    // With a default, an absent key yields that default; without one it yields an invalid
    // QVariant, and contains agrees that nothing is stored.
    QCOMPARE(data.value(ParamKey::MinLevel, 42), QVariant(42));
    QVERIFY(!data.value(ParamKey::MinLevel).isValid());
    QVERIFY(!data.contains(ParamKey::MinLevel));

    data.setValue(ParamKey::MinLevel, 7u);
    // Once a value is stored it replaces the default, so 42 is no longer returned.
    QCOMPARE(data.value(ParamKey::MinLevel, 42), QVariant(7u));
    // Keys are case-sensitive.
    QCOMPARE(data.value(QStringLiteral("minlevel"), 42), QVariant(42));
}

void TestDeviceData::setValueReplacesExistingValue()
{
    DeviceData data(DeviceData::Class102, 3);
    // setValue reports success both when it adds a key and when it overwrites one. The second
    // write replaces 200 with 254 and leaves a single entry.
    QVERIFY(data.setValue(ParamKey::MaxLevel, 200));
    QVERIFY(data.setValue(ParamKey::MaxLevel, 254));
    QVERIFY(data.contains(ParamKey::MaxLevel));
    QCOMPARE(data.value(ParamKey::MaxLevel), QVariant(254));
    QCOMPARE(data.params().size(), 1);
}

void TestDeviceData::setParamsMergesWithoutRemovingKeys()
{
    DeviceData data(DeviceData::Class102, 3);
    data.setValue(ParamKey::MinLevel, 1);
    data.setValue(ParamKey::MaxLevel, 2);
    // setParams merges key by key: MaxLevel goes from 2 to 250, CurrentLevel is added, and
    // MinLevel, absent from the argument, keeps 1.
    data.setParams({{ParamKey::MaxLevel, 250}, {ParamKey::CurrentLevel, 100}});

    const QVariantHash expected {
            {ParamKey::MinLevel, 1}, {ParamKey::MaxLevel, 250}, {ParamKey::CurrentLevel, 100}};
    QCOMPARE(data.params(), expected);
}

void TestDeviceData::paramClassTravelsByName()
{
    // The id found from the type's name must equal the one the template gives, for the enum and
    // for the shared pointer alike.
    const int classType = QMetaType::type("DeviceData::ParamClass");
    QCOMPARE(classType, qMetaTypeId<DeviceData::ParamClass>());
    const int pointerType = QMetaType::type("QSharedPointer<DeviceData>");
    QCOMPARE(pointerType, qMetaTypeId<QSharedPointer<DeviceData>>());

    // A queued connection copies its arguments through these registrations.
    const QVariant packed = QVariant::fromValue(DeviceData::ClassVirtual102);
    // The packed variant carries the enum's own metatype, not int, and unpacks to the same
    // enumerator.
    QCOMPARE(packed.userType(), classType);
    QCOMPARE(packed.value<DeviceData::ParamClass>(), DeviceData::ClassVirtual102);
}

void TestDeviceData::typedMarkLastsUntilConfirmedOrReplaced_data()
{
    // What happens to the key after the user typed 0 for it; whether it is still to be
    // written and the value it then holds.
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QVariant>("value");

    // With "then" empty, none of the branches below runs, so the mark and the typed 0 must survive
    // the write to another key on their own.
    QTest::newRow("nothing") << "" << true << QVariant(0);
    QTest::newRow("the unit confirmed it") << "confirmed" << false << QVariant(0);
    // clearTyped(key, 0) confirms only the value 0. After 7 was typed over it, that confirmation
    // is stale, so the mark and the 7 stay.
    QTest::newRow("typed again before the unit confirmed the first")
            << "typed again, confirmed" << true << QVariant(7);
    // A value read from the unit through setParams, or set from a file through setValue, replaces
    // the typed one and drops the mark, leaving 12u or 1000.0.
    QTest::newRow("read from the unit") << "read" << false << QVariant(12u);
    QTest::newRow("loaded from a file") << "file" << false << QVariant(1000.0);
}

void TestDeviceData::typedMarkLastsUntilConfirmedOrReplaced()
{
    QFETCH(QString, then);
    QFETCH(bool, typed);
    QFETCH(QVariant, value);

    const QString key = QLatin1String(ParamKey::LampStartCntResettable);
    const QString other = QLatin1String(ParamKey::LampLife);
    DeviceData data(DeviceData::Class102, 2);
    QVERIFY(!data.isTyped(key));
    data.setTypedValue(key, 0);
    data.setValue(other, 5); // another key leaves the mark alone
    if (then == QLatin1String("confirmed")) {
        data.clearTyped(key, 0);
    } else if (then == QLatin1String("typed again, confirmed")) {
        data.setTypedValue(key, 7);
        data.clearTyped(key, 0);
    } else if (then == QLatin1String("read"))
        data.setParams({{key, 12u}});
    else if (then == QLatin1String("file"))
        data.setValue(key, 1000.0);

    QCOMPARE(data.isTyped(key), typed);
    QCOMPARE(data.value(key), value);
    QVERIFY(!data.isTyped(other));
}

void TestDeviceData::intListChecksShapeOfStoredList_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("list");
    QTest::addColumn<int>("second"); // intListAt index 1, default -1

    // ok is true for any list whose elements are all numbers fitting in int, empty and short lists
    // included. An absent key, a scalar, text, a string list, a text or list element, or a number
    // beyond int gives ok false and an empty list.
    QTest::newRow("absent") << QVariant() << false << QList<int>() << -1;
    QTest::newRow("ints") << QVariant(ints({32, 182})) << true << QList<int> {32, 182} << 182;
    QTest::newRow("unsigned") << QVariant(QVariantList {8u, 50u}) << true << QList<int> {8, 50}
                              << 50;
    // Doubles, as a file brings them back, still count: 32.0 and 182.0 give 32 and 182.
    QTest::newRow("doubles from a file")
            << QVariant(QVariantList {32.0, 182.0}) << true << QList<int> {32, 182} << 182;
    // A one-element list reads ok, but index 1 is past its end, so intListAt falls back to the
    // default -1.
    QTest::newRow("too short") << QVariant(ints({255})) << true << QList<int> {255} << -1;
    QTest::newRow("empty") << QVariant(QVariantList()) << true << QList<int>() << -1;
    QTest::newRow("not a list") << QVariant(32) << false << QList<int>() << -1;
    QTest::newRow("text") << QVariant(QStringLiteral("32,182")) << false << QList<int>() << -1;
    QTest::newRow("string list") << QVariant(QStringList {"32", "182"}) << false << QList<int>()
                                 << -1;
    QTest::newRow("text element") << QVariant(QVariantList {32, QStringLiteral("182")}) << false
                                  << QList<int>() << -1;
    QTest::newRow("nested list") << QVariant(QVariantList {32, QVariant(ints({182}))}) << false
                                 << QList<int>() << -1;
    // One element out of int range, 1e12 or 2^32, refuses the whole list rather than just that
    // element.
    QTest::newRow("double beyond int")
            << QVariant(QVariantList {32, 1e12}) << false << QList<int>() << -1;
    QTest::newRow("64-bit beyond int")
            << QVariant(QVariantList {32, QVariant(Q_UINT64_C(0x100000000))}) << false
            << QList<int>() << -1;
}

void TestDeviceData::intListChecksShapeOfStoredList()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, ok);
    QFETCH(QList<int>, list);
    QFETCH(int, second);

    DeviceData data(DeviceData::Class102, 1);
    // An invalid row value leaves the key unset, which gives the absent case.
    if (stored.isValid())
        data.setValue(ParamKey::CurColourValue, stored);

    // Primed with the opposite of the expected flag, so the comparison proves intList writes ok on
    // every path.
    bool actualOk = !ok;
    QCOMPARE(data.intList(ParamKey::CurColourValue, &actualOk), list);
    QCOMPARE(actualOk, ok);
    QCOMPARE(data.intListAt(ParamKey::CurColourValue, 1, -1), second);
    // A negative index gives the default, whatever is stored.
    QCOMPARE(data.intListAt(ParamKey::CurColourValue, -1, -1), -1);
}

void TestDeviceData::virtualSetHasDefaultIdentity()
{
    // The record at 16 holds 61 defaults: the 29 named keys of virtualSetDefaults_data plus a
    // level and a colour for each of the 16 scenes.
    const Virtual102Data data(Virtual102Data::DevicesFolderAddress);
    QCOMPARE(data.name(), QStringLiteral("A16"));
    QCOMPARE(data.deviceClass(), int(DeviceData::ClassVirtual102));
    QCOMPARE(data.address(), 16);
    QCOMPARE(data.pageIndex(), 0);
    QCOMPARE(data.params().size(), 61);
}

void TestDeviceData::virtualSetDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");

    // One list is shared by the power-on, system-failure and current colour rows. It is built with
    // ints(), so its elements are Int.
    const QVariant tc182 = ints({32, 182});
    const struct
    {
        const char *key;
        QVariant value;
    } rows[] = {
            {ParamKey::DeviceTypes, ints({8, 50})},
            {ParamKey::ColourTypeFeatures, 2},
            {ParamKey::PoweronLevel, 229},
            {ParamKey::PoweronColourValue, tc182},
            {ParamKey::SystemFailureLevel, 229},
            {ParamKey::SystemFailureColourValue, tc182},
            {ParamKey::FadeTimeRate, 19},
            {ParamKey::ExtendFadeTime, 0},
            {ParamKey::MinPhyLevel, 0},
            {ParamKey::MinLevel, 0},
            {ParamKey::MaxLevel, 254},
            {ParamKey::ColourTcPhyCoolest, 85},
            {ParamKey::ColourTcPhyWarmest, 1000},
            {ParamKey::ColourTcCoolest, 85},
            {ParamKey::ColourTcWarmest, 1000},
            {ParamKey::CurColourValue, tc182},
            {ParamKey::CurrentLevel, 229},
            {ParamKey::LampManufactureYY, 255},
            {ParamKey::LampManufactureWW, 255},
            {ParamKey::NomialInputPower, 65535},
            {ParamKey::MinLevelPower, 65535},
            {ParamKey::MinNomialAC, 65535},
            {ParamKey::MaxNomialAC, 65535},
            {ParamKey::NomialLightOut, 16777215},
            {ParamKey::Cri, 255},
            {ParamKey::Cct, 65535},
            {ParamKey::LightDistributionType, 65535},
            {ParamKey::LuminaireColor, QByteArray()},
            {ParamKey::LuminaireIdentificatiion, QByteArray()},
    };
    // Each key is also the row's name, so a failing row names the key it checked.
    for (const auto &row : rows)
        QTest::newRow(row.key) << QString::fromLatin1(row.key) << row.value;

    // Spelled out rather than built with the key helpers, to pin the stored names.
    for (int scene = 0; scene < 16; ++scene) {
        // Gives names such as "scene.0.level" and "scene.15.colorValue". Every scene defaults to
        // level 255 and a one-element colour list of 255.
        const QByteArray level = "scene." + QByteArray::number(scene) + ".level";
        const QByteArray colour = "scene." + QByteArray::number(scene) + ".colorValue";
        QTest::newRow(level.constData()) << QString::fromLatin1(level) << QVariant(255);
        QTest::newRow(colour.constData()) << QString::fromLatin1(colour) << QVariant(ints({255}));
    }
}

void TestDeviceData::virtualSetDefaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, expected);

    // Checked on the set at address 3. sameKindAndValue requires the exact metatype, so 229 stored
    // as unsigned or as 229.0 would fail where an int is expected. The message prints the stored
    // type.
    const Virtual102Data data(3);
    QVERIFY(data.contains(key));
    const QVariant actual = data.value(key);
    QVERIFY2(sameKindAndValue(actual, expected),
             qPrintable(QStringLiteral("%1 holds %2 of type %3")
                                .arg(key, actual.toString(), actual.typeName())));
}

void TestDeviceData::readerNeverSeesHalfOfAGroupedWrite()
{
    const int rounds = 20000;
    DeviceData data(DeviceData::Class102, 5);
    data.setParams({{ParamKey::MinLevel, 0}, {ParamKey::MaxLevel, 0}});

    QAtomicInt torn = 0;
    QAtomicInt writerDone = 0;
    // The writer always sets MinLevel and MaxLevel together to the same i, so a snapshot where
    // they differ means params() was taken between the two. The scene, name and address calls only
    // add concurrent load.
    QScopedPointer<QThread> writer(QThread::create([&] {
        for (int i = 1; i <= rounds; ++i) {
            data.setParams({{ParamKey::MinLevel, i}, {ParamKey::MaxLevel, i}});
            data.setValue(ParamKey::sceneLevelKey(i % 16), i);
            data.setName(QString::number(i));
            data.setAddress(i % 64);
        }
        // storeRelease pairs with the reader's loadAcquire, so once the reader sees the flag, the
        // writer's loop has ended.
        writerDone.storeRelease(1);
    }));
    QScopedPointer<QThread> reader(QThread::create([&] {
        int reads = 0;
        // The reader loops until the writer has finished and it has made at least as many reads as
        // there are rounds. Its reads therefore span the whole write phase even if it starts late.
        while (!writerDone.loadAcquire() || reads < rounds) {
            const QVariantHash snapshot = data.params();
            if (snapshot.value(ParamKey::MinLevel) != snapshot.value(ParamKey::MaxLevel))
                torn.ref();
            data.value(ParamKey::sceneLevelKey(reads % 16));
            data.name().size();
            data.address();
            ++reads;
        }
    }));
    writer->start();
    reader->start();
    // Each wait is capped at 60 seconds and returns false on timeout, which fails the test instead
    // of hanging it.
    QVERIFY(writer->wait(60000));
    QVERIFY(reader->wait(60000));

    QCOMPARE(torn.loadAcquire(), 0);
    // Once both threads are joined, the last round's values must be in place: MaxLevel and name
    // from round 20000.
    QCOMPARE(data.value(ParamKey::MaxLevel), QVariant(rounds));
    QCOMPARE(data.name(), QString::number(rounds));
}

QTEST_GUILESS_MAIN(TestDeviceData)
#include "tst_devicedata.moc"
