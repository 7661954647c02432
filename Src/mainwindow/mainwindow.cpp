#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dali/dali_instruction.h"
#include "dali/instructioninfo.h"
#include "data/devicedata.h"
#include "data/paramkeys.h"
#include "dialogs/devicesyncdialog.h"
#include "dialogs/messagedialog.h"
#include "dialogs/quickdimming.h"
#include "dialogs/searchdialog.h"
#include "dialogs/typedentry.h"
#include "master/master.h"
#include "pages/basicdevicepage.h"
#include "pages/buspowersupply.h"
#include "pages/diagnosticsmaintenance.h"
#include "pages/dt6device.h"
#include "pages/dt8device.h"
#include "pages/energyreporting.h"
#include "pages/lampinfomation.h"
#include "port/portregistry.h"
#include "views/devicetypes.h"
#include "views/nodeitem.h"
#include "views/sortfiltermodel.h"
#include "views/tableview.h"
#include "views/treemodel.h"
#include "views/treeview.h"

#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTranslator>

namespace {

const char WindowTitle[] = "Tarvik Lumora";
const int ShortAddressCount = 64;

// Splitter stretch: tree frame against page stack, sequence table against console editor.
const int TreeStretch = 3;
const int PagesStretch = 7;
const int SequenceTableStretch = 8;
const int ConsoleEditorStretch = 2;
// Starting widths of the tree and the pages, taken as a proportion before the first layout:
// left to the pages' size hints the tree would start at its minimum, cutting every name short.
const int TreeStartWidth = 190;
const int PagesStartWidth = 1210;

// Typing limits of the OEM identity inputs: up to 15 and 19 decimal digits. The number's
// field still holds 20 characters: an unprogrammed bank 1 reads as 2^64 - 1, which has 20
// digits, and cut short it would be written back as another number.
const char OemGtinPattern[] = "\\d{0,15}";
const char OemIdentifyNumberPattern[] = "\\d{0,19}";

// A job the bus did not carry out, told to the user.
void showFailure(QWidget *parent, const QString &title, const QString &text)
{
    MessageDialog box(parent);
    box.showMessage(QDialogButtonBox::Ok, MessageDialog::Failure, title, text);
}

} // namespace

