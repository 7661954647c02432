#ifndef HELPER_LOOKUP_H
#define HELPER_LOOKUP_H

// Where things are in the program's window and on the simulated bus: the tree's rows by kind
// and address, the device list's rows, and the units' own state read the way the bus would
// report it. Shared by the session tests.

#include <QModelIndex>
#include <QSet>
#include <QString>

class QAbstractItemView;

namespace sim {
class ControlGear;
class SimBus;
} // namespace sim

namespace Lookup {

// The first row of the tree, in depth-first order, whose node is of the type (and, when
// address >= 0, shows the unit with that short address; when tag >= 0, carries that tag).
QModelIndex treeRow(QAbstractItemView *tree, int type, int address = -1, int tag = -1);
// The row under parent that shows the unit with the short address.
QModelIndex childRow(QAbstractItemView *tree, const QModelIndex &parent, int address);
// The tree's rows of a type, as the short addresses of their units, under the parent row.
QSet<int> addressesUnder(QAbstractItemView *tree, const QModelIndex &parent);
// The short addresses the device list shows.
QSet<int> addressesListed(QAbstractItemView *table);
// The device list's row of a short address.
QModelIndex listedRow(QAbstractItemView *table, int address);

// The unit with the short address, or null.
sim::ControlGear *unitAt(sim::SimBus &bus, int address);
// The short addresses the units hold (units without one are left out).
QSet<int> shortAddresses(sim::SimBus &bus);

} // namespace Lookup

#endif // HELPER_LOOKUP_H
