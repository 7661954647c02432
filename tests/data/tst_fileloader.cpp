// Tests of the file-loader registry, the common file header, the result codes and the
// conversion of parameter values to and from file content.

#include "data/devicefileloader.h"
#include "data/fileloader.h"
#include "data/instructseqfileloader.h"
#include "data/paramjson.h"
#include "data/paramkeys.h"
#include "data/projectfileloader.h"
#include "helper_variant.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Key the tests put their content under; a saved file holds it beside the header keys, so a save
// of content plus header gives five keys in saveWritesHeaderAndContent.
const char ContentKey[] = "data";

// A loader of any type whose document the test can fill and inspect, standing in for the
// content operations of the real loaders.
class DocumentLoader : public FileLoader
{
public:
    using FileLoader::FileLoader;
    // Gives direct access to the loader's document: assigning it before save sets what is written,
    // and reading it after load shows what was read.
    QJsonDocument &document() { return doc; }
};

// Returns an empty object when the file cannot be opened or its text is not a JSON object, since
// QJsonDocument::object() is empty for anything else.
QJsonObject readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// True only if the file opened and every byte was written; WriteOnly truncates an existing file
// first.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Uses the default indented JSON format, the same text a test would get from a hand-written file.
QByteArray toBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

} // namespace

class TestFileLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void registryHoldsOneLoaderPerFileType();
    void startupCreatesLocalLibOnce();

    void loadChecksHeader_data();
    void loadChecksHeader();
    void saveWritesHeaderAndContent();
    void saveReplacesLongerFile();
    void saveFailureLeavesTargetAlone_data();
    void saveFailureLeavesTargetAlone();
    void saveThatCannotWriteKeepsOldFile_data();
    void saveThatCannotWriteKeepsOldFile();

    void valuesSurviveLoadSaveLoad_data();
    void valuesSurviveLoadSaveLoad();

private:
    // Stands in as the home folder for the whole run, so the folders start-up creates land in a
    // temporary place.
    QTemporaryDir m_home;
    // Holds the files each test writes; init empties it before every test but keeps the folder
    // itself.
    QTemporaryDir m_dir;
    QJsonObject m_header; // the header keys as a save writes them
};

void TestFileLoader::initTestCase()
{
    // Start-up creates folders under the home folder; never touch the real one.
    QVERIFY(m_home.isValid());
    QVERIFY(m_dir.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QCOMPARE(QDir::homePath(), m_home.path());
    FileLoader::initRegistry();

    // A save of an empty document writes the header alone, which gives the reference header every
    // later row copies and changes.
    DocumentLoader loader(FileLoader::DeviceFile);
    const QString path = m_dir.filePath(QStringLiteral("reference.dev"));
    QCOMPARE(loader.save(path), int(FileLoader::Saved));
    m_header = readObject(path);
    // The magic must be non-empty, or the upper- and lower-case rows would not change it and would
    // test nothing.
    QVERIFY(!m_header.value(QStringLiteral("magic")).toString().isEmpty());
}

void TestFileLoader::init()
{
    // Every test works in a clean folder.
    QDir dir(m_dir.path());
    // Files and sub-folders both go, so a folder made by the "a folder" row or by
    // saveFailureLeavesTargetAlone cannot leak into the next test.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFileInfo info(dir.filePath(entry));
        if (info.isDir())
            QDir(info.filePath()).removeRecursively();
        else
            dir.remove(entry);
    }
}

