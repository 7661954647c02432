#include "fileloader.h"

#include "devicefileloader.h"
#include "instructseqfileloader.h"
#include "projectfileloader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Header keys and values common to every file kind. "tiem" is the file format's spelling.
const char MagicKey[] = "magic";
const char VersionKey[] = "version";
const char FileTypeKey[] = "filetype";
const char TimeKey[] = "tiem";
const char Magic[] = "Lumora DALI commissioning file";
const char Version[] = "1.0.0";

const char LocalLibSubPath[] = "/AppData/Local/Orvel_Hub/localLib";

using Registry = QHash<int, QSharedPointer<FileLoader>>;

// Built on first use, so the order of static initialisation never matters.
const Registry &registry()
{
    static const Registry loaders {
            {FileLoader::DeviceFile, QSharedPointer<FileLoader>(new DeviceFileLoader)},
            {FileLoader::ProjectFile, QSharedPointer<FileLoader>(new ProjectFileLoader)},
            {FileLoader::SequenceFile, QSharedPointer<FileLoader>(new InstructSEQFileLoader)},
    };
    return loaders;
}

} // namespace

FileLoader::FileLoader(int fileType)
    : fileType(fileType)
{ }

FileLoader::~FileLoader() = default;

int FileLoader::load(int expectedType, const QString &path)
{
    doc = QJsonDocument();
    if (path.isEmpty())
        return Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable;

    const QJsonDocument read = QJsonDocument::fromJson(file.readAll());
    const QJsonObject header = read.object();
    if (header.value(QLatin1String(MagicKey)).toString() != QLatin1String(Magic))
        return NotExpectedKind;
    if (header.value(QLatin1String(FileTypeKey)).toInt() != expectedType)
        return NotExpectedKind;
    doc = read;
    return Loaded;
}

int FileLoader::save(const QString &path)
{
    if (path.isEmpty())
        return EmptySavePath;

    QJsonObject object = doc.object();
    object.insert(QLatin1String(MagicKey), QLatin1String(Magic));
    object.insert(QLatin1String(VersionKey), QLatin1String(Version));
    object.insert(QLatin1String(FileTypeKey), fileType);
    object.insert(QLatin1String(TimeKey), QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
    doc = QJsonDocument(object);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Unwritable;
    const QByteArray bytes = doc.toJson(QJsonDocument::Indented);
    // A small document stays in the file's buffer, and commit() does not notice when
    // writing that buffer out fails (a full disk): it would replace the old file with an
    // empty one and report success. Push the buffer out and look before committing.
    if (file.write(bytes) != bytes.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return Unwritable;
    }
    return file.commit() ? int(Saved) : int(Unwritable);
}

QSharedPointer<FileLoader> FileLoader::getLoader(int fileType)
{
    return registry().value(fileType);
}

void FileLoader::initRegistry()
{
    registry();
    // The folder is not needed for anything to work, so a failure is not reported.
    QDir().mkpath(localLibPath());
}

QString FileLoader::localLibPath()
{
    return QDir::homePath() + QLatin1String(LocalLibSubPath);
}
