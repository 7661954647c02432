// The message box: its picture per message type, its texts and buttons, and the result of
// each way of closing it.

#include "dialogs/messagedialog.h"
#include "helper_modal.h"
#include "lumoraresources.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {

// What the dialog showed while it was open.
struct Shown
{
    // The values are copied out while the dialog is open, so they can still be checked after
    // showMessage returns and the dialog is hidden.
    QString title;
    QString text;
    bool readOnly = false;
    // Kept as a QImage so that pictures are compared by their pixel data with QImage equality.
    QImage picture;
    QDialogButtonBox::StandardButtons buttons;
    QSize size;
};

Shown capture(QDialog *dialog)
{
    Shown shown;
    shown.title = dialog->findChild<QLabel *>(QStringLiteral("TitleText"))->text();
    auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MessageText"));
    shown.text = text->toPlainText();
    shown.readOnly = text->isReadOnly();
    // ReturnByValue selects the QLabel::pixmap overload that returns a QPixmap copy instead of a
    // pointer.
    shown.picture = dialog->findChild<QLabel *>(QStringLiteral("StateIcon"))
                            ->pixmap(Qt::ReturnByValue)
                            .toImage();
    shown.buttons
            = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->standardButtons();
    shown.size = dialog->size();
    return shown;
}

void finish(QDialog *dialog, const QString &how)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // Any other string, such as escape, falls to the last branch and sends Escape, which a QDialog
    // handles by rejecting.
    if (how == QLatin1String("ok"))
        box->button(QDialogButtonBox::Ok)->click();
    else if (how == QLatin1String("cancel"))
        box->button(QDialogButtonBox::Cancel)->click();
    else if (how == QLatin1String("close"))
        dialog->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
    else
        QTest::keyClick(dialog, Qt::Key_Escape);
}

} // namespace

class tst_MessageDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formDefaults();
    void showMessage_data();
    void showMessage();
    void typeOutsideKindsKeepsPreviousPicture();
    void longTextScrollsInFixedSize();
};

void tst_MessageDialog::initTestCase()
{
    initLumoraResources();
}

void tst_MessageDialog::formDefaults()
{
    MessageDialog dialog;
    QVERIFY(dialog.isModal());
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    // Equal minimum and maximum sizes make the dialog 460 by 170 whatever text it holds.
    QCOMPARE(dialog.minimumSize(), QSize(460, 170));
    QCOMPARE(dialog.maximumSize(), QSize(460, 170));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("TitleText"))->text(),
             QStringLiteral("消息通知"));
    QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("DialogWidget"))->graphicsEffect());
}

void tst_MessageDialog::showMessage_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<int>("result");

    // Types 0 and 1 expect the warning picture, 2 the success picture and 3 the lamp. Only the OK
    // button yields Accepted, while Cancel, the close button and Escape all give Rejected.
    const int ok = QDialogButtonBox::Ok;
    const int okCancel = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    QTest::newRow("success, OK") << ok << 2 << ":/icon/Success.png"
                                 << "ok" << int(QDialog::Accepted);
    QTest::newRow("failure, close button") << ok << 1 << ":/icon/warning.png"
                                           << "close" << int(QDialog::Rejected);
    QTest::newRow("type 0, Escape") << ok << 0 << ":/icon/warning.png"
                                    << "escape" << int(QDialog::Rejected);
    QTest::newRow("lamp, Cancel") << okCancel << 3 << ":/icon/lamp-on.png"
                                  << "cancel" << int(QDialog::Rejected);
    QTest::newRow("lamp, OK of two") << okCancel << 3 << ":/icon/lamp-on.png"
                                     << "ok" << int(QDialog::Accepted);
    // A new dialog keeps the form's picture for a type it does not know.
    QTest::newRow("type 7") << ok << 7 << ":/icon/Success.png"
                            << "ok" << int(QDialog::Accepted);
    // A negative type lies outside the known kinds just as 7 does.
    QTest::newRow("type -1") << ok << -1 << ":/icon/Success.png"
                             << "ok" << int(QDialog::Accepted);
}

void tst_MessageDialog::showMessage()
{
    QFETCH(int, buttons);
    QFETCH(int, type);
    QFETCH(QString, picture);
    QFETCH(QString, closeBy);
    QFETCH(int, result);

    MessageDialog dialog;
    Shown shown;
    // The callback is registered before showMessage is called and acts on the dialog while it is
    // shown; the captured values are read only after showMessage has returned.
    whenModalShown(&dialog, [&](QDialog *d) {
        shown = capture(d);
        finish(d, closeBy);
    });
    // The return value is the dialog's result, QDialog::Accepted or Rejected as an int, depending
    // on how finish closed it.
    const int returned
            = dialog.showMessage(QDialogButtonBox::StandardButtons(buttons), type,
                                 QStringLiteral("工程保存"), QStringLiteral("工程数据保存成功!"));

    QCOMPARE(returned, result);
    QCOMPARE(shown.title, QStringLiteral("工程保存"));
    QCOMPARE(shown.text, QStringLiteral("工程数据保存成功!"));
    QVERIFY(shown.readOnly);
    QCOMPARE(int(shown.buttons), buttons);
    QCOMPARE(shown.picture, resourceImage(picture));
    // Whichever way it was closed, the dialog is hidden again once showMessage returns.
    QVERIFY(dialog.isHidden());
}

void tst_MessageDialog::typeOutsideKindsKeepsPreviousPicture()
{
    MessageDialog dialog;
    Shown first;
    Shown second;
    whenModalShown(&dialog, [&](QDialog *d) {
        first = capture(d);
        finish(d, QStringLiteral("ok"));
    });
    // The same dialog object is reused: type 1 sets the warning picture, and the later type 9, an
    // unknown kind, leaves it in place while the title and text still change.
    dialog.showMessage(QDialogButtonBox::Ok, 1, QStringLiteral("a"), QStringLiteral("b"));
    whenModalShown(&dialog, [&](QDialog *d) {
        second = capture(d);
        finish(d, QStringLiteral("ok"));
    });
    dialog.showMessage(QDialogButtonBox::Ok, 9, QStringLiteral("c"), QStringLiteral("d"));

    QCOMPARE(first.picture, resourceImage(QStringLiteral(":/icon/warning.png")));
    QCOMPARE(second.picture, first.picture);
    QCOMPARE(second.title, QStringLiteral("c"));
}

void tst_MessageDialog::longTextScrollsInFixedSize()
{
    MessageDialog dialog;
    QStringList lines;
    // Sixty lines are far more than a dialog 170 pixels high can show, so the text must overflow.
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("第 %1 行: 工程数据保存出错，请重试!").arg(i);
    Shown shown;
    int scrollRange = 0;
    whenModalShown(&dialog, [&](QDialog *d) {
        shown = capture(d);
        // A vertical scroll bar maximum above 0 means the text overflows and scrolls inside the
        // edit, while the dialog stays at its fixed size.
        scrollRange = d->findChild<QPlainTextEdit *>(QStringLiteral("MessageText"))
                              ->verticalScrollBar()
                              ->maximum();
        finish(d, QStringLiteral("ok"));
    });
    dialog.showMessage(QDialogButtonBox::Ok, 1, QStringLiteral("t"), lines.join('\n'));
    QCOMPARE(shown.size, QSize(460, 170));
    QVERIFY(scrollRange > 0);
}

// QTEST_MAIN creates the full QApplication that the widgets need.
QTEST_MAIN(tst_MessageDialog)
#include "tst_messagedialog.moc"