void TestFileLoader::registryHoldsOneLoaderPerFileType()
{
    const auto device = FileLoader::getLoader(FileLoader::DeviceFile);
    const auto project = FileLoader::getLoader(FileLoader::ProjectFile);
    const auto sequence = FileLoader::getLoader(FileLoader::SequenceFile);
    QVERIFY(device.dynamicCast<DeviceFileLoader>());
    QVERIFY(project.dynamicCast<ProjectFileLoader>());
    QVERIFY(sequence.dynamicCast<InstructSEQFileLoader>());
    // A second lookup of the same type gives the same shared object, not a new loader.
    QCOMPARE(FileLoader::getLoader(FileLoader::ProjectFile), project);
    // Type numbers outside the three registered ones, above or below, give a null pointer.
    QVERIFY(FileLoader::getLoader(3).isNull());
    QVERIFY(FileLoader::getLoader(-1).isNull());

    // Each registered loader writes its own file type.
    const QString path = m_dir.filePath(QStringLiteral("p.pro"));
    QCOMPARE(project->save(path), int(FileLoader::Saved));
    QCOMPARE(readObject(path).value(QStringLiteral("filetype")).toInt(), 1);
    // The first argument of load is the type the caller expects, not the loader's own: the
    // sequence loader rejects the project file when asked for a sequence file and accepts it when
    // asked for a project file.
    QCOMPARE(sequence->load(FileLoader::SequenceFile, path), int(FileLoader::NotExpectedKind));
    QCOMPARE(sequence->load(FileLoader::ProjectFile, path), int(FileLoader::Loaded));
}

void TestFileLoader::startupCreatesLocalLibOnce()
{
    // The local library sits at a fixed path under the home folder, here the temporary one set in
    // initTestCase.
    const QString localLib = QDir::homePath() + QStringLiteral("/AppData/Local/Orvel_Hub/localLib");
    QCOMPARE(FileLoader::localLibPath(), localLib);
    QVERIFY(QFileInfo(localLib).isDir()); // made by initTestCase

    const QString kept = localLib + QStringLiteral("/kept.dev");
    QVERIFY(writeFile(kept, "x"));
    // Running start-up again must keep the existing folder and what is in it, not recreate it
    // empty.
    FileLoader::initRegistry();
    QVERIFY(QFileInfo(localLib).isDir());
    QVERIFY(QFile::exists(kept));
    // The local library lies outside m_dir, so init would not clear this file; it is removed here.
    QVERIFY(QFile::remove(kept));
}

// How a row prepares the input path: written with the row's content, cleared, left absent, or made
// a folder.
enum PathKind { FileWithContent, EmptyPath, MissingFile, Folder };
Q_DECLARE_METATYPE(PathKind)

void TestFileLoader::loadChecksHeader_data()
{
    QTest::addColumn<PathKind>("pathKind");
    QTest::addColumn<QByteArray>("content");
    // Type number the load is told to expect: 0 device, 1 project, 2 sequence, as the rows and the
    // project save show.
    QTest::addColumn<int>("expectedType");
    QTest::addColumn<int>("result");

    // Every variant starts from the reference header with type 2 and some content, so each row
    // changes exactly one thing.
    QJsonObject good = m_header;
    good.insert(QStringLiteral("filetype"), 2);
    good.insert(QLatin1String(ContentKey), QJsonArray {1, 2});
    QJsonObject noType = good;
    noType.remove(QStringLiteral("filetype"));
    QJsonObject textType = good;
    textType.insert(QStringLiteral("filetype"), QStringLiteral("2"));
    const QString magic = m_header.value(QStringLiteral("magic")).toString();
    QJsonObject upperMagic = good;
    upperMagic.insert(QStringLiteral("magic"), magic.toUpper());
    QJsonObject lowerMagic = good;
    lowerMagic.insert(QStringLiteral("magic"), magic.toLower());
    QJsonObject otherMagic = good;
    otherMagic.insert(QStringLiteral("magic"), QStringLiteral("some other program"));
    QJsonObject noMagic = good;
    noMagic.remove(QStringLiteral("magic"));

    const int loaded = FileLoader::Loaded;
    const int wrongKind = FileLoader::NotExpectedKind;
    const int unreadable = FileLoader::Unreadable;
    QTest::newRow("right kind") << FileWithContent << toBytes(good) << 2 << loaded;
    QTest::newRow("another file type") << FileWithContent << toBytes(good) << 1 << wrongKind;
    // A file without a file type is taken as type 0: it loads as a device file and is rejected as
    // a sequence file.
    QTest::newRow("no file type, device expected")
            << FileWithContent << toBytes(noType) << 0 << loaded;
    QTest::newRow("no file type, sequence expected")
            << FileWithContent << toBytes(noType) << 2 << wrongKind;
    // The type must be a JSON number; the text "2" does not count as 2.
    QTest::newRow("file type as text") << FileWithContent << toBytes(textType) << 2 << wrongKind;
    // The magic is compared with its case intact, so both case changes are rejected.
    QTest::newRow("magic upper case") << FileWithContent << toBytes(upperMagic) << 2 << wrongKind;
    QTest::newRow("magic lower case") << FileWithContent << toBytes(lowerMagic) << 2 << wrongKind;
    QTest::newRow("foreign magic") << FileWithContent << toBytes(otherMagic) << 2 << wrongKind;
    QTest::newRow("no magic") << FileWithContent << toBytes(noMagic) << 2 << wrongKind;
    QTest::newRow("not JSON") << FileWithContent << QByteArray("magic=1\nfiletype=2\n") << 2
                              << wrongKind;
    QTest::newRow("JSON array") << FileWithContent << QJsonDocument(QJsonArray {good}).toJson() << 2
                                << wrongKind;
    // An empty file is rejected even when type 0 is expected, so it is not read as a header with
    // no file type.
    QTest::newRow("empty file") << FileWithContent << QByteArray() << 0 << wrongKind;
    // Rows whose path cannot be opened give Unreadable; rows that open but fail the header checks
    // give NotExpectedKind.
    QTest::newRow("empty path") << EmptyPath << QByteArray() << 2 << unreadable;
    QTest::newRow("missing file") << MissingFile << QByteArray() << 2 << unreadable;
    QTest::newRow("a folder") << Folder << QByteArray() << 2 << unreadable;
}

