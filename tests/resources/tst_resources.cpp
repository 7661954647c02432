// The icon set: every icon the program names resolves from the compiled resources, the
// resource list and the icon folder agree, and no two icons look the same.

#include "lumoraresources.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// The icons the program is built with, as the code and the forms spell them.
const char *const programIcons[] = {
        "BANKData.png",
        "Close.png",
        "D4i.png",
        "DT6AndDT8.png",
        "DT8.png",
        "Edit.png",
        "Max.png",
        "Message.png",
        "Min.png",
        "MultiDevice.png",
        "Orvel_Hub.png",
        "Quenby.png",
        "SoftwareICO.png",
        "Success.png",
        "Transfer.png",
        "about.png",
        "add.png",
        "checked.png",
        "clear.png",
        "colourSetting.png",
        "connected.png",
        "delete.png",
        "dimming-light.png",
        "dimming.png",
        "disableChecked.png",
        "disableUnchecked.png",
        "disconnected.png",
        "down .png",
        "download.png",
        "failure.png",
        "group-01.png",
        "help.png",
        "import.png",
        "lamp-on.png",
        "lampOff.png",
        "lampOn.png",
        "language.png",
        "load.png",
        "once.png",
        "oneStep.png",
        "pause.png",
        "reset-light.png",
        "reset.png",
        "save.png",
        "search-light.png",
        "search.png",
        "start.png",
        "tarvik.png",
        "unchecked.png",
        "unknownDevice.png",
        "up.png",
        "warning.png",
};

// Every ":/icon/..." name written in the program's sources and forms.
QSet<QString> iconNamesInSources()
{
    // The capture is lazy and stops at the first ".png". It takes any characters except quotes,
    // angle brackets, parentheses and line breaks, so blanks are allowed: ":/icon/down .png"
    // inside a string yields "down .png".
    static const QRegularExpression iconPath(QStringLiteral(":/icon/([^\"'<>()\\n]*?\\.png)"));
    QSet<QString> names;
    // LUMORA_SOURCE_DIR is a compile-time macro that names the source tree. The scan reads files
    // from disk, not from the compiled resources.
    const QString root = QStringLiteral(LUMORA_SOURCE_DIR);
    for (const QString &folder : {QStringLiteral("Src"), QStringLiteral("forms")}) {
        QDirIterator it(root + QLatin1Char('/') + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that cannot be opened is skipped without failing, so the names it holds are
            // not checked.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString content = QString::fromUtf8(file.readAll());
            // Every match in the file is taken, and the set drops names that appear more than once
            // across files.
            auto matches = iconPath.globalMatch(content);
            while (matches.hasNext())
                names.insert(matches.next().captured(1));
        }
    }
    return names;
}

} // namespace

// Checks the compiled icon resources against the names used in the sources and forms, against the
// fixed list above, against the PNG files in the icon folder, and against each other.
class tst_Resources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void iconResolves_data();
    void iconResolves();
    void resourceListMatchesIconFolder();
    void iconsArePairwiseDistinct();
};

void tst_Resources::initTestCase()
{
    // The resources must be registered before any ":/icon" path is read in the tests below.
    initLumoraResources();
    // A second call must be harmless: programs and tests both call it at start.
    initLumoraResources();
}

void tst_Resources::iconResolves_data()
{
    QTest::addColumn<QString>("name");
    // The rows are the union of the names found in the sources and the fixed list. A name that
    // appears only in a form still gets a row, so a misspelt path fails iconResolves.
    QSet<QString> names = iconNamesInSources();
    for (const char *name : programIcons)
        names.insert(QString::fromUtf8(name));
    // QSet has no stable order, so the names are sorted to keep row names and their order the same
    // on every run.
    QStringList sorted = names.values();
    sorted.sort();
    for (const QString &name : qAsConst(sorted))
        QTest::newRow(qPrintable(name)) << name;
}

void tst_Resources::iconResolves()
{
    QFETCH(QString, name);
    const QString path = QStringLiteral(":/icon/") + name;
    // The path is the failure message, so a report names the missing icon.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QPixmap pixmap(path);
    QVERIFY(!pixmap.isNull());
    const QIcon icon(path);
    QVERIFY(!icon.isNull());

    // Readable at the small sizes the forms use: something is drawn at 16x16.
    const QImage small = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    // Counts pixels with alpha above 128 in the 16x16 image. At least 8 of the 256 pixels must be
    // mostly opaque, so an icon that fades to almost nothing when scaled down fails.
    int opaque = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            opaque += qAlpha(small.pixel(x, y)) > 128 ? 1 : 0;
    QVERIFY2(opaque >= 8, qPrintable(QStringLiteral("%1 opaque pixels").arg(opaque)));
}

void tst_Resources::resourceListMatchesIconFolder()
{
    // The blank in "down .png" exists only in the resource name; the file has none.
    QStringList listed = QDir(QStringLiteral(":/icon")).entryList(QDir::Files);
    // Maps the resource name back to the file name, so both sorted lists can be compared entry by
    // entry.
    listed.replaceInStrings(QStringLiteral("down .png"), QStringLiteral("down.png"));
    listed.sort();
    // The icon files as they sit in the source tree; only *.png entries are compared.
    QStringList files = QDir(QStringLiteral(LUMORA_SOURCE_DIR "/resources/icon"))
                                .entryList({QStringLiteral("*.png")}, QDir::Files);
    files.sort();
    QCOMPARE(listed, files);
    // The resource count must also equal the fixed list's 52 entries, so an icon added to the
    // folder and resources but not to programIcons fails here.
    QCOMPARE(listed.size(), int(std::size(programIcons)));
}

void tst_Resources::iconsArePairwiseDistinct()
{
    const QStringList names = QDir(QStringLiteral(":/icon")).entryList(QDir::Files);
    QVector<QImage> images;
    for (const QString &name : names)
        images.append(
                QImage(QStringLiteral(":/icon/") + name).convertToFormat(QImage::Format_ARGB32));
    // Each pair is compared once, with j > i, which gives n(n-1)/2 checks: 1326 for 52 icons.
    // QImage equality compares size, format and every pixel, so only exact duplicates fail.
    for (int i = 0; i < images.size(); ++i) {
        for (int j = i + 1; j < images.size(); ++j) {
            QVERIFY2(images.at(i) != images.at(j),
                     qPrintable(names.at(i) + QStringLiteral(" = ") + names.at(j)));
        }
    }
}

// QTEST_MAIN creates a GUI application, which QPixmap and QIcon rendering need, unlike the
// GUI-less tests.
QTEST_MAIN(tst_Resources)
#include "tst_resources.moc"
