// What every dialog shares: the frameless frame with its title strip, shadow and modality,
// and form slots that all find the widget they are named after.

#include "dialogs/about.h"
#include "dialogs/colorsettingdialog.h"
#include "dialogs/devicesyncdialog.h"
#include "dialogs/messagedialog.h"
#include "dialogs/quickdimming.h"
#include "dialogs/restorefactorydialog.h"
#include "dialogs/searchdialog.h"
#include "lumoraresources.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMetaMethod>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using DialogFactory = std::function<QDialog *()>;
// Registers the factory type with Qt's meta-type system so QTest::addColumn and QFETCH can carry
// it; each row then builds a new dialog on demand instead of sharing one instance between test
// functions.
Q_DECLARE_METATYPE(DialogFactory)

class tst_DialogFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commonFrame_data();
    void commonFrame();
    void formSlotsFindTheirWidgets_data();
    void formSlotsFindTheirWidgets();
    void closingGivesTheKeyboardBack_data();
    void closingGivesTheKeyboardBack();
    void lateActivationOfAClosedDialogGoesBack_data();
    void lateActivationOfAClosedDialogGoesBack();
};

void tst_DialogFrames::initTestCase()
{
    initLumoraResources();
}

// One row per dialog; the three later _data functions call this one, so a row added here puts that
// dialog through all four checks. Only quick dimming and colour are expected to be non-modal, and
// only the message dialog has a blur radius of 5.
void tst_DialogFrames::commonFrame_data()
{
    QTest::addColumn<DialogFactory>("make");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<qreal>("blur");
    QTest::addColumn<QString>("title");

    QTest::newRow("message") << DialogFactory([] { return new MessageDialog; }) << true << 5.0
                             << "消息通知";
    QTest::newRow("search") << DialogFactory([] { return new SearchDialog; }) << true << 10.0
                            << "设备搜索";
    QTest::newRow("synchronisation")
            << DialogFactory([] { return new DeviceSyncDialog; }) << true << 10.0 << "关于";
    QTest::newRow("factory reset")
            << DialogFactory([] { return new RestoreFactoryDialog; }) << true << 10.0 << "恢复出厂";
    QTest::newRow("about") << DialogFactory([] { return new About; }) << true << 10.0 << "关于";
    QTest::newRow("quick dimming")
            << DialogFactory([] { return new QuickDimming; }) << false << 10.0 << "快捷调光";
    QTest::newRow("colour") << DialogFactory([] { return new ColorSettingDialog; }) << false << 10.0
                            << "颜色设置";
}

void tst_DialogFrames::commonFrame()
{
    QFETCH(DialogFactory, make);
    // The factory hands over a dialog without a parent; the unique_ptr deletes it even when a
    // failing QVERIFY or QTEST returns from the function early.
    const std::unique_ptr<QDialog> dialog(make());

    QVERIFY(qobject_cast<BaseDialog *>(dialog.get()));
    QVERIFY(dialog->windowFlags() & Qt::Window);
    QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
    QTEST(dialog->isModal(), "modal");

    auto *surface = dialog->findChild<QWidget *>(QStringLiteral("DialogWidget"));
    QVERIFY(surface);
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(surface->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->offset(), QPointF(0, 0));
    QCOMPARE(shadow->color(), QColor(QStringLiteral("#444444")));
    QTEST(shadow->blurRadius(), "blur");

    auto *titleBar = dialog->findChild<QFrame *>(QStringLiteral("TitleBarFrame"));
    QVERIFY(titleBar);
    // Equal minimum and maximum pin the title bar to 30 pixels, the same height as the 30 by 30
    // close button checked below.
    QCOMPARE(titleBar->minimumHeight(), 30);
    QCOMPARE(titleBar->maximumHeight(), 30);
    auto *icon = dialog->findChild<QToolButton *>(QStringLiteral("TitleIcon"));
    QVERIFY(icon);
    QVERIFY(!icon->isEnabled());
    QVERIFY(!icon->icon().isNull());
    QTEST(dialog->findChild<QLabel *>(QStringLiteral("TitleText"))->text(), "title");
    auto *close = dialog->findChild<QToolButton *>(QStringLiteral("CloseButton"));
    QVERIFY(close);
    QCOMPARE(close->size(), QSize(30, 30));
    QVERIFY(!close->icon().isNull());
}