void TestFileLoader::loadChecksHeader()
{
    QFETCH(PathKind, pathKind);
    QFETCH(QByteArray, content);
    QFETCH(int, expectedType);
    QFETCH(int, result);

    // The loader holds an earlier file's content when the row's load happens.
    DocumentLoader loader(FileLoader::SequenceFile);
    const QString earlier = m_dir.filePath(QStringLiteral("earlier.seq"));
    // The earlier document has no "data" key, so its marker can only reach the later save if the
    // failed load kept the old document.
    loader.document() = QJsonDocument(QJsonObject {{QStringLiteral("earlier"), true}});
    QCOMPARE(loader.save(earlier), int(FileLoader::Saved));
    QCOMPARE(loader.load(FileLoader::SequenceFile, earlier), int(FileLoader::Loaded));

    QString path = m_dir.filePath(QStringLiteral("input"));
    switch (pathKind) {
    case FileWithContent:
        QVERIFY(writeFile(path, content));
        break;
    case EmptyPath:
        path.clear();
        break;
    case MissingFile:
        break;
    case Folder:
        QVERIFY(QDir().mkpath(path));
        break;
    }
    // Loads through a loader that already holds the earlier file, so the check below sees whether
    // the row's load replaced or cleared it.
    QCOMPARE(loader.load(expectedType, path), result);

    // A save after the load carries the loaded file's content, and nothing of a file that
    // was rejected or of the one read before it.
    const QString out = m_dir.filePath(QStringLiteral("out.seq"));
    QCOMPARE(loader.save(out), int(FileLoader::Saved));
    const QJsonObject written = readObject(out);
    QVERIFY(!written.contains(QStringLiteral("earlier")));
    // The content key appears exactly when the row's load succeeded: a successful load takes the
    // new file's document and a failed one leaves none.
    QCOMPARE(written.contains(QLatin1String(ContentKey)), result == FileLoader::Loaded);
}

