#ifndef QUICKDIMMING_H
#define QUICKDIMMING_H

// The quick-dimming panel: sends light-control and colour-temperature commands straight to
// the bus, to one short address, a group, the units without a short address or all units.
// It reads no answers and keeps no device data.

#include "basedialog.h"

#include <QVector>
#include <QWeakPointer>

#include <tuple>
#include <utility>

class Port;
class TypedEntry;
class Ui_QuickDimming;

class QuickDimming : public BaseDialog
{
    Q_OBJECT

public:
    explicit QuickDimming(QWidget *parent = nullptr);
    ~QuickDimming() override;

public slots:
    // Sends through port from now on and shows the panel; returns at once.
    void open(QWeakPointer<Port> port);

private slots:
    void on_CloseButton_clicked();
    void on_GotoSceneBtn_clicked();
    void on_SaveToScene_clicked();
    void on_RemoveScene_clicked();
    void on_LightSlider_valueChanged(int value);
    void on_LightSlider_sliderReleased();
    void on_ColorTempSlider_valueChanged(int value);
    void on_ColorTempSlider_sliderReleased();
    void on_MaxLightLevel_clicked();
    void on_MinLightLevel_clicked();
    void on_DimmingUP_clicked();
    void on_DimmingDown_clicked();
    void on_StepUpAndOn_clicked();
    void on_StepDownAndOff_clicked();
    void on_OFF_clicked();
    void on_AddressingMethodSelect_currentIndexChanged(int index);
    void on_LightValue_editingFinished();
    void on_ColorTempValue_editingFinished();

private:
    // One forward frame of a command: its name in the command table, its parameter, the
    // request flags and the DTR0 value loaded before it.
    struct Command
    {
        QString name;
        int param = 0;
        int flags = 0;
        int dtr0 = 0;
    };

    // One request as it went to the port: forward frame, flags, DTR0.
    using SentFrames = QVector<std::tuple<int, int, int>>;
    enum class Repeat { Send, Skip };

    // The addressing way (the selector's index) and the address, -1 where the way has none.
    std::pair<int, int> currentAddressing() const;
    // Sends the commands in order to the current target; the first failing transfer ends
    // the sequence. With Repeat::Skip nothing goes out when the very same frames, to the same
    // target, were the last ones this panel sent.
    void send(const QList<Command> &commands, Repeat repeat = Repeat::Send);
    void sendCommand(const QString &name);
    QList<Command> colourCommands(int mirek) const;

    Ui_QuickDimming *ui;
    QWeakPointer<Port> m_port;
    // The frames of the last sequence that went out whole; empty when a send failed or the
    // panel was opened again (anything may have reached the units meanwhile).
    SentFrames m_lastSent;
    // The percentage the level box was given for the slider's level: a box left as it
    // stands must not send the level its two-decimal text maps back to.
    double m_shownPercent = 0;
    // What the user typed in the level box and the colour box; the sliders' own updates of
    // the boxes do not count.
    TypedEntry *m_levelEntry = nullptr;
    TypedEntry *m_colourEntry = nullptr;
};

#endif // QUICKDIMMING_H