QString MainWindow::deviceTypeName(int deviceType)
{
    return deviceTypeNames().value(deviceType, QStringLiteral("unknown"));
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    loadSettingsAndTranslation();

    ui->setupUi(this);
    // Before anything moves the dimming sliders, which write these boxes.
    levelEntry = new TypedEntry(ui->LightValue);
    colourEntry = new TypedEntry(ui->ColorTempValue);
    setupFrame();
    setWindowTitle(QLatin1String(WindowTitle));
    qRegisterMetaType<QSharedPointer<DeviceData>>("QSharedPointer<DeviceData>");

    buildLanguageMenu();
    ui->DeviceSearchGroupBox->setEnabled(false);
    buildSaveMenus();

    ui->StatusBar->setEnabled(false);
    ui->ConnectStateIcon->setChecked(false);
    ui->StatusText->setText(tr("设备已断开"));
    ui->StatusBar->setAutoFillBackground(true);

    ui->Splitter->setStretchFactor(0, TreeStretch);
    ui->Splitter->setStretchFactor(1, PagesStretch);
    ui->Splitter->setSizes({TreeStartWidth, PagesStartWidth});

    connect(ui->treeView, &TreeView::currentIndexChange, this, &MainWindow::nodeChange);
    // Connected after the form's own slots of the tool buttons, which choose the work page:
    // the page then shows the node selected, also one chosen while another page was shown.
    for (QAbstractButton *tool : {static_cast<QAbstractButton *>(ui->ToolBar_device),
                                  static_cast<QAbstractButton *>(ui->ToolBar_debug)}) {
        connect(tool, &QAbstractButton::clicked, this, &MainWindow::redrawShownToolPage);
    }

    master = QSharedPointer<Master>::create(PortRegistry::UsbPortType, nullptr);
    ui->treeView->setMaster(master);
    // Selecting the bus node binds its port and shows the bus's device list.
    ui->treeView->setCurrentIndex(busNodeIndex());

    createDevicePages();
    connect(ui->treeView, &TreeView::signals_trigger, this, &MainWindow::menu_Trigger);

    const QSharedPointer<Port> port = master->port().toStrongRef();
    if (port && port != boundPort)
        bindPort(port);
    // The port thread may have reported before the binding above could hear it, so show
    // what the port knows now rather than a plain "disconnected".
    deviceStateChange(boundPort && boundPort->isOpen() ? Port::Connected : Port::Disconnected);

    // The 64 entries are made with signals blocked: their first entry would otherwise run
    // the selection slot, which enables the "set" button the form keeps disabled.
    {
        const QSignalBlocker blocker(ui->DeviceShortAddressSelect);
        for (int address = 0; address < ShortAddressCount; ++address)
            ui->DeviceShortAddressSelect->addItem(
                    QStringLiteral("A%1-%2").arg(address).arg(tr("未使用")));
    }

    ui->OEM_GTIN->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QLatin1String(OemGtinPattern)), this));
    ui->OEM_IdentifyNumber->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QLatin1String(OemIdentifyNumberPattern)), this));

    // Made after the form's connection by name, so their close buttons never reach the
    // window's own close slot.
    searchDialog = new SearchDialog(this);
    syncDialog = new DeviceSyncDialog(this);

    connectGroupButtons();

    ui->DeviceTable->horizontalHeader()->setVisible(true);
    ui->DeviceTable->verticalHeader()->setVisible(true);
    ui->DeviceTable->horizontalHeader()->setCascadingSectionResizes(true);
    ui->DeviceTable->watchTreeModel(ui->treeView);
    ui->DeviceTable->filterModel()->setFilterKeyColumn(ui->FilterItemSelect->currentIndex() + 1);
    connect(ui->DeviceTable, &TableView::currentIndexChanged, this,
            &MainWindow::tableViewIndexChanged);
    // A blink that ends by itself ends as the user's stop does, leaving no widget disabled.
    connect(ui->DeviceTable, &TableView::flickerStopped, this,
            [this]() { ui->StartPosiniton_btn->setChecked(false); });
    connect(ui->DeviceTable, &TableView::deviceReaddressed, this,
            [this](const QSharedPointer<DeviceData> &device) {
                TreeModel *model = ui->treeView->treeModel();
                const QSharedPointer<Master> busMaster = busMasterOf(model->busNode());
                // A deleted address takes the unit out of the bus master's table; its rows
                // would go on writing to that address, to whichever unit takes it next.
                if (busMaster && !busMaster->devices().values().contains(device))
                    model->removeDevice(device.data());
                else
                    model->deviceChanged(device.data());
            });
    // Told once the edit or the drop is over, not from inside the view's own handling.
    connect(ui->DeviceTable, &TableView::addressNotChanged, this,
            [this](const QString &text) { showFailure(this, tr("地址修改"), text); },
            Qt::QueuedConnection);
    connect(ui->treeView, &TreeView::groupNotChanged, this,
            [this](const QString &text) { showFailure(this, tr("分组"), text); },
            Qt::QueuedConnection);

    ui->InstructionSplitter->setStretchFactor(0, SequenceTableStretch);
    ui->InstructionSplitter->setStretchFactor(1, ConsoleEditorStretch);

    ui->Instructions102Select->addItems(
            DALI_Instruction::instructionList102(InstructionInfo::Set102));
    ui->Instructions103Select->addItems(
            DALI_Instruction::instructionList103(InstructionInfo::Set103));
    // A name typed into a chooser (a command's, an instance number) is settled by Enter, or
    // when the user leaves the chooser after typing an entry's name. A text that names no
    // entry is left as typed when the keyboard goes elsewhere: a press on 发送 takes it
    // before the click, and the send must then refuse that text, not send the entry chosen
    // before.
    for (QComboBox *chooser :
         {ui->Instructions102Select, ui->Instructions103Select, ui->InstanceNumber}) {
        connect(chooser->lineEdit(), &QLineEdit::returnPressed, this,
                [this, chooser]() { settleTypedCommand(chooser); });
        connect(chooser->lineEdit(), &QLineEdit::editingFinished, this, [this, chooser]() {
            if (typedCommandIndex(chooser) >= 0)
                settleTypedCommand(chooser);
        });
    }

    for (QWidget *hexInput :
         {static_cast<QWidget *>(ui->Instruction102Code), static_cast<QWidget *>(ui->DTR0Input),
          static_cast<QWidget *>(ui->DTR1Input), static_cast<QWidget *>(ui->DTR2Input),
          static_cast<QWidget *>(ui->InstructionParam), static_cast<QWidget *>(ui->InstructionACK),
          static_cast<QWidget *>(ui->Instruction103Code)}) {
        QFont font = hexInput->font();
        font.setCapitalization(QFont::AllUppercase);
        hexInput->setFont(font);
        // Under the window's style sheets the spin box's own editor keeps its font: the
        // text is drawn there.
        for (QLineEdit *editor :
             hexInput->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
            editor->setFont(font);
    }

    connect(ui->InstructionTableView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainWindow::instructionTableIndexChanged);

    refreshInstruction102();

    quickDimmingDialog = new QuickDimming(nullptr);

    QSlider *light = ui->LightSlider;
    QSlider *colour = ui->ColorTempSlider;
    paramSetters.insert(QLatin1String(ParamKey::MinLevel),
                        [light](int value) { light->setMinimum(value); });
    paramSetters.insert(QLatin1String(ParamKey::MaxLevel),
                        [light](int value) { light->setMaximum(value); });
    paramSetters.insert(QLatin1String(ParamKey::ColourTcCoolest),
                        [colour](int value) { colour->setMinimum(value); });
    paramSetters.insert(QLatin1String(ParamKey::ColourTcWarmest),
                        [colour](int value) { colour->setMaximum(value); });
}

