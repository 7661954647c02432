#ifndef FILELOADER_H
#define FILELOADER_H

// Reads and writes one kind of user file (device, project or command sequence): a JSON
// object with a common header. Subclasses move the content to and from the program.

#include <QJsonDocument>
#include <QSharedPointer>
#include <QString>

class FileLoader
{
    Q_DISABLE_COPY(FileLoader)

public:
    enum FileType {
        DeviceFile = 0,   // ".dev"
        ProjectFile = 1,  // ".pro"
        SequenceFile = 2, // ".seq"
    };

    // Results of load().
    enum LoadResult {
        Loaded = 1,
        NotExpectedKind = 4, // not JSON, not an object, foreign magic or another file type
        Unreadable = 5,      // empty path, or the file cannot be opened
    };

    // Results of save().
    enum SaveResult {
        Saved = 3,
        EmptySavePath = 4,
        Unwritable = 5, // the file could not be written; an existing file is left unchanged
    };

    explicit FileLoader(int fileType);
    virtual ~FileLoader();

    // Reads the file into the document and checks its header. Whenever the result is not
    // Loaded the document is left empty, so nothing from a rejected file can reach a later
    // save.
    virtual int load(int expectedType, const QString &path);
    // Adds the header to the document and writes it. The new content replaces the file only
    // once it is completely written.
    virtual int save(const QString &path);

    // The process-wide loader of a file type, or null for an unknown type.
    static QSharedPointer<FileLoader> getLoader(int fileType);
    // Start-up step: builds the loaders and makes sure the local library folder exists.
    static void initRegistry();
    // The local library folder under the user's application-data folder.
    static QString localLibPath();

protected:
    QJsonDocument doc;
    const int fileType;
};

#endif // FILELOADER_H
