// Tests of the program's passes: a pass ending with the restart code is followed by a fresh
// one with the original arguments; any other code ends the program with that code.

#include "mainwindow/programentry.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

namespace {

struct Pass
{
    QStringList arguments;
    bool rightToLeft = false;
    bool applicationOutlivedWindow = false;
};

// A window that ends its pass with the next of the given exit codes once it is shown, and
// notes what its pass looked like.
class PassWindow : public QWidget
{
public:
    PassWindow(QList<int> *codes, QList<Pass> *passes)
        : m_passes(passes)
    {
        Pass pass;
        pass.arguments = QCoreApplication::arguments();
        pass.rightToLeft = QGuiApplication::isRightToLeft();
        passes->append(pass);
        const int code = codes->takeFirst();
        QTimer::singleShot(0, [code]() { QCoreApplication::exit(code); });
    }
    ~PassWindow() override
    {
        m_passes->last().applicationOutlivedWindow = QCoreApplication::instance() != nullptr;
    }

private:
    QList<Pass> *m_passes;
};

} // namespace

class tst_ProgramEntry : public QObject
{
    Q_OBJECT

private slots:
    void restartCodeRunsAnotherPass_data();
    void restartCodeRunsAnotherPass();
};

void tst_ProgramEntry::restartCodeRunsAnotherPass_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<int>("result");

    QTest::newRow("closed at once") << QList<int> {0} << 0;
    QTest::newRow("other code") << QList<int> {3} << 3;
    QTest::newRow("one language switch") << QList<int> {1000, 0} << 0;
    QTest::newRow("two language switches") << QList<int> {1000, 1000, 0} << 0;
    QTest::newRow("switch, then another code") << QList<int> {1000, 7} << 7;
}

void tst_ProgramEntry::restartCodeRunsAnotherPass()
{
    QFETCH(QList<int>, codes);
    QFETCH(int, result);
    const int passCount = codes.size();

    // "-reverse" is an option the application object takes out of the vector it gets.
    QByteArray program("lumora"), option("-reverse"), own("--own-argument");
    char *argv[] = {program.data(), option.data(), own.data(), nullptr};
    QList<Pass> passes;
    const int code = ProgramEntry::runPasses(
            3, argv, [&]() { return std::make_unique<PassWindow>(&codes, &passes); });

    QCOMPARE(code, result);
    QCOMPARE(passes.size(), passCount);
    for (const Pass &pass : qAsConst(passes)) {
        QCOMPARE(pass.arguments, QStringList({"lumora", "--own-argument"}));
        QVERIFY(pass.rightToLeft);
        QVERIFY(pass.applicationOutlivedWindow);
    }
    QVERIFY(!QCoreApplication::instance());
}

QTEST_APPLESS_MAIN(tst_ProgramEntry)
#include "tst_programentry.moc"
