/*
 * Reads and writes the settings file as binary JSON. load falls back to a static default object
 * whenever the file is missing or not ours, rewriting the file where it can. storeLanguage
 * rewrites one key in place, and the language value then picks the translation file.
 */
#include "softwaresettings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

const QString SoftwareSettings::DefaultPath = QStringLiteral("./software.conf");

namespace {

const char DefaultVersion[] = "1.0.0";
const char LogFolder[] = "/AppData/Local/Orvel_Hub/log";
const int DefaultLogTriggerWhen = 1000;
const int DefaultFilterMode = 1;
const int DefaultFilterFlag = 0;

const char ChineseTranslation[] = "./language/zh/Lumora_CN.qm";
const char EnglishTranslation[] = "./language/en/Lumora_EN.qm";

bool writeObject(QFile &file, const QJsonObject &object)
{
    const QByteArray bytes = SoftwareSettings::encode(object);
    // True only when every byte was written and the flush succeeded.
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

const QJsonObject &SoftwareSettings::defaultSoftwareConfig()
{
    // Built on the first call and kept; the log path takes the home folder at that moment.
    static const QJsonObject config {
            {MagicKey, MagicValue},
            {VersionKey, DefaultVersion},
            {LogPathKey, QDir::homePath() + QLatin1String(LogFolder)},
            {LogEnableKey, false},
            {LogTriggerWhenKey, DefaultLogTriggerWhen},
            {CustomFilterKey, QString()},
            {FilterModeKey, DefaultFilterMode},
            {FilterFlagKey, DefaultFilterFlag},
            {LanguageKey, Chinese},
    };
    return config;
}

QJsonObject SoftwareSettings::decode(const QByteArray &bytes)
{
    // Binary JSON is deprecated in Qt 5.15 but it is the file's format.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QJsonDocument document = QJsonDocument::fromBinaryData(bytes, QJsonDocument::Validate);
    QT_WARNING_POP
    return document.object();
}

QByteArray SoftwareSettings::encode(const QJsonObject &object)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument(object).toBinaryData();
    QT_WARNING_POP
}

QJsonObject SoftwareSettings::load(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        if (file.open(QIODevice::WriteOnly))
            writeObject(file, defaultSoftwareConfig());
        // The defaults are returned whether or not writing them succeeded.
        return defaultSoftwareConfig();
    }
    if (!file.open(QIODevice::ReadOnly))
        return defaultSoftwareConfig();

    const QJsonObject found = decode(file.readAll());
    // A file with the right magic is returned as found, not merged with the defaults. A key it
    // lacks stays absent, and language() then falls back to Chinese.
    if (found.value(QLatin1String(MagicKey)).toString() == QLatin1String(MagicValue))
        return found;

    // The file is reopened for writing so Truncate can cut the old bytes before the defaults go
    // in.
    file.close();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        writeObject(file, defaultSoftwareConfig());
    return defaultSoftwareConfig();
}

bool SoftwareSettings::storeLanguage(int language, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // When the file holds no valid document this is an empty object, so what gets written holds
    // the language key alone.
    QJsonObject settings = decode(file.readAll());
    settings.insert(QLatin1String(LanguageKey), language);
    // The document carries its own length, so a shorter one written over a longer one
    // reads back correctly without truncating the file.
    return file.seek(0) && writeObject(file, settings);
}

int SoftwareSettings::language(const QJsonObject &settings)
{
    return settings.value(QLatin1String(LanguageKey)).toInt(Chinese);
}

QString SoftwareSettings::translationFile(int language)
{
    // UnknownLanguage (-1) also selects the English file.
    return QLatin1String(language == Chinese ? ChineseTranslation : EnglishTranslation);
}