void TestFileLoader::saveWritesHeaderAndContent()
{
    DocumentLoader loader(FileLoader::ProjectFile);
    // An empty path is refused with its own code before anything is written.
    QCOMPARE(loader.save(QString()), int(FileLoader::EmptySavePath));

    const QJsonArray content {QJsonObject {{QStringLiteral("address"), 3}}};
    loader.document() = QJsonDocument(QJsonObject {{QLatin1String(ContentKey), content}});
    const QString path = m_dir.filePath(QStringLiteral("bus.pro"));
    // The text has whole seconds only.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QCOMPARE(loader.save(path), int(FileLoader::Saved));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A newline followed by four spaces and a quote only appears in indented JSON.
    QVERIFY(bytes.contains("\n    \"")); // indented
    const QJsonObject written = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(written.value(QLatin1String(ContentKey)).toArray(), content);
    QCOMPARE(written.value(QStringLiteral("magic")), m_header.value(QStringLiteral("magic")));
    QCOMPARE(written.value(QStringLiteral("version")).toString(), QStringLiteral("1.0.0"));
    // Defaulting to -1 makes a missing or non-numeric type fail, where the plain default of 0
    // could pass by chance.
    QCOMPARE(written.value(QStringLiteral("filetype")).toInt(-1), 1);
    // The stamp is stored under the key "tiem" and no key "time" exists; the test pins that
    // spelling.
    QVERIFY(!written.contains(QStringLiteral("time")));
    const QDateTime stamp
            = QDateTime::fromString(written.value(QStringLiteral("tiem")).toString(), Qt::TextDate);
    QVERIFY(stamp.isValid());
    QCOMPARE(stamp.timeSpec(), Qt::UTC);
    QVERIFY(stamp >= before);
    QVERIFY(stamp <= QDateTime::currentDateTimeUtc());
    // Exactly the magic, version, filetype, tiem and content keys; no other key is written.
    QCOMPARE(written.size(), 5);

    QCOMPARE(loader.load(FileLoader::ProjectFile, path), int(FileLoader::Loaded));
}

void TestFileLoader::saveReplacesLongerFile()
{
    const QString path = m_dir.filePath(QStringLiteral("long.dev"));
    // The old file is more than a hundred times the size of the new one, so any tail left from it
    // would show.
    QVERIFY(writeFile(path, QByteArray(100000, ' ') + "{\"garbage\": 1}"));

    DocumentLoader loader(FileLoader::DeviceFile);
    QCOMPARE(loader.save(path), int(FileLoader::Saved));
    QCOMPARE(loader.load(FileLoader::DeviceFile, path), int(FileLoader::Loaded));
    QVERIFY(!loader.document().object().contains(QStringLiteral("garbage")));
    // The size check proves the old bytes are gone, not only hidden behind valid JSON.
    QVERIFY(QFileInfo(path).size() < 1000);
}

void TestFileLoader::saveFailureLeavesTargetAlone_data()
{
    // Each target fails by the shape of its path: a file used as a folder, a folder where the file
    // should go, or a parent that does not exist.
    QTest::addColumn<QString>("target"); // relative to the test folder

    // Run as root, permissions block nothing, so the writes fail by the shape of the path.
    QTest::newRow("parent is a file") << QStringLiteral("plain.txt/out.dev");
    QTest::newRow("target is a folder") << QStringLiteral("folder.dev");
    QTest::newRow("missing folder") << QStringLiteral("nowhere/out.dev");
}

void TestFileLoader::saveFailureLeavesTargetAlone()
{
    QFETCH(QString, target);

    QDir dir(m_dir.path());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("plain.txt")), "kept"));
    QVERIFY(dir.mkpath(QStringLiteral("folder.dev")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("folder.dev/inside.txt")), "kept too"));
    // The listing taken before the save is compared afterwards, so any file the save leaves in the
    // folder shows up.
    const QStringList entriesBefore = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    DocumentLoader loader(FileLoader::DeviceFile);
    loader.document() = QJsonDocument(QJsonObject {{QLatin1String(ContentKey), 1}});
    // Content is set so the save has something to write; all three targets must still give
    // Unwritable.
    QCOMPARE(loader.save(dir.filePath(target)), int(FileLoader::Unwritable));

    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QCOMPARE(plain.readAll(), QByteArray("kept"));
    QFile inside(dir.filePath(QStringLiteral("folder.dev/inside.txt")));
    QVERIFY(inside.open(QIODevice::ReadOnly));
    QCOMPARE(inside.readAll(), QByteArray("kept too"));
    // No half-written temporary is left behind.
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
}

