#ifndef MAINWINDOW_H
#define MAINWINDOW_H

// The program's one window: its own frame and title bar, the bus tree, the device list, the
// device parameter pages, the command console and the memory-bank editor over one bus master.
// Each concern's slots live in a mainwindow_*.cpp file of their own.

#include "port/port.h"

#include <QHash>
#include <QJsonObject>
#include <QMainWindow>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QTimer>
#include <QVariant>

#include <functional>

QT_BEGIN_NAMESPACE
namespace Ui {
class MainWindow;
}
class QAction;
class QComboBox;
class QLineEdit;
class QTranslator;
QT_END_NAMESPACE

class DeviceData;
class DevicePage;
class DeviceSyncDialog;
class Master;
class NodeItem;
class QuickDimming;
class SearchDialog;
class TypedEntry;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Device-type names shown with a device, "unknown" for any other type.
    static QString deviceTypeName(int deviceType);

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    // Frame, tool pages, help and about (mainwindow_frame.cpp).
    void on_CloseButton_clicked();
    void on_MaxButton_clicked();
    void on_MinButton_clicked();
    void on_ToolBar_device_clicked();
    void on_ToolBar_debug_clicked();
    void on_ToolBar_help_clicked();
    void on_ToolBar_about_clicked();

    // Bus state and tree navigation (mainwindow_state.cpp).
    void deviceStateChange(Port::DevState state);
    void nodeChange(const QModelIndex &current, const QModelIndex &previous);
    void tableViewIndexChanged(const QModelIndex &index);
    void on_StartPosiniton_btn_toggled(bool checked);
    void on_FilterItemSelect_currentIndexChanged(int index);
    void on_FilterKey_textChanged(const QString &arg1);
    void on_QuickDimming_clicked();

    // Settings (mainwindow_settings.cpp).
    void languageSwitch(QAction *action);

    // Console (mainwindow_console.cpp).
    void on_AddressingSelect_currentIndexChanged(int index);
    void on_AddressInput_valueChanged(int arg1);
    void on_InstructionTabView_currentChanged(int index);
    void on_Instructions102Select_currentIndexChanged(int index);
    void on_InstructionParam_valueChanged(int arg1);
    void on_LightSlider_2_valueChanged(int value);
    void on_ControlGearSelect_currentIndexChanged(int index);
    void on_InputDeviceSelect_currentIndexChanged(int index);
    void on_Instructions103Select_currentIndexChanged(int index);
    void on_InstanceAddressingSelect_currentIndexChanged(int index);
    void on_InstanceNumber_currentIndexChanged(int index);
    void on_DTR0Checked_toggled(bool checked);
    void on_DTR1Checked_toggled(bool checked);
    void on_DTR2Checked_toggled(bool checked);
    void on_SendInstructionButton_clicked();

    // Command sequences (mainwindow_sequence.cpp).
    void instructionTableIndexChanged(const QModelIndex &current, const QModelIndex &previous);
    void instructionSeqTimeout();
    void on_AddInstruction_clicked();
    void on_EditInstruction_clicked();
    void on_UpMoveInstruction_clicked();
    void on_DownMoveInstruction_clicked();
    void on_RemoveInstruction_clicked();
    void on_ClearInstructions_clicked();
    void on_StepExecute_clicked();
    void on_LoopExecute_toggled(bool checked);
    void on_InstructionSEQ_Save_clicked();
    void instructionSaveMenuTrigger(QAction *action);
    void on_InstructionSEQ_Load_clicked();

    // Device page: display, parameters, addressing, OEM identity, banks
    // (mainwindow_devicepage.cpp, mainwindow_addressing.cpp, mainwindow_bank.cpp).
    void devicePageParamChanged(const QString &key, const QVariant &value);
    void on_StartFind_btn_clicked();
    void on_ParamUpdate_clicked();
    void on_SingleParamUpdate_clicked();
    void on_ParamWrite_clicked();
    void on_SingleParamWrite_clicked();
    void deviceParameFinish();
    void on_RestoreFactory_clicked();
    void on_BankToolButton_toggled(bool checked);
    void on_BankRead_clicked();
    void on_AddressingMethodSelect_currentIndexChanged(int index);
    void on_OEM_GTIN_textEdited(const QString &arg1);
    void on_DeviceShortAddressSelect_currentIndexChanged(int index);
    void on_Save_ShortAddress_clicked();
    void on_OENSN_Write_clicked();
    void on_OENSN_Read_clicked();
    void on_OEMGTIN_Write_clicked();
    void on_OEMGTIN_Read_clicked();
    void DevicePages_currentChanged(int index);
    void on_DeviceAddressSelect_valueChanged(int arg1);
    void on_OEM_IdentifyNumber_editingFinished();
    void on_OEM_GTIN_editingFinished();

    // Direct dimming (mainwindow_dimming.cpp).
    unsigned getDeviceDimmingMode(const QModelIndex &index);
    void on_LightSlider_valueChanged(int value);
    void on_LightSlider_sliderReleased();
    void on_LightValue_editingFinished();
    void on_ColorTempSlider_valueChanged(int value);
    void on_ColorTempSlider_sliderReleased();
    void on_ColorTempValue_editingFinished();
    void on_LightAndTcAuto_toggled(bool checked);
    void on_MaxLightLevel_clicked();
    void on_MinLightLevel_clicked();
    void on_DimmingUP_clicked();
    void on_DimmingDown_clicked();
    void on_OFF_clicked();

    // Project and device files (mainwindow_files.cpp).
    void menu_Trigger(QAction *action);
    void on_ProjectSaveButton_clicked();
    void projectSaveMenuTrigger(QAction *action);
    void on_ProjectImportButton_clicked();

