// Tests of the settings file: defaults for a missing, foreign or damaged file, a valid file
// used as found, the language stored over the other keys, and the translation per language.

#include "mainwindow/softwaresettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

// Checks how the settings file at one path in a temporary folder is loaded, written and read back
// through the SoftwareSettings functions. The test and readFile() go through encode() and
// decode(), so the expected objects and what is on disk are compared in the same form. init()
// deletes the file before every test, so each test starts from a missing file unless it writes its
// own bytes first. Files that cannot be used must be replaced by defaultSoftwareConfig(). Files
// with the expected magic must be kept byte for byte. storeLanguage() is checked for keeping the
// other keys.
class tst_SoftwareSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void missingFileIsCreatedWithTheDefaults();
    void validFileIsUsedAsFoundAndNotRewritten();
    void unusableFileIsReplacedByTheDefaults_data();
    void unusableFileIsReplacedByTheDefaults();
    void languageSwitchKeepsTheOtherKeys();
    void shorterDocumentOverALongerOneReadsBack();
    void languageSwitchOnAMissingFileWritesOnlyTheLanguage();
    void translationFilePerLanguage_data();
    void translationFilePerLanguage();

private:
    // Returns an empty array when the file cannot be opened, so a missing file reads the same as
    // an empty one.
    QByteArray readFile() const;
    void writeFile(const QByteArray &bytes) const;

    // One folder serves every test; only the file inside it is removed between tests.
    QTemporaryDir m_dir;
    QString m_path;
};

QByteArray tst_SoftwareSettings::readFile() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void tst_SoftwareSettings::writeFile(const QByteArray &bytes) const
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void tst_SoftwareSettings::init()
{
    QVERIFY(m_dir.isValid());
    // Runs before every test function, so no test sees the file another one left behind.
    m_path = m_dir.filePath(QStringLiteral("software.conf"));
    QFile::remove(m_path);
}

void tst_SoftwareSettings::missingFileIsCreatedWithTheDefaults()
{
    const QJsonObject settings = SoftwareSettings::load(m_path);
    QCOMPARE(settings, SoftwareSettings::defaultSoftwareConfig());

    const QJsonObject stored = SoftwareSettings::decode(readFile());
    QCOMPARE(stored, SoftwareSettings::defaultSoftwareConfig());
    QCOMPARE(stored.size(), 9);
    QCOMPARE(stored.value("magic").toString(), QStringLiteral("Tarvik"));
    QCOMPARE(stored.value("version").toString(), QStringLiteral("1.0.0"));
    QCOMPARE(stored.value("logPath").toString(),
             QDir::homePath() + QStringLiteral("/AppData/Local/Orvel_Hub/log"));
    // The fallbacks given to toBool, toString and toInt below differ from the expected values, so
    // a key that is missing or of the wrong type fails instead of passing by its fallback.
    QCOMPARE(stored.value("logEnable").toBool(true), false);
    QCOMPARE(stored.value("logTriggerWhen").toInt(), 1000);
    QCOMPARE(stored.value("customFilter").toString(QStringLiteral("x")), QString());
    QCOMPARE(stored.value("filterMode").toInt(), 1);
    QCOMPARE(stored.value("filterFlag").toInt(-1), 0);
    // Nine keys are counted above, so the language key is the ninth one besides the eight checked
    // by name.
    QCOMPARE(SoftwareSettings::language(stored), SoftwareSettings::Chinese);

    // The log folder is named, never made.
    QVERIFY(!QDir(QDir::homePath() + QStringLiteral("/AppData/Local/Orvel_Hub/log")).exists());
}

void tst_SoftwareSettings::validFileIsUsedAsFoundAndNotRewritten()
{
    const QJsonObject own {{"magic", "Tarvik"}, {"language", 1}};
    const QByteArray bytes = SoftwareSettings::encode(own);
    writeFile(bytes);

    const QJsonObject settings = SoftwareSettings::load(m_path);
    QCOMPARE(settings, own);
    QCOMPARE(SoftwareSettings::language(settings), SoftwareSettings::English);
    // Comparing the raw bytes shows load() did not write the file again, even with the same
    // content.
    QCOMPARE(readFile(), bytes);
}