void TestFileLoader::saveThatCannotWriteKeepsOldFile_data()
{
    // The values are a limit of 0, one of 100 bytes, which is below the size of the 1024-character
    // document, and -1 for no limit.
    QTest::addColumn<qint64>("sizeLimit"); // bytes a file may grow to; -1 no limit
    QTest::addColumn<int>("result");

    // A full disk: the write fails although opening the file worked.
    QTest::newRow("not a single byte") << qint64(0) << int(FileLoader::Unwritable);
    QTest::newRow("part of the document") << qint64(100) << int(FileLoader::Unwritable);
    QTest::newRow("room enough") << qint64(-1) << int(FileLoader::Saved);
}

void TestFileLoader::saveThatCannotWriteKeepsOldFile()
{
    QFETCH(qint64, sizeLimit);
    QFETCH(int, result);

    const QString path = m_dir.filePath(QStringLiteral("kept.dev"));
    const QByteArray old = toBytes(QJsonObject {{QLatin1String(ContentKey), 1}});
    QVERIFY(writeFile(path, old));
    DocumentLoader loader(FileLoader::DeviceFile);
    // The 1024 characters make the document larger than the 100-byte limit, so that row fails
    // partway through the write.
    loader.document() = QJsonDocument(
            QJsonObject {{QLatin1String(ContentKey), QString(1024, QLatin1Char('x'))}});

    // Tests run as root, so only a file-size limit makes the write itself fail; it is set in
    // a child process so the test runner keeps writing its own files.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child, so the save sees the failure.
        std::signal(SIGXFSZ, SIG_IGN);
        if (sizeLimit >= 0) {
            // Soft and hard limit are equal, so the child cannot raise the limit again.
            const rlimit limit {rlim_t(sizeLimit), rlim_t(sizeLimit)};
            // If the limit cannot be set, the child ends with status 100 and never runs the save.
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(100);
        }
        // _exit skips exit handlers and destructors in the forked copy, and the save's result
        // becomes the exit status.
        _exit(loader.save(path));
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // A child killed by a signal is reported as a failure here, not read as an exit code.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), result);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    if (result == FileLoader::Saved) {
        QCOMPARE(QJsonDocument::fromJson(now).object().value(QLatin1String(ContentKey)),
                 QJsonValue(QString(1024, QLatin1Char('x'))));
    } else {
        // A failed save must leave the old file byte for byte as it was.
        QCOMPARE(now, old);
    }
    // No temporary file is left behind either way.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("kept.dev")});
}

void TestFileLoader::valuesSurviveLoadSaveLoad_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    // Every number comes back as a double, because JSON numbers are read as doubles.
    QTest::addColumn<QVariant>("device");  // as read back from a device file; invalid: absent
    QTest::addColumn<QVariant>("project"); // as read back from a project file

    const QVariant maxUInt32 = std::numeric_limits<quint32>::max();
    // 0xFFFFFFFFFFFF is below 2^53, so a double holds it exactly and the device column can compare
    // it as a double.
    const QVariant energy48 = Q_UINT64_C(0xFFFFFFFFFFFF);
    const QVariantList colour {32, 182};
    const QVariantList colourRead {32.0, 182.0};
    const QVariant none;

    QTest::newRow("int") << ParamKey::MaxLevel << QVariant(254) << QVariant(254.0)
                         << QVariant(254.0);
    QTest::newRow("unsigned int, all ones") << ParamKey::ColourTcCoolest << maxUInt32
                                            << QVariant(4294967295.0) << QVariant(4294967295.0);
    QTest::newRow("unsigned 64-bit")
            << ParamKey::ActiveEnergy << energy48 << QVariant(double(0xFFFFFFFFFFFFull)) << none;
    QTest::newRow("signed 64-bit") << ParamKey::GearOperatingTime << QVariant(Q_INT64_C(4000000000))
                                   << QVariant(4e9) << QVariant(4e9);
    QTest::newRow("double") << ParamKey::LampOnTimeResettable << QVariant(3600.25)
                            << QVariant(3600.25) << QVariant(3600.25);
    QTest::newRow("double fraction")
            << ParamKey::PowerFactor << QVariant(0.1) << QVariant(0.1) << QVariant(0.1);
    QTest::newRow("list of ints") << ParamKey::CurColourValue << QVariant(colour)
                                  << QVariant(colourRead) << QVariant(colourRead);
    QTest::newRow("list of unsigned")
            << ParamKey::DeviceTypes << QVariant(QVariantList {6u, 8u, 49u})
            << QVariant(QVariantList {6.0, 8.0, 49.0}) << QVariant(QVariantList {6.0, 8.0, 49.0});
    // The key is built by a helper for scene 3.
    QTest::newRow("empty list") << ParamKey::sceneColorValueKey(3) << QVariant(QVariantList())
                                << QVariant(QVariantList()) << QVariant(QVariantList());
    QTest::newRow("text") << ParamKey::Gtin << QVariant(QStringLiteral("1234567890123"))
                          << QVariant(QStringLiteral("1234567890123"))
                          << QVariant(QStringLiteral("1234567890123"));
    QTest::newRow("empty text") << ParamKey::LuminaireColor << QVariant(QString())
                                << QVariant(QString()) << QVariant(QString());
    QTest::newRow("bool") << ParamKey::BusPowerStatus << QVariant(true) << QVariant(true)
                          << QVariant(true);
    QTest::newRow("bool false") << ParamKey::AutoFlush << QVariant(false) << QVariant(false)
                                << QVariant(false);
    // A byte string is absent after the round trip for both file kinds.
    QTest::newRow("byte string") << ParamKey::LuminaireIdentificatiion
                                 << QVariant(QByteArray("abc")) << none << none;
}