private:
    // Construction steps.
    void loadSettingsAndTranslation();
    void setupFrame();
    void buildLanguageMenu();
    void buildSaveMenus();
    void createDevicePages();
    void connectGroupButtons();
    void disconnectGroupButtons();

    // Listens to `port`'s state reports from now on, and to no other port's.
    void bindPort(const QSharedPointer<Port> &port);
    // Draws the selected node on the work page shown: the memory-bank editor's target
    // inputs, the device list or the device page (reading the unit when allowed and
    // "AutoLoading" is checked).
    void showNodeOnPage(NodeItem *node, bool allowLoading);
    // Run after a tool button has chosen the work page.
    void redrawShownToolPage();
    NodeItem *currentNode() const;
    QModelIndex busNodeIndex() const;
    // The port of the bus the selected tree node belongs to, its master held in busMaster.
    QSharedPointer<Port> selectedBusPort(QSharedPointer<Master> *busMaster) const;
    // Sends one dimming command without data to the selected node's target.
    void sendDimmingCommand(const char *name);

    // Console helpers (mainwindow_console.cpp).
    // Settles a name typed into a command chooser: a command's name chooses that command, as
    // choosing it from the list does; any other text gives way to the name of the command
    // chosen before. False, sending and storing nothing, when the text named no command.
    bool settleTypedCommand(QComboBox *chooser);
    // The command of the chooser's list that its text names, or -1.
    static int typedCommandIndex(const QComboBox *chooser);
    QComboBox *shownCommandChooser() const;
    // Settles the texts of the shown command chooser and of the instance-number chooser;
    // false when a chooser the composed frame takes from named none of its entries.
    bool settleTypedChoosers();

    // Device page helpers, filled by the device-page commands.
    void refreshInstruction102();
    void showDeviceNode(NodeItem *node);
    bool showGroupNode(NodeItem *node);
    void fillShortAddressList(int currentAddress);
    void updateAddressingFrame(NodeItem *node);
    void setDeviceInfoEnabled(bool on);
    void setColourTempControlsEnabled(bool on);
    // False, writing nothing, for a node that addresses no unit (the bus, a folder outside
    // the control gear): the device-page commands then act on nothing.
    bool currentTarget(int *way, int *address);

    // Device-page commands (mainwindow_devicepage.cpp, mainwindow_addressing.cpp,
    // mainwindow_bank.cpp, mainwindow_files.cpp).
    QSharedPointer<Master> busMasterOf(const NodeItem *node) const;
    // Shows the tab's page from its parameter set, loading it from the bus first when
    // allowed and "AutoLoading" is checked.
    void showDevicePageTab(int index, bool allowLoading);
    void showDeviceNode(NodeItem *node, bool allowLoading);
    // After a factory reset: reads the reached units' settings back (when readBack), puts
    // their rows under the groups they hold and redraws the selected node.
    void followFactoryReset(const QSharedPointer<Master> &busMaster,
                            const QList<QSharedPointer<DeviceData>> &reached, bool readBack);
    // Whether a save of a group's or folder's set at the level has anything to send; when
    // not, the user is told so under the title.
    bool hasValuesForUnits(const DeviceData &set, int level, const QString &title);
    void readOemNumber(const char *key, int offset, int length, QLineEdit *edit);
    void writeOemNumber(const char *key, int offset, int length, QLineEdit *edit);
    // Stores the OEM numbers typed into the fields, as typed, for a write of all parameters.
    void storeOemFields(DeviceData &data) const;
    void removeDeviceNode();
    void saveProjectAs(const QString &path, const QString &title);

    Ui::MainWindow *ui;
    QSharedPointer<Port> boundPort;
    // The node the device list or the device page was last drawn for.
    QPersistentModelIndex drawnNode;
    QHash<int, DevicePage *> devicePages;
    SearchDialog *searchDialog = nullptr;
    DeviceSyncDialog *syncDialog = nullptr;
    QTimer sequenceTimer;
    int loopPassesLeft = 0;
    int loopPassesAsked = 0; // the count the loop was started with
    int loopStepIndex = 0;
    QString projectPath;
    QString sequencePath;
    QHash<QAction *, int> languageActions;
    QHash<QAction *, int> projectSaveActions;
    QHash<QAction *, int> sequenceSaveActions;
    QTranslator *translator = nullptr;
    QuickDimming *quickDimmingDialog = nullptr;
    // What the user typed into the dimming boxes, apart from what the sliders write there.
    TypedEntry *levelEntry = nullptr;
    TypedEntry *colourEntry = nullptr;
    QHash<QString, std::function<void(int)>> paramSetters;
    // The colour slider holds no colour of the colour unit shown: the unit has not reported
    // one and the user has not set one since. A brightness change then sends no colour.
    bool colourUnknown = false;
    QSharedPointer<Master> master;

    QJsonObject settings;
    bool fittedToScreen = false;
};

#endif // MAINWINDOW_H
