// The file prompt's own save dialog: a name typed without an extension is completed with the
// kind's, and the question about replacing a file is asked about the file that will really
// be written.

#include "mainwindow/fileprompt.h"
#include "modalwait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char SequenceFilter[] = "instruction seq File(*.seq)";
const char SequenceExtension[] = ".seq";

} // namespace

class tst_FilePrompt : public QObject
{
    Q_OBJECT

private slots:
    void typedNameGetsTheExtension_data();
    void typedNameGetsTheExtension();
};

void tst_FilePrompt::typedNameGetsTheExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing"); // a file already in the folder; empty: none
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("asked"); // whether replacing a file was asked about

    QTest::newRow("a new name") << "seq1" << QString() << "seq1.seq" << false;
    QTest::newRow("an extension of the user's own") << "seq1.txt" << QString() << "seq1.txt"
                                                    << false;
    QTest::newRow("the completed name exists") << "seq1" << "seq1.seq" << "seq1.seq" << true;
    QTest::newRow("only the bare name exists") << "seq1" << "seq1" << "seq1.seq" << false;
}

void tst_FilePrompt::typedNameGetsTheExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(QString, chosen);
    QFETCH(bool, asked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!existing.isEmpty()) {
        QFile file(dir.filePath(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QObject context;
    QStringList questions;
    whenModalShown(&context, [&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        // A replace question opens from inside accept(): it is answered Yes.
        whenReady(
                &context,
                [&]() { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
                [&]() {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    questions.append(box->text());
                    box->button(QMessageBox::Yes)->click();
                });
        dialog->accept(); // QFileDialog::accept, as the dialog's own button does
        // Not closed by accept(): a question was answered No or never asked.
        if (fileDialog->isVisible())
            fileDialog->reject();
    });
    const QString path = FilePrompt::saveFileName(nullptr, QStringLiteral("save"), dir.path(),
                                                  QLatin1String(SequenceFilter),
                                                  QLatin1String(SequenceExtension));

    QCOMPARE(QFileInfo(path).absoluteFilePath(),
             QFileInfo(dir.filePath(chosen)).absoluteFilePath());
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY2(questions.at(0).contains(chosen), qPrintable(questions.at(0)));
}

QTEST_MAIN(tst_FilePrompt)
#include "tst_fileprompt.moc"
