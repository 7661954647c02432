#ifndef HELPER_PAGES_H
#define HELPER_PAGES_H

// Shared pieces of the page tests: binding a page to a parameter set, filling a parameter
// set from a table row, reading what a widget shows, and checking what a loaded page shows.

#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantHash>
#include <QVariantMap>

class DeviceData;
class DevicePage;
class Master;
class QWidget;

// Binds the page to the parameter set as selecting its node in the tree does: the unit's
// node lies under the bus node of the master. A null set leaves the page without one.
void bindPage(DevicePage *page, const QSharedPointer<DeviceData> &data,
              const QSharedPointer<Master> &master = {});

// A control gear unit at short address 5 holding the given parameters.
QSharedPointer<DeviceData> unitWith(const QVariantHash &params);

// The text a widget of the page shows: a spin box's full text (prefix, value, suffix or
// special-value text), a label's or button's text, a combo box's current text.
QString shownText(QWidget *page, const QString &objectName);

// For "Name.enabled", "Name.checked" and "Name.shown" the widget's state, else
// shownText(page, "Name") as a string.
QVariant widgetState(QWidget *page, const QString &what);

// Compares each entry of expected ("Name" or "Name.state" to a text or bool) with the page.
void compareShown(QWidget *page, const QVariantMap &expected);

// Loads a unit holding params into the page, compares what the page shows with expected
// (as compareShown) and checks that the load left the unit's parameters as they were.
void verifyLoadShows(DevicePage *page, const QVariantHash &params, const QVariantMap &expected);

#endif // HELPER_PAGES_H
