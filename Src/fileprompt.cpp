/*
 * Asks the user for a file to open or save, either through Qt's static file dialogs or through an
 * answerer installed with setAnswerer, which then receives every request instead. saveFileName and
 * openFileName only pack their arguments into a Request for ask.
 */
#include "fileprompt.h"

#include <QFileDialog>

namespace {

FilePrompt::Answerer &answererInUse()
{
    // A function-local static: one answerer for the whole program, empty until setAnswerer
    // installs one.
    static FilePrompt::Answerer answerer;
    return answerer;
}

QString ask(QWidget *parent, const FilePrompt::Request &request)
{
    // An empty answerer converts to false, so the file dialogs are used instead.
    if (const FilePrompt::Answerer &answerer = answererInUse())
        return answerer(request);
    if (request.mode == FilePrompt::Save)
        return QFileDialog::getSaveFileName(parent, request.title, request.directory,
                                            request.filter);
    return QFileDialog::getOpenFileName(parent, request.title, request.directory, request.filter);
}

} // namespace

QString FilePrompt::saveFileName(QWidget *parent, const QString &title, const QString &directory,
                                 const QString &filter)
{
    return ask(parent, {Save, title, directory, filter});
}

QString FilePrompt::openFileName(QWidget *parent, const QString &title, const QString &directory,
                                 const QString &filter)
{
    return ask(parent, {Open, title, directory, filter});
}

FilePrompt::Answerer FilePrompt::setAnswerer(Answerer answerer)
{
    // Returns the answerer it replaces so that a caller can put it back; passing an empty one
    // brings the dialogs back.
    Answerer previous = std::move(answererInUse());
    answererInUse() = std::move(answerer);
    return previous;
}
