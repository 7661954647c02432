#ifndef PROJECTFILELOADER_H
#define PROJECTFILELOADER_H

// Reads and writes project files (.pro): the parameter tables of every device, group and
// folder of a bus. One instance lives in the FileLoader registry for the whole run.

#include "fileloader.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>

class DeviceData;
class DeviceStore;

class ProjectFileLoader : public FileLoader
{
public:
    static constexpr char Extension[] = ".pro";
    static constexpr char Filter[] = "*.pro";

    using DeviceList = QList<QSharedPointer<DeviceData>>;

    ProjectFileLoader();
    ~ProjectFileLoader() override;

    // Appends one entry (class, address, name, parameters) per non-null device, in order.
    bool buildDevices(QJsonArray &array, const DeviceList &devices);
    // Puts the entries of the devices into the document, for save().
    bool saveDevices(const DeviceList &devices);
    // Applies the loaded document: control gear goes into the bus's device table, made
    // anew or merged into the device already held at its address; a group or folder
    // entry goes into sets[address]. Nothing is removed. A device whose identity was read
    // from the bus keeps its own identity and readings, as with a device file, and takes
    // the entry's settings, of its colours only those it reports it can show.
    bool loadDevices(const QSharedPointer<DeviceStore> &master, const DeviceList &sets);
    // Values a key cannot hold (out of its range, or of another kind) are not applied: the
    // target keeps its own. After a load, one line per entry with such values: the entry's
    // address ("A5" a unit, "G2" a group's set, "G16" the devices folder's), a colon and
    // the refused keys.
    QStringList refusedKeys() const { return m_refused; }
    // The work of loadDevices on the entries.
    bool parseDevices(const QJsonArray &array, const QSharedPointer<DeviceStore> &master,
                      const DeviceList &sets);

    // What the last load found against the units read from the bus, by short address:
    // where the unit read is another one than the entry names (GTIN, serial number or
    // device types differ), and the entries for which no unit was read.
    QList<int> otherUnits() const { return m_otherUnits; }
    QList<int> unitsNotRead() const { return m_unitsNotRead; }
    // By short address, the colours of an entry that the unit read there does not report it
    // can show: not applied, as with a device file; the unit keeps its own.
    QMap<int, QStringList> leftOutColours() const { return m_leftOutColours; }

private:
    QList<int> m_otherUnits;
    QList<int> m_unitsNotRead;
    QStringList m_refused;
    QMap<int, QStringList> m_leftOutColours;
};

#endif // PROJECTFILELOADER_H
