/*
 * Helpers that hang a DevicePage under a small node tree, build a unit's parameter set, and read
 * back what the page's widgets show, looked up by object name. verifyLoadShows chains them:
 * unitWith builds the set, bindPage attaches it, updatePage loads it, and compareShown reads each
 * widget through widgetState and shownText. Failures are reported with QtTest macros, which return
 * only from the helper they sit in, so a calling test goes on after a failed check inside a
 * helper.
 */
#include "helper_pages.h"

#include "data/devicedata.h"
#include "master/master.h"
#include "pages/devicepage.h"
#include "views/nodeitem.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

void bindPage(DevicePage *page, const QSharedPointer<DeviceData> &data,
              const QSharedPointer<Master> &master)
{
    // Builds the chain bus, gear folder, devices folder, unit; the master is held by the bus node
    // and the parameter set by the unit node, so the page sees both from the node it is given.
    NodeItem root;
    NodeItem *bus = root.appendChild(QStringLiteral("DALI-USB"), NodeItem::BusNode, master,
                                     NodeItem::NoTag);
    NodeItem *gear = bus->appendChild(QStringLiteral("gear"), NodeItem::ControlGearFolder, {},
                                      NodeItem::NoTag);
    NodeItem *devices = gear->appendChild(QStringLiteral("devices"), NodeItem::DevicesFolder, {},
                                          NodeItem::NoTag);
    NodeItem *unit = devices->appendChild(QStringLiteral("A5"), NodeItem::DeviceNode, data,
                                          NodeItem::NoTag);
    // A failed setNode marks the test failed but only leaves bindPage; the caller's next steps
    // still run.
    QVERIFY(page->setNode(unit));
}

QSharedPointer<DeviceData> unitWith(const QVariantHash &params)
{
    // Every unit built here is of the same class and address, so only params differ between tests.
    auto data = QSharedPointer<DeviceData>::create(DeviceData::Class102, 5);
    data->setParams(params);
    return data;
}

QString shownText(QWidget *page, const QString &objectName)
{
    // findChild searches all descendants and takes the first match, so object names must be unique
    // on the page.
    QWidget *widget = page->findChild<QWidget *>(objectName);
    if (!widget) {
        qWarning() << "no widget" << objectName;
        return QStringLiteral("<missing>");
    }
    // A spin box's text includes prefix, suffix and special-value text, which is how a level at
    // the box's minimum reads MASK.
    if (auto box = qobject_cast<QAbstractSpinBox *>(widget))
        return box->text();
    if (auto label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    if (auto edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    // The two sentinel strings never equal an expected caption, so a wrong name or widget kind
    // shows up as a readable mismatch rather than a crash.
    return QStringLiteral("<unknown kind>");
}

QVariant widgetState(QWidget *page, const QString &what)
{
    // Only the first dot splits: "A.b.c" gives name "A" and state "b.c", which matches no state
    // below.
    const int dot = what.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return shownText(page, what);
    const QString name = what.left(dot);
    const QString state = what.mid(dot + 1);
    QWidget *widget = page->findChild<QWidget *>(name);
    if (!widget)
        return QStringLiteral("<missing %1>").arg(name);
    if (state == QLatin1String("enabled"))
        return widget->isEnabled();
    // isHidden rather than isVisible, because children of a page that was never shown are not
    // visible even when nothing hid them.
    if (state == QLatin1String("shown"))
        return !widget->isHidden();
    if (state == QLatin1String("checked")) {
        if (auto button = qobject_cast<QAbstractButton *>(widget))
            return button->isChecked();
    }
    if (state == QLatin1String("checkState")) {
        if (auto box = qobject_cast<QCheckBox *>(widget))
            return int(box->checkState());
    }
    return QStringLiteral("<no state %1>").arg(what);
}

void compareShown(QWidget *page, const QVariantMap &expected)
{
    // QVariantMap iterates in key order, and QFAIL stops at the first mismatch, so only the first
    // wrong key in sorted order is reported.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant actual = widgetState(page, it.key());
        if (actual != it.value()) {
            QFAIL(qPrintable(QStringLiteral("%1: shows %2, expected %3")
                                     .arg(it.key(), actual.toString(), it.value().toString())));
        }
    }
}

void verifyLoadShows(DevicePage *page, const QVariantHash &params, const QVariantMap &expected)
{
    const auto data = unitWith(params);
    bindPage(page, data);
    QVERIFY(page->updatePage());
    compareShown(page, expected);
    // Loading must only read the parameters; any write-back during updatePage shows up here.
    QCOMPARE(data->params(), params);
}
