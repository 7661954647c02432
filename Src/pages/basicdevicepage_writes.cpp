// The write buttons of the basic page: each sends its stored parameter to the target chosen
// in the main window (a unit, a group or all units), synchronously through the bus's port.

#include "basicdevicepage.h"
#include "ui_basicdevicepage.h"

#include "pagevalues.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "master/master.h"
#include "port/port.h"

#include <QDebug>

#include <optional>

namespace {

constexpr int FrameBits = 16;
constexpr int TransferUnused = 3;
constexpr int DefaultExtendedFadeTime = 255;

constexpr char Dtr0Data[] = "DTR0 (data)";
constexpr char Dtr1Data[] = "DTR1 (data)";
constexpr char EnableDeviceType[] = "ENABLE DEVICE TYPE (data)";
constexpr char SetTemporaryTc[] = "SET TEMPORARY COLOUR TEMPERATURE TC";
constexpr char SetMinLevel[] = "SET MIN LEVEL (DTR0)";
constexpr char SetMaxLevel[] = "SET MAX LEVEL (DTR0)";
constexpr char SetSystemFailureLevel[] = "SET SYSTEM FAILURE LEVEL (DTR0)";
constexpr char SetPowerOnLevel[] = "SET POWER ON LEVEL (DTR0)";
constexpr char SetFadeRate[] = "SET FADE RATE (DTR0)";
constexpr char SetFadeTime[] = "SET FADE TIME (DTR0)";
constexpr char SetExtendedFadeTime[] = "SET EXTENDED FADE TIME (DTR0)";
constexpr char SetScene[] = "SET SCENE %1";
constexpr char RemoveFromScene[] = "REMOVE FROM SCENE %1";

constexpr int SendOnce = 0;
constexpr int SendTwice = Frame::SendTwice;
constexpr int SendTwiceWithDtr0 = Frame::SendTwice | Frame::LoadDtr0;

// The colour temperature sent with a level for its colour value: MASK for no colour (a
// switched-off value keeps its old second entry), the value's own for a colour temperature.
// None for a colour the page does not edit (an xy value's second entry is its x), nor for a
// colour temperature beyond 16 bits: no colour frames go, and the unit keeps its colour.
std::optional<quint16> colourTemperature(const QVariantList &colour)
{
    if (colour.isEmpty())
        return quint16(PageValue::TcMask);
    const uint type = colour.at(0).toUInt();
    if (type == uint(PageValue::ColourTypeMask))
        return quint16(PageValue::TcMask);
    if (type != uint(PageValue::ColourTypeTc))
        return std::nullopt;
    if (colour.size() < 2)
        return quint16(PageValue::TcMask);
    bool ok = false;
    const qulonglong mirek = colour.at(1).toULongLong(&ok);
    if (!ok || mirek > qulonglong(PageValue::TcMask))
        return std::nullopt;
    return quint16(mirek);
}

} // namespace

Frame BasicDevicePage::commandFrame(const char *name, int flags, int dtr0) const
{
    const int forward
            = DALI_Instruction::encode102(QString::fromLatin1(name), m_addressingWay, m_address, 0);
    return DALI_Instruction::makeFrame(FrameBits, flags, forward, dtr0, 0, 0);
}

Frame BasicDevicePage::dataFrame(const char *name, int value) const
{
    const int forward = DALI_Instruction::encode102(QString::fromLatin1(name), m_addressingWay,
                                                    m_address, value & 0xFF);
    return DALI_Instruction::makeFrame(FrameBits, SendOnce, forward, 0, 0, 0);
}

void BasicDevicePage::appendColourTemperature(QVector<Frame> &frames, quint16 mirek) const
{
    frames << dataFrame(Dtr0Data, mirek % 256) << dataFrame(Dtr1Data, mirek / 256)
           << dataFrame(EnableDeviceType, PageValue::ColourDeviceType)
           << commandFrame(SetTemporaryTc, SendOnce);
}

void BasicDevicePage::send(const QVector<Frame> &frames, const UnitsWrite &write)
{
    const QSharedPointer<Port> port = busPort();
    if (!port)
        return;
    bool sent = true;
    {
        // The DTR presets, ENABLE DEVICE TYPE and the command they prepare belong together:
        // no frame of another thread (the master's worker) may come between them.
        Port::TransactionLock lock = port->lockTransactions();
        try {
            for (const Frame &frame : frames)
                port->transfer(frame, nullptr, TransferUnused);
        } catch (Port::DevState) {
            // No interface, unplugged, or a bus error: the rest of the write is dropped.
            sent = false;
        }
    }
    // A device's own set already holds what it sent; the units of a group or folder each
    // have a record of their own.
    const QSharedPointer<DeviceData> data = liveData();
    const QSharedPointer<Master> master = m_master.toStrongRef();
    if (data && master && data->deviceClass() == DeviceData::ClassVirtual102)
        master->recordUnitsWrite(m_addressingWay, m_address, write, sent);
}

