// Projects through the tree: the bus master's devices, the sixteen group parameter sets and
// the devices folder's set go to and come from the project file loader.

#include "treeview.h"

#include "groupmask.h"
#include "nodeitem.h"
#include "treemodel.h"

#include "data/devicedata.h"
#include "data/projectfileloader.h"
#include "master/master.h"

#include <QDebug>

#include <exception>

namespace {

QSharedPointer<ProjectFileLoader> projectLoader()
{
    return qSharedPointerDynamicCast<ProjectFileLoader>(
            FileLoader::getLoader(FileLoader::ProjectFile));
}

QSharedPointer<DeviceData> parameterSetOf(const NodeItem *node)
{
    return node ? node->objectAs<DeviceData>().toStrongRef() : QSharedPointer<DeviceData>();
}

} // namespace

bool TreeView::saveProject(const QString &path)
{
    try {
        const QSharedPointer<ProjectFileLoader> loader = projectLoader();
        if (!loader || !m_master)
            return false;

        QList<QSharedPointer<DeviceData>> sets = m_master->devices().values();
        if (const NodeItem *groups = m_treeModel->groupsFolder()) {
            for (const NodeItem *group : const_cast<NodeItem *>(groups)->children())
                sets.append(parameterSetOf(group));
        } else {
            qDebug() << "groups not exist";
        }
        sets.append(parameterSetOf(m_treeModel->devicesFolder()));

        if (!loader->saveDevices(sets))
            return false;
        return loader->save(path) == FileLoader::Saved;
    } catch (const std::exception &e) {
        qDebug() << e.what();
        return false;
    }
}

bool TreeView::loadProject(const QString &path)
{
    try {
        const QSharedPointer<ProjectFileLoader> loader = projectLoader();
        if (!loader || !m_master)
            return false;
        if (loader->load(FileLoader::ProjectFile, path) != FileLoader::Loaded)
            return false;

        // Position k holds the set that a file entry for address k fills: the groups 0 to
        // 15, then the devices folder at 16.
        QList<QSharedPointer<DeviceData>> sets;
        NodeItem *groups = m_treeModel->groupsFolder();
        for (int group = 0; group < GroupMask::GroupCount; ++group)
            sets.append(parameterSetOf(groups ? groups->child(group) : nullptr));
        sets.append(parameterSetOf(m_treeModel->devicesFolder()));

        const bool applied = loader->loadDevices(m_master, sets);
        // The groups read from the file's masks show at once, whatever the loader reported.
        rebuildFromMaster();
        return applied;
    } catch (const std::exception &e) {
        qDebug() << e.what();
        return false;
    }
}
