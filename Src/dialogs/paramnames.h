#ifndef PARAMNAMES_H
#define PARAMNAMES_H

// How the user knows a parameter of the device pages, for the messages that name one: the
// file commands and the synchronisation dialog say the same.

#include <QString>
#include <QStringList>

namespace ParamName {

// The colour stored with a level: "上电颜色", "故障颜色", "场景3颜色"; another key as it is.
QString colour(const QString &key);
// The colours' names, joined as a list in a sentence.
QString colours(const QStringList &keys);

} // namespace ParamName

#endif // PARAMNAMES_H
