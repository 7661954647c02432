#include "fileprompt.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

FilePrompt::Answerer &answererInUse()
{
    static FilePrompt::Answerer answerer;
    return answerer;
}

const QChar ExtensionDot = QLatin1Char('.');

QString ask(QWidget *parent, const FilePrompt::Request &request, const QString &extension = {})
{
    if (const FilePrompt::Answerer &answerer = answererInUse())
        return answerer(request);
    if (request.mode == FilePrompt::Open)
        return QFileDialog::getOpenFileName(parent, request.title, request.directory,
                                            request.filter);
    // As the static save dialog, with a default suffix, so that a dialog that applies it
    // itself asks about overwriting the file that will really be written.
    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(extension.startsWith(ExtensionDot) ? extension.mid(1) : extension);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

// Not every platform dialog applies the default suffix; the rule is the one Qt's own dialog
// follows: a name without any full stop that is not a folder gets the extension.
QString withExtension(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    if (path.isEmpty() || extension.isEmpty() || info.isDir()
        || info.fileName().contains(ExtensionDot))
        return path;
    return path + extension;
}

} // namespace

QString FilePrompt::saveFileName(QWidget *parent, const QString &title, const QString &directory,
                                 const QString &filter, const QString &extension)
{
    return withExtension(ask(parent, {Save, title, directory, filter}, extension), extension);
}

QString FilePrompt::openFileName(QWidget *parent, const QString &title, const QString &directory,
                                 const QString &filter)
{
    return ask(parent, {Open, title, directory, filter});
}

FilePrompt::Answerer FilePrompt::setAnswerer(Answerer answerer)
{
    Answerer previous = std::move(answererInUse());
    answererInUse() = std::move(answerer);
    return previous;
}
