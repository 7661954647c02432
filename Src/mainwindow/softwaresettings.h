#ifndef SOFTWARESETTINGS_H
#define SOFTWARESETTINGS_H

// The settings file in the working folder: a JSON object in Qt's binary JSON encoding that
// names itself by its magic text and stores the interface language, and the translation
// file that belongs to each language.

#include <QJsonObject>
#include <QString>

class SoftwareSettings
{
public:
    // The file the program uses, relative to the working folder.
    static const QString DefaultPath;

    // Keys and values of the file.
    static constexpr char MagicKey[] = "magic";
    static constexpr char MagicValue[] = "Tarvik";
    static constexpr char VersionKey[] = "version";
    static constexpr char LogPathKey[] = "logPath";
    static constexpr char LogEnableKey[] = "logEnable";
    static constexpr char LogTriggerWhenKey[] = "logTriggerWhen";
    static constexpr char CustomFilterKey[] = "customFilter";
    static constexpr char FilterModeKey[] = "filterMode";
    static constexpr char FilterFlagKey[] = "filterFlag";
    static constexpr char LanguageKey[] = "language";

    // Language values of the language menu; -1 is stored for a choice the menu does not know.
    static constexpr int Chinese = 0;
    static constexpr int English = 1;
    static constexpr int UnknownLanguage = -1;

    // The nine keys a new settings file gets. The "log" keys and the filter keys are written
    // for the file's sake only: nothing logs to a file or filters by them.
    static const QJsonObject &defaultSoftwareConfig();

    // The settings in force. A missing file is created with the defaults; a file that is not
    // a valid binary JSON document with our magic (too short, damaged, foreign, plain-text
    // JSON) is replaced by the defaults. A file that cannot be read is left alone. In every
    // failing case the defaults are in force; nothing is reported.
    static QJsonObject load(const QString &path = DefaultPath);

    // Stores `language` in the file, keeping every other key it holds. The file is created
    // when missing. Returns false when it could not be opened or written.
    static bool storeLanguage(int language, const QString &path = DefaultPath);

    // The language value of a settings object (Chinese when absent or not a whole number).
    static int language(const QJsonObject &settings);

    // The translation file of a language value, relative to the working folder: Chinese for
    // 0, English for every other value.
    static QString translationFile(int language);

    // The decoding the program trusts: a binary JSON document, validated, whose length comes
    // from its own header (bytes after it are ignored). Anything else reads as empty.
    static QJsonObject decode(const QByteArray &bytes);
    static QByteArray encode(const QJsonObject &object);
};

#endif // SOFTWARESETTINGS_H