void BasicDevicePage::writeLevel(const char *command, const char *key, int level)
{
    UnitsWrite write;
    write.values.insert(QLatin1String(key), uint(level & 0xFF));
    send({dataFrame(Dtr0Data, level & 0xFF), commandFrame(command, SendTwice)}, write);
}

void BasicDevicePage::writeMaskableLevel(const MaskableLevel &row, const char *command)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data)
        return;
    const int level = data->value(row.key, PageValue::MaskLevel).toInt() & 0xFF;
    const QVariantList colour = data->value(row.colourKey, PageValue::maskColour()).toList();
    QVector<Frame> frames;
    UnitsWrite write;
    write.values.insert(QLatin1String(row.key), uint(level));
    if (const std::optional<quint16> tc = colourTemperature(colour)) {
        appendColourTemperature(frames, *tc);
        write.values.insert(QLatin1String(row.colourKey), colour);
    }
    frames << dataFrame(Dtr0Data, level) << commandFrame(command, SendTwice);
    send(frames, write);
}

void BasicDevicePage::minLevel_write_clicked(bool)
{
    writeLevel(SetMinLevel, ParamKey::MinLevel, ui->MinLevelSlider->value());
}

void BasicDevicePage::maxLevel_write_clicked(bool)
{
    writeLevel(SetMaxLevel, ParamKey::MaxLevel, ui->MaxLevelSlider->value());
}

void BasicDevicePage::failure_write_clicked(bool)
{
    writeMaskableLevel(m_failure, SetSystemFailureLevel);
}

void BasicDevicePage::poweron_write_clicked(bool)
{
    writeMaskableLevel(m_poweron, SetPowerOnLevel);
}

void BasicDevicePage::fadeRate_write_clicked(bool)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data)
        return;
    const int fade = data->value(ParamKey::FadeTimeRate, 0).toInt() & 0xFF;
    UnitsWrite write;
    write.fadeRate = fade % 16;
    send({commandFrame(SetFadeRate, SendTwiceWithDtr0, fade % 16)}, write);
}

void BasicDevicePage::fadeTime_write_clicked(bool)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data)
        return;
    const int fade = data->value(ParamKey::FadeTimeRate, 0).toInt() & 0xFF;
    const int fadeTime = fade / 16;
    UnitsWrite write;
    write.fadeTime = fadeTime;
    if (fadeTime != 0) {
        send({commandFrame(SetFadeTime, SendTwiceWithDtr0, fadeTime)}, write);
        return;
    }
    const int extended
            = data->value(ParamKey::ExtendFadeTime, DefaultExtendedFadeTime).toInt() & 0xFF;
    // The extended fade time only applies while the unit's fade time is 0.
    write.values.insert(QLatin1String(ParamKey::ExtendFadeTime), uint(extended));
    send({commandFrame(SetFadeTime, SendTwiceWithDtr0, 0),
          commandFrame(SetExtendedFadeTime, SendTwiceWithDtr0, extended)},
         write);
}

void BasicDevicePage::sceneWriteClicked(int scene)
{
    const QSharedPointer<DeviceData> data = liveData();
    if (!data)
        return;
    const int level
            = data->value(ParamKey::sceneLevelKey(scene), PageValue::MaskLevel).toInt() & 0xFF;
    const std::optional<quint16> tc = colourTemperature(
            data->value(ParamKey::sceneColorValueKey(scene), PageValue::maskColour()).toList());
    qDebug() << "write scene " << scene << "level:" << level
             << "colour value:" << qPrintable(tc ? QString::number(*tc) : QStringLiteral("kept"));

    const QByteArray setScene = QString::fromLatin1(SetScene).arg(scene).toLatin1();
    UnitsWrite write;
    write.values.insert(ParamKey::sceneLevelKey(scene), uint(level));
    if (level == PageValue::MaskLevel && (!tc || *tc == PageValue::TcMask)) {
        const QByteArray remove = QString::fromLatin1(RemoveFromScene).arg(scene).toLatin1();
        write.values.insert(ParamKey::sceneColorValueKey(scene), PageValue::maskColour());
        send({commandFrame(remove.constData(), SendTwice)}, write);
        return;
    }
    QVector<Frame> frames;
    if (tc) {
        appendColourTemperature(frames, *tc);
        write.values.insert(ParamKey::sceneColorValueKey(scene),
                            data->value(ParamKey::sceneColorValueKey(scene)));
    }
    frames << dataFrame(Dtr0Data, level) << commandFrame(setScene.constData(), SendTwice);
    send(frames, write);
}

QSharedPointer<Port> BasicDevicePage::busPort() const
{
    const QSharedPointer<Master> master = m_master.toStrongRef();
    if (!master)
        return {};
    return master->port().toStrongRef();
}
