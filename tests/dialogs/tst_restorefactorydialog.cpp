// The factory-reset choice: the option mask, the options allowed per addressing, and how the
// dialog ends.

#include "dialogs/restorefactorydialog.h"
#include "helper_modal.h"
#include "lumoraresources.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Tests the factory-reset dialog through its five check boxes, whose order in BoxNames gives each
// box its bit in the dialog's masks: bit 0 is variables, up to bit 4, the address. Tests click
// boxes or call setChecked, then read checkedMask; setEnabledMask decides which boxes still take
// clicks. The ending tests hand a callback to whenModalShown, then call exec(), so the callback
// ends the running modal loop and exec's return value is compared.
const QStringList BoxNames = {QStringLiteral("RestoreAllVar"), QStringLiteral("RestoreAllBanks"),
                              QStringLiteral("RestoreAllGroups"),
                              QStringLiteral("RestoreAllScenes"), QStringLiteral("DeleteAddress")};

// The bit is an index into BoxNames, from 0 to 4, and names the box looked up by object name.
QCheckBox *box(QWidget *dialog, int bit)
{
    return dialog->findChild<QCheckBox *>(BoxNames.at(bit));
}

} // namespace

class tst_RestoreFactoryDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsUncheckedAndEnabled();
    void checkedMask_data();
    void checkedMask();
    void enabledMaskPerAddressing_data();
    void enabledMaskPerAddressing();
    void disabledOptionCannotBeChosen();
    void checkedDisabledOptionStillCounts();
    void endsBy_data();
    void endsBy();
};

void tst_RestoreFactoryDialog::initTestCase()
{
    initLumoraResources();
}

void tst_RestoreFactoryDialog::startsUncheckedAndEnabled()
{
    RestoreFactoryDialog dialog;
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("恢复出厂"));
    QCOMPARE(dialog.checkedMask(), 0);
    for (int bit = 0; bit < BoxNames.size(); ++bit)
        QVERIFY(box(&dialog, bit)->isEnabled());
}

void tst_RestoreFactoryDialog::checkedMask_data()
{
    QTest::addColumn<QList<int>>("checkedBits");
    QTest::addColumn<int>("mask");

    QTest::newRow("nothing") << QList<int>() << 0;
    QTest::newRow("everything") << QList<int> {0, 1, 2, 3, 4} << 31;
    // Bits 0 and 3 give 1 + 8 = 9.
    QTest::newRow("variables and scenes") << QList<int> {0, 3} << 9;
    QTest::newRow("memory banks") << QList<int> {1} << 2;
    // Bits 2 and 4 give 4 + 16 = 20.
    QTest::newRow("groups and address") << QList<int> {2, 4} << 20;
}

void tst_RestoreFactoryDialog::checkedMask()
{
    QFETCH(QList<int>, checkedBits);
    QFETCH(int, mask);

    RestoreFactoryDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int bit : checkedBits)
        QTest::mouseClick(box(&dialog, bit), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(dialog.checkedMask(), mask);
}

void tst_RestoreFactoryDialog::enabledMaskPerAddressing_data()
{
    QTest::addColumn<int>("enabledMask");
    QTest::addColumn<int>("enabledBits");

    // 27 is binary 11011, every bit but 2 (groups); 15 is 01111, every bit but 4 (address).
    QTest::newRow("group address: no groups option") << 27 << 27;
    QTest::newRow("unaddressed units: no address option") << 15 << 15;
    QTest::newRow("short address or broadcast") << 31 << 31;
    QTest::newRow("none") << 0 << 0;
    // 32 is bit 5, above the five boxes, so no box is enabled.
    QTest::newRow("bits above the options are ignored") << 32 << 0;
    // -1 has every bit set; only the low five reach a box, giving 31.
    QTest::newRow("all bits") << -1 << 31;
}

void tst_RestoreFactoryDialog::enabledMaskPerAddressing()
{
    QFETCH(int, enabledMask);
    QFETCH(int, enabledBits);

    RestoreFactoryDialog dialog;
    dialog.setEnabledMask(enabledMask);
    for (int bit = 0; bit < BoxNames.size(); ++bit)
        QCOMPARE(box(&dialog, bit)->isEnabled(), bool(enabledBits & (1 << bit)));
}

void tst_RestoreFactoryDialog::disabledOptionCannotBeChosen()
{
    RestoreFactoryDialog dialog;
    dialog.setEnabledMask(27);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int bit = 0; bit < BoxNames.size(); ++bit)
        QTest::mouseClick(box(&dialog, bit), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Under mask 27 the click on the groups box does nothing, so the other four make 27.
    QCOMPARE(dialog.checkedMask(), 27);

    // Mask 15 enables groups and disables the address box, which stays checked from before.
    dialog.setEnabledMask(15);
    QTest::mouseClick(box(&dialog, 2), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(box(&dialog, 4), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Groups became choosable, the address option was checked before and is now locked.
    QCOMPARE(dialog.checkedMask(), 31);
}

void tst_RestoreFactoryDialog::checkedDisabledOptionStillCounts()
{
    RestoreFactoryDialog dialog;
    // The box is checked while still enabled, then locked by the mask.
    box(&dialog, 4)->setChecked(true);
    dialog.setEnabledMask(15);
    QVERIFY(box(&dialog, 4)->isChecked());
    // A checked but disabled box still adds its bit: 16 for the address.
    QCOMPARE(dialog.checkedMask(), 16);
}

void tst_RestoreFactoryDialog::endsBy_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << "ok" << int(QDialog::Accepted);
    QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected);
    QTest::newRow("close button") << "close" << int(QDialog::Rejected);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
}

void tst_RestoreFactoryDialog::endsBy()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    RestoreFactoryDialog dialog;
    // The lambda runs once the dialog shows as modal; only the OK button leads exec to return
    // Accepted, while Cancel, the close button and Escape all give Rejected.
    whenModalShown(&dialog, [how](QDialog *d) {
        auto *buttons = d->findChild<QDialogButtonBox *>(QStringLiteral("DialogButton"));
        if (how == QLatin1String("ok"))
            buttons->button(QDialogButtonBox::Ok)->click();
        else if (how == QLatin1String("cancel"))
            buttons->button(QDialogButtonBox::Cancel)->click();
        else if (how == QLatin1String("close"))
            d->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
        else
            QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), result);
}

QTEST_MAIN(tst_RestoreFactoryDialog)
#include "tst_restorefactorydialog.moc"
