#ifndef DEVICEFILELOADER_H
#define DEVICEFILELOADER_H

// Reads and writes device parameter files (.dev), each the parameter table of one device.
// One instance lives in the FileLoader registry for the whole run.

#include "fileloader.h"

#include <QSharedPointer>
#include <QStringList>
#include <QVariantHash>

class DeviceData;

class DeviceFileLoader : public FileLoader
{
public:
    static constexpr char Extension[] = ".dev";
    static constexpr char Filter[] = "*.dev";

    DeviceFileLoader();
    ~DeviceFileLoader() override;

    // Puts the device's parameters and class into the document, for save(). False only
    // for a null device.
    bool saveFromDevice(const QSharedPointer<DeviceData> &device);
    // Applies the loaded document to the device: only to a device of the file's class
    // whose device types are the file's (in any order). Keys the file lacks keep their
    // values, and so do those that describe the unit itself (identity, versions, OEM
    // numbers, what it reports of its present state and of its features, energy and
    // diagnostics counters and readings); of the colour features/status only automatic
    // activation is taken. The colours of the levels and scenes go only where the unit
    // reports it can show them: the others keep the unit's own, and their keys go to
    // leftOutColours. Values a key cannot hold (out of its range, or of another kind) are
    // not applied either: the device keeps its own, and refusedKeys() names them. False
    // when the document does not fit the device.
    bool loadToDevice(const QSharedPointer<DeviceData> &device,
                      QStringList *leftOutColours = nullptr);
    // The keys the last loadToDevice() refused, sorted.
    QStringList refusedKeys() const { return m_refused; }

    // Takes out of values, about to be applied to the unit, what describes the unit itself,
    // as loadToDevice() does: a file's values then leave the unit its own.
    static void keepUnitsOwn(const DeviceData &unit, QVariantHash *values);
    // Takes out of values the colours of the levels and scenes that the unit does not
    // report it can show (colour temperatures for an xy unit, say), as loadToDevice() does:
    // the unit would ignore them and keep its own, while the window showed them. Gives their
    // keys, in the order they are named to the user.
    static QStringList keepColoursTheUnitCannotShow(const DeviceData &unit, QVariantHash *values);

private:
    QStringList m_refused;
};

#endif // DEVICEFILELOADER_H
