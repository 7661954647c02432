#ifndef FILEPROMPT_H
#define FILEPROMPT_H

// Asks the user for the name of a file to save to or to open. Every file command of the main
// window asks through here, so a test can answer in place of the blocking file dialog.

#include <QString>

#include <functional>

class QWidget;

class FilePrompt
{
public:
    enum Mode { Save, Open };

    struct Request
    {
        Mode mode = Save;
        QString title;
        QString directory; // where the dialog starts
        QString filter;
    };

    // Returns the chosen path, or an empty text when the user cancelled.
    using Answerer = std::function<QString(const Request &request)>;

    // A file to write; the file need not exist. A chosen name without an extension gets
    // `extension` (".seq" and the like), so that the open dialogs, which list files by their
    // kind's extension, find it again.
    static QString saveFileName(QWidget *parent, const QString &title, const QString &directory,
                                const QString &filter, const QString &extension);
    // An existing file to read.
    static QString openFileName(QWidget *parent, const QString &title, const QString &directory,
                                const QString &filter);

    // Answers every prompt with `answerer` instead of a dialog; an empty function brings the
    // dialogs back. Returns the answerer that was in place.
    static Answerer setAnswerer(Answerer answerer);
};

#endif // FILEPROMPT_H
