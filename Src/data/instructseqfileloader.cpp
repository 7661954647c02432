#include "instructseqfileloader.h"

#include <QJsonObject>

namespace {

const char ContentKey[] = "data";

} // namespace

InstructSEQFileLoader::InstructSEQFileLoader()
    : FileLoader(SequenceFile)
{ }

InstructSEQFileLoader::~InstructSEQFileLoader() = default;

bool InstructSEQFileLoader::setData(const QJsonArray &steps)
{
    QJsonObject top = doc.object();
    top.insert(QLatin1String(ContentKey), steps);
    doc = QJsonDocument(top);
    return true;
}

bool InstructSEQFileLoader::getData(QJsonArray &steps) const
{
    // Steps that are no list (an object, a number, nothing) are no sequence: taken as an
    // empty one they would replace a table with nothing.
    const QJsonValue content = doc.object().value(QLatin1String(ContentKey));
    if (!content.isArray())
        return false;
    steps = content.toArray();
    return true;
}
