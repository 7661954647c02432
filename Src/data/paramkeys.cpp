/*
 * Builds the scene and failure-counter keys of the parameter table from the patterns and suffix
 * declared beside them.
 */
#include "paramkeys.h"

namespace ParamKey {

QString sceneLevelKey(int scene)
{
    // Scene 3 gives "scene.3.level"; any number is put in, unchecked against SceneCount.
    return QString::fromLatin1(SceneLevelPattern).arg(scene);
}

QString sceneColorValueKey(int scene)
{
    return QString::fromLatin1(SceneColorValuePattern).arg(scene);
}

QString counterKey(const QString &flagKey)
{
    return flagKey + QLatin1String(CounterSuffix);
}

} // namespace ParamKey