MainWindow::~MainWindow()
{
    // Nothing may call back into this window from here on: its widgets are torn down below
    // and by the base class, and some announce changes while they go (the tree view reports
    // a new current index when its model is taken away).
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    for (DevicePage *page : qAsConst(devicePages))
        disconnect(page, nullptr, this, nullptr);
    if (boundPort)
        disconnect(boundPort.data(), nullptr, this, nullptr);
    sequenceTimer.stop();

    delete quickDimmingDialog;
    quickDimmingDialog = nullptr;

    // Pages that were never shown have no parent; the shown ones go with the tab widget.
    // Taking them all out of the tab widget first makes both cases the same, and nothing of a
    // page (the energy page's refresh timer) outlives this window's pass.
    ui->DevicePages->clear();
    qDeleteAll(devicePages);
    devicePages.clear();

    // Let go of the tree model before the form deletes it.
    drawnNode = QPersistentModelIndex();
    delete ui;
    ui = nullptr;

    master.clear();
    paramSetters.clear();
    boundPort.clear();
}

void MainWindow::createDevicePages()
{
    const QList<DevicePage *> pages {
            new BasicDevicePage(nullptr),
            new DT6Device(nullptr),
            new DT8Device(nullptr),
            new BusPowerSupply(nullptr),
            new LampInfomation(nullptr),
            new EnergyReporting(nullptr),
            new DiagnosticsMaintenance(nullptr),
    };
    for (DevicePage *page : pages) {
        devicePages.insert(page->level(), page);
        connect(page, &DevicePage::valueChanged, this, &MainWindow::devicePageParamChanged);
    }
}

void MainWindow::connectGroupButtons()
{
    for (int group = 0; group < 16; ++group) {
        auto *button = ui->DeviceGroupButtons->findChild<QPushButton *>(
                QStringLiteral("GroupButton_%1").arg(group));
        if (button)
            connect(button, &QPushButton::clicked, ui->treeView, &TreeView::group_Button_toggled,
                    Qt::UniqueConnection);
    }
}

void MainWindow::disconnectGroupButtons()
{
    for (int group = 0; group < 16; ++group) {
        auto *button = ui->DeviceGroupButtons->findChild<QPushButton *>(
                QStringLiteral("GroupButton_%1").arg(group));
        if (button)
            disconnect(button, &QPushButton::clicked, ui->treeView,
                       &TreeView::group_Button_toggled);
    }
}

void MainWindow::buildSaveMenus()
{
    const auto build = [this](QToolButton *button, QHash<QAction *, int> *actions) {
        auto *menu = new QMenu(this);
        actions->insert(menu->addAction(tr("保存")), 0);
        actions->insert(menu->addAction(tr("另存为")), 1);
        button->setMenu(menu);
    };
    build(ui->ProjectSaveButton, &projectSaveActions);
    connect(ui->ProjectSaveButton, &QToolButton::triggered, this,
            &MainWindow::projectSaveMenuTrigger);
    build(ui->InstructionSEQ_Save, &sequenceSaveActions);
    connect(ui->InstructionSEQ_Save, &QToolButton::triggered, this,
            &MainWindow::instructionSaveMenuTrigger);
}
