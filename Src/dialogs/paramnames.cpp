/*
 * Turns stored colour keys into the names shown to the user, through the ParamName translation
 * context, so that one key reads the same in every message.
 */
#include "paramnames.h"

#include "data/paramkeys.h"

#include <QCoreApplication>

namespace ParamName {

QString colour(const QString &key)
{
    if (key == QLatin1String(ParamKey::PoweronColourValue))
        return QCoreApplication::translate("ParamName", "上电颜色");
    if (key == QLatin1String(ParamKey::SystemFailureColourValue))
        return QCoreApplication::translate("ParamName", "故障颜色");
    // Scene keys are tried one by one from 0 to SceneCount - 1; a key that matches none falls
    // through and is returned unchanged.
    for (int scene = 0; scene < ParamKey::SceneCount; ++scene) {
        if (key == ParamKey::sceneColorValueKey(scene))
            return QCoreApplication::translate("ParamName", "场景%1颜色").arg(scene);
    }
    return key;
}

QString colours(const QStringList &keys)
{
    QStringList names;
    for (const QString &key : keys)
        names.append(colour(key));
    // An empty list gives an empty string; the separator is translated as well.
    return names.join(QCoreApplication::translate("ParamName", "、"));
}

} // namespace ParamName