void tst_DialogFrames::formSlotsFindTheirWidgets_data()
{
    // Only the make column is fetched by the test; the other columns of the shared table are
    // ignored.
    commonFrame_data();
}

void tst_DialogFrames::formSlotsFindTheirWidgets()
{
    // A slot named on_<object>_<signal> is connected only when the form has that object
    // with that signal; a misspelt name would silently do nothing.
    QFETCH(DialogFactory, make);
    const std::unique_ptr<QDialog> dialog(make());
    const QMetaObject *meta = dialog->metaObject();
    // Starting at methodOffset walks only the methods declared by the dialog's own class, not
    // those inherited from its bases such as QDialog.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() != QMetaMethod::Slot || !name.startsWith(QLatin1String("on_")))
            continue;
        // Splitting at the last underscore lets object names contain underscores:
        // on_button_box_accepted gives the object button_box (from character 3 up to split) and
        // the signal accepted.
        const int split = name.lastIndexOf(QLatin1Char('_'));
        const QString objectName = name.mid(3, split - 3);
        const QByteArray signalName = name.mid(split + 1).toLatin1();
        // findChild searches all descendants by default, so the named widget may sit at any depth
        // in the form; a missing one fails with the slot name as the message.
        QObject *sender = dialog->findChild<QObject *>(objectName);
        QVERIFY2(sender, qPrintable(name));
        bool found = false;
        const QMetaObject *senderMeta = sender->metaObject();
        // Starting at 0 includes signals the sender inherits, and the loop stops at the first
        // match. Parameter lists must match exactly; moc gives a signal with a default argument a
        // second variant without it, so clicked(bool) also offers clicked() to a slot that takes
        // no arguments.
        for (int s = 0; s < senderMeta->methodCount() && !found; ++s) {
            const QMetaMethod signal = senderMeta->method(s);
            found = signal.methodType() == QMetaMethod::Signal && signal.name() == signalName
                    && signal.parameterTypes() == method.parameterTypes();
        }
        QVERIFY2(found, qPrintable(name));
    }
}

void tst_DialogFrames::closingGivesTheKeyboardBack_data()
{
    commonFrame_data();
}

void tst_DialogFrames::closingGivesTheKeyboardBack()
{
    // The window the user was typing in before the dialog opened (the main window).
    QWidget owner;
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));

    QFETCH(DialogFactory, make);
    const std::unique_ptr<QDialog> dialog(make());
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    dialog->close();
    // Activation changes arrive asynchronously from the platform, so QTRY_COMPARE polls until the
    // focus window is the owner's native window or the timeout ends.
    QTRY_COMPARE(QGuiApplication::focusWindow(), owner.windowHandle());
    QCOMPARE(QApplication::activeWindow(), &owner);
}

void tst_DialogFrames::lateActivationOfAClosedDialogGoesBack_data()
{
    commonFrame_data();
}

void tst_DialogFrames::lateActivationOfAClosedDialogGoesBack()
{
    QWidget owner;
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));

    QFETCH(DialogFactory, make);
    const std::unique_ptr<QDialog> dialog(make());
    dialog->show();
    // There is no wait between show and close, so the dialog is hidden before it ever becomes the
    // active window.
    dialog->close();
    QTRY_COMPARE(QApplication::activeWindow(), &owner);

    // A short bus job closes the dialog before the window manager has mapped it; the
    // activation of the new window that the window manager then sends arrives late.
    QApplication::setActiveWindow(dialog.get());
    // setActiveWindow takes effect at once even on the hidden dialog, so the following wait can
    // only pass if activation is handed back to the owner afterwards.
    QCOMPARE(QApplication::activeWindow(), dialog.get());

    QTRY_COMPARE(QApplication::activeWindow(), &owner);
    QCOMPARE(QGuiApplication::focusWindow(), owner.windowHandle());
}

QTEST_MAIN(tst_DialogFrames)
#include "tst_dialogframes.moc"