void tst_SoftwareSettings::unusableFileIsReplacedByTheDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The base for the truncated rows, so they differ from a usable file only by their length.
    const QByteArray valid = SoftwareSettings::encode({{"magic", "Tarvik"}, {"language", 1}});
    QTest::newRow("magic in another case")
            << SoftwareSettings::encode({{"magic", "tarvik"}, {"language", 1}});
    QTest::newRow("no magic") << SoftwareSettings::encode({{"language", 1}});
    QTest::newRow("magic not a string")
            << SoftwareSettings::encode({{"magic", 7}, {"language", 1}});
    QTest::newRow("plain-text JSON")
            << QJsonDocument(QJsonObject {{"magic", "Tarvik"}, {"language", 1}}).toJson();
    QTest::newRow("empty") << QByteArray();
    // Only the first six bytes remain.
    QTest::newRow("shorter than the header") << valid.left(6);
    QTest::newRow("cut short") << valid.left(valid.size() - 4);
    // Keeps the first eight bytes and overwrites every byte after them, so only the body is
    // changed.
    QByteArray spoiled = valid;
    for (int i = 8; i < spoiled.size(); ++i)
        spoiled[i] = char(0xA5);
    QTest::newRow("damaged body") << spoiled;
    // The deprecated binary JSON writer gives a document that holds an array, not an object, so it
    // must be refused as well.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QTest::newRow("binary array") << QJsonDocument(QJsonArray {"magic", "Tarvik"}).toBinaryData();
    QT_WARNING_POP
}

void tst_SoftwareSettings::unusableFileIsReplacedByTheDefaults()
{
    QFETCH(QByteArray, bytes);
    writeFile(bytes);

    // The file on disk must be replaced, not only ignored, so the second check decodes what is
    // stored now.
    QCOMPARE(SoftwareSettings::load(m_path), SoftwareSettings::defaultSoftwareConfig());
    QCOMPARE(SoftwareSettings::decode(readFile()), SoftwareSettings::defaultSoftwareConfig());
}

void tst_SoftwareSettings::languageSwitchKeepsTheOtherKeys()
{
    QJsonObject settings = SoftwareSettings::defaultSoftwareConfig();
    // A changed version tells a kept file apart from one that was reset to the defaults.
    settings.insert("version", "9.9.9");
    writeFile(SoftwareSettings::encode(settings));

    QVERIFY(SoftwareSettings::storeLanguage(SoftwareSettings::English, m_path));

    settings.insert("language", SoftwareSettings::English);
    QCOMPARE(SoftwareSettings::load(m_path), settings);
}

void tst_SoftwareSettings::shorterDocumentOverALongerOneReadsBack()
{
    QJsonObject longer {{"magic", "Tarvik"}, {"language", 0}};
    longer.insert("customFilter", QString(200, QLatin1Char('x')));
    writeFile(SoftwareSettings::encode(longer));
    const qint64 oldSize = readFile().size();

    // Stands for a document that came out shorter than the file it is written over.
    QFile file(m_path);
    // Opened without Truncate, so the shorter document overwrites only the start and the old tail
    // stays behind; the unchanged size proves it. load() must still return just the shorter
    // document, so decoding has to ignore the leftover bytes.
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QJsonObject shorter {{"magic", "Tarvik"}, {"language", 1}};
    QVERIFY(file.write(SoftwareSettings::encode(shorter)) > 0);
    file.close();
    QCOMPARE(readFile().size(), oldSize);

    QCOMPARE(SoftwareSettings::load(m_path), shorter);
    QVERIFY(SoftwareSettings::storeLanguage(SoftwareSettings::Chinese, m_path));
    QCOMPARE(SoftwareSettings::language(SoftwareSettings::load(m_path)), SoftwareSettings::Chinese);
}

void tst_SoftwareSettings::languageSwitchOnAMissingFileWritesOnlyTheLanguage()
{
    // With no file to start from, storeLanguage() writes an object that holds the language key
    // alone.
    QVERIFY(SoftwareSettings::storeLanguage(SoftwareSettings::UnknownLanguage, m_path));
    const QJsonObject expected {{"language", SoftwareSettings::UnknownLanguage}};
    QCOMPARE(SoftwareSettings::decode(readFile()), expected);

    // Without its magic the file is not ours any more: the next start uses the defaults.
    QCOMPARE(SoftwareSettings::load(m_path), SoftwareSettings::defaultSoftwareConfig());
}

void tst_SoftwareSettings::translationFilePerLanguage_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("file");

    // In these rows only the number 0, a missing key and a text value give the Chinese file; 1, 5
    // and -1 all give the English one.
    const QString chinese = QStringLiteral("./language/zh/Lumora_CN.qm");
    const QString english = QStringLiteral("./language/en/Lumora_EN.qm");
    QTest::newRow("0") << QJsonObject {{"language", 0}} << chinese;
    QTest::newRow("1") << QJsonObject {{"language", 1}} << english;
    QTest::newRow("5") << QJsonObject {{"language", 5}} << english;
    QTest::newRow("-1") << QJsonObject {{"language", -1}} << english;
    QTest::newRow("missing") << QJsonObject {} << chinese;
    QTest::newRow("text") << QJsonObject {{"language", "1"}} << chinese;
}

void tst_SoftwareSettings::translationFilePerLanguage()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QString, file);
    QCOMPARE(SoftwareSettings::translationFile(SoftwareSettings::language(settings)), file);
}

QTEST_GUILESS_MAIN(tst_SoftwareSettings)
#include "tst_softwaresettings.moc"
