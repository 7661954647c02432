// The about box: the feedback mail link, the licence notices opened from the folder the
// program was started in, and closing.

#include "dialogs/about.h"
#include "helper_modal.h"
#include "lumoraresources.h"

#include <QCommandLinkButton>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

// Receives what the dialog hands to the desktop.
class UrlSink : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this slot with the URL, so the test records it instead of launching a
    // mail program or viewer.
    void open(const QUrl &url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

class tst_About : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsVersionAndSupportAddress();
    void emailLinkOpensFeedbackMail();
    void licenceLinkOpensNoticesOfCurrentFolder();
    void missingLicenceOpensNothing();
    void closes_data();
    void closes();

private:
    UrlSink m_sink;
    // The folder the test started in, restored after each test because two tests change the
    // current folder.
    QString m_startFolder;
};

void tst_About::initTestCase()
{
    initLumoraResources();
    m_startFolder = QDir::currentPath();
}

void tst_About::init()
{
    m_sink.urls.clear();
    // Handlers are set before each test, so every mailto and file URL the dialog opens lands in
    // m_sink.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_sink, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_sink, "open");
}

void tst_About::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Restoring the folder takes the process out of the temporary folder before it is removed.
    QDir::setCurrent(m_startFolder);
}

void tst_About::showsVersionAndSupportAddress()
{
    About about;
    QVERIFY(about.isModal());
    QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Version"))->text(),
             QStringLiteral("1.0.14"));
    // The address shown is the one the mail goes to.
    QCOMPARE(about.findChild<QPushButton *>(QStringLiteral("EmailLink"))->text(),
             About::SupportAddress);
    // The address ends in the reserved .invalid domain, so no mail can reach a real mailbox.
    QVERIFY(About::SupportAddress.endsWith(QLatin1String(".invalid")));
}

void tst_About::emailLinkOpensFeedbackMail()
{
    About about;
    about.findChild<QPushButton *>(QStringLiteral("EmailLink"))->click();

    QCOMPARE(m_sink.urls.size(), 1);
    const QUrl url = m_sink.urls.first();
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(), About::SupportAddress);
    const QUrlQuery query(url);
    // The subject keeps its trailing space, and the comparison is made after full decoding.
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("Lumora BUG feedback "));
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
             QStringLiteral("BUG:"));
    // Exactly two query items, subject and body, are sent.
    QCOMPARE(query.queryItems().size(), 2);
}

void tst_About::licenceLinkOpensNoticesOfCurrentFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Licenses")));
    QFile licence(folder.filePath(QStringLiteral("Licenses/LICENSE.txt")));
    QVERIFY(licence.open(QIODevice::WriteOnly));
    licence.write("notices\n");
    licence.close();
    // The dialog looks for Licenses/LICENSE.txt under the current folder, so it is switched to the
    // temporary one.
    QVERIFY(QDir::setCurrent(folder.path()));

    About about;
    about.findChild<QCommandLinkButton *>(QStringLiteral("ReferenceLibInfo"))->click();

    QCOMPARE(m_sink.urls.size(), 1);
    const QUrl url = m_sink.urls.first();
    QVERIFY(url.isLocalFile());
    // Canonical paths are compared because the temporary path may pass through symbolic links.
    QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(),
             QFileInfo(licence.fileName()).canonicalFilePath());
    // The path must already be clean, with no "." or ".." parts.
    QCOMPARE(url.toLocalFile(), QDir::cleanPath(url.toLocalFile()));
}

void tst_About::missingLicenceOpensNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir::setCurrent(folder.path()));

    About about;
    about.findChild<QCommandLinkButton *>(QStringLiteral("ReferenceLibInfo"))->click();
    // Without the licence file no URL is handed to the desktop at all.
    QVERIFY(m_sink.urls.isEmpty());
}

void tst_About::closes_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("close button") << false;
    QTest::newRow("Escape") << true;
}

void tst_About::closes()
{
    QFETCH(bool, byEscape);
    About about;
    // exec blocks until the dialog closes, so the close is set up here to run inside that modal
    // run.
    whenModalShown(&about, [byEscape](QDialog *dialog) {
        if (byEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
    });
    about.show();
    // Both the close button and Escape end the run with Rejected and leave the dialog hidden.
    QCOMPARE(about.exec(), int(QDialog::Rejected));
    QVERIFY(about.isHidden());
}

QTEST_MAIN(tst_About)
#include "tst_about.moc"
