#ifndef PARAMRANGE_H
#define PARAMRANGE_H

// The kind and range of each parameter key, checked where device and project files come
// in: a file may have been edited by hand, and a value a key cannot hold (a level beyond a
// byte, text for a number) must never reach a unit cut to fit its frame. Every value the
// program itself stores under a key (the pages' "unknown" and MASK codes included) passes:
// a file the program wrote always comes back whole.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace ParamRange {

// Whether the file value is of the key's kind and within its range. Keys that are never
// sent to a unit pass.
bool accepts(const QString &key, const QJsonValue &value);
// Takes every member accepts() refuses out of the object; gives their keys, sorted.
QStringList refuse(QJsonObject *object);

} // namespace ParamRange

#endif // PARAMRANGE_H
