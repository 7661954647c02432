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
    const QJsonObject top = doc.object();
    if (!top.contains(QLatin1String(ContentKey)))
        return false;
    steps = top.value(QLatin1String(ContentKey)).toArray();
    return true;
}