void TestFileLoader::valuesSurviveLoadSaveLoad()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, device);
    QFETCH(QVariant, project);

    // Each file type is paired with its unsigned 64-bit policy and the matching expected column of
    // the row.
    const struct
    {
        int fileType;
        ParamJson::UInt64Policy policy;
        QVariant expected;
    } kinds[] = {
            {FileLoader::DeviceFile, ParamJson::WriteUInt64, device},
            {FileLoader::ProjectFile, ParamJson::SkipUInt64, project},
    };
    for (const auto &kind : kinds) {
        DocumentLoader loader(kind.fileType);
        const QString path = m_dir.filePath(QStringLiteral("round.trip"));
        // Every kind next to a neighbour, so that skipping one never drops the other.
        const QVariantHash params {{key, stored}, {ParamKey::MinLevel, 1}};

        QVariantHash firstLoad;
        QVariantHash secondLoad;
        // Two passes run: the first saves the row's parameters, the second saves what the first
        // load returned, so the second load shows whether a read value survives a second save.
        for (QVariantHash *read : {&firstLoad, &secondLoad}) {
            // The second pass reads firstLoad, which the first pass has filled by then.
            const QVariantHash source = read == &firstLoad ? params : firstLoad;
            loader.document() = QJsonDocument(QJsonObject {
                    {QLatin1String(ContentKey), ParamJson::toJsonObject(source, kind.policy)}});
            QCOMPARE(loader.save(path), int(FileLoader::Saved));
            QCOMPARE(loader.load(kind.fileType, path), int(FileLoader::Loaded));
            *read = ParamJson::fromJsonObject(
                    loader.document().object().value(QLatin1String(ContentKey)).toObject());
        }

        // The neighbour stored as the int 1 comes back as 1.0 in every case, so skipping the row's
        // key never drops it.
        QCOMPARE(firstLoad.value(ParamKey::MinLevel), QVariant(1.0));
        // The key is present exactly when the row expects a value for this file type.
        QCOMPARE(firstLoad.contains(key), kind.expected.isValid());
        if (kind.expected.isValid()) {
            const QVariant actual = firstLoad.value(key);
            QVERIFY2(sameKindAndValue(actual, kind.expected),
                     qPrintable(QStringLiteral("file type %1: %2 of type %3")
                                        .arg(kind.fileType)
                                        .arg(actual.toString(), actual.typeName())));
        }
        // What was read once is written and read again unchanged, kind for kind.
        QCOMPARE(secondLoad.keys().size(), firstLoad.keys().size());
        // Each value from the first load must come back the same on the second, and the key counts
        // above must match.
        for (auto it = firstLoad.cbegin(); it != firstLoad.cend(); ++it)
            QVERIFY2(sameKindAndValue(secondLoad.value(it.key()), it.value()),
                     qPrintable(it.key()));
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestFileLoader)
#include "tst_fileloader.moc"
