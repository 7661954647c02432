// Writing a group from the main window: its members get what the user set on the group's
// pages and nothing else. Two tunable-white luminaires of different makes share group 0;
// each keeps its own physical and colour-temperature limits, OEM identity, luminaire data
// and levels unless the group's pages gave it something, and a third unit outside the
// group is never reached.

#include "helper_windowbus.h"

#include "data/devicedata.h"
#include "master/master.h"
#include "sim/buspresets.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int Group = 0;
constexpr int FirstMember = 1;
constexpr int SecondMember = 2;
constexpr int Outsider = 3;
const QList<int> Units {FirstMember, SecondMember, Outsider};

constexpr int LuminaireBank = 1;
constexpr int OemGtinLocation = 0x03; // 6 bytes, then the identification number's 8
constexpr int CctLocation = 0x21;     // 2 bytes, K

constexpr int LuminaireTab = 1;

struct Luminaire
{
    quint16 physicalCoolest;
    quint16 physicalWarmest;
    quint16 coolest;
    quint16 warmest;
    quint64 oemGtin;
    quint64 oemNumber;
    quint8 maxLevel;
    quint8 powerOnLevel;
    quint16 powerOnMirek;
    quint8 fadeRate;
};

const Luminaire Luminaires[] = {
        {153, 370, 160, 350, 4098765000017ull, 20240417000123ull, 240, 200, 300, 7},
        {182, 333, 200, 300, 4098765000024ull, 20250101000006ull, 230, 180, 250, 10},
        {153, 370, 153, 370, 4098765000031ull, 20250101000007ull, 220, 170, 270, 9},
};

void putNumber(sim::MemoryBank &bank, int location, int width, quint64 value)
{
    for (int i = 0; i < width; ++i)
        bank.data[location + i] = char(quint8(value >> (8 * (width - 1 - i))));
}

// A tunable-white luminaire with its maker's identity and luminaire data in bank 1.
void addLuminaire(sim::SimBus &bus, int address, const Luminaire &l, bool member)
{
    sim::ControlGear *gear = sim::BusPresets::addColourTemperatureUnit(bus, quint8(address));
    sim::MemoryBank bank1 = sim::ControlGear::defaultBank1(true);
    putNumber(bank1, OemGtinLocation, 6, l.oemGtin);
    putNumber(bank1, OemGtinLocation + 6, 8, l.oemNumber);
    gear->setBank(LuminaireBank, bank1);
    gear->editVariables([&l, member](sim::ControlGear::Variables &v) {
        v.tcPhysicalCoolest = l.physicalCoolest;
        v.tcPhysicalWarmest = l.physicalWarmest;
        v.tcCoolest = l.coolest;
        v.tcWarmest = l.warmest;
        v.maxLevel = l.maxLevel;
        v.minLevel = 20;
        v.powerOnLevel = l.powerOnLevel;
        v.powerOnColour = sim::GearColour::colourTemperature(l.powerOnMirek);
        v.systemFailureLevel = 150;
        v.systemFailureColour = sim::GearColour::colourTemperature(l.powerOnMirek);
        v.fadeTime = 4;
        v.fadeRate = l.fadeRate;
        v.sceneLevels[2] = 120;
        v.sceneColours[2] = sim::GearColour::colourTemperature(l.powerOnMirek);
        v.groups = member ? 1u << Group : 0;
    });
}

QString colourText(const sim::GearColour &colour)
{
    return QStringLiteral("%1/%2").arg(colour.type).arg(colour.tc);
}

// What a unit keeps that a group write could change, one "name: value" entry per setting.
QStringList settingsOf(const sim::ControlGear &gear)
{
    const sim::ControlGear::Variables v = gear.variables();
    QStringList settings {
            QStringLiteral("tc physical: %1-%2").arg(v.tcPhysicalCoolest).arg(v.tcPhysicalWarmest),
            QStringLiteral("tc limits: %1-%2").arg(v.tcCoolest).arg(v.tcWarmest),
            QStringLiteral("min: %1").arg(v.minLevel),
            QStringLiteral("max: %1").arg(v.maxLevel),
            QStringLiteral("power on level: %1").arg(v.powerOnLevel),
            QStringLiteral("power on colour: %1").arg(colourText(v.powerOnColour)),
            QStringLiteral("failure level: %1").arg(v.systemFailureLevel),
            QStringLiteral("failure colour: %1").arg(colourText(v.systemFailureColour)),
            QStringLiteral("fade: %1/%2 extended %3/%4")
                    .arg(v.fadeTime)
                    .arg(v.fadeRate)
                    .arg(v.extendedFadeTimeBase)
                    .arg(v.extendedFadeTimeMultiplier),
            QStringLiteral("gear features: %1").arg(v.gearFeaturesStatus),
            QStringLiteral("groups: %1").arg(v.groups),
    };
    for (int scene = 0; scene < 16; ++scene) {
        settings << QStringLiteral("scene %1: %2 %3")
                            .arg(scene)
                            .arg(v.sceneLevels[scene])
                            .arg(colourText(v.sceneColours[scene]));
    }
    return settings;
}

// The entries with the name of a change replaced by it.
QStringList changed(QStringList settings, const QStringList &changes)
{
    for (const QString &change : changes) {
        const QString name = change.left(change.indexOf(QLatin1Char(':')) + 1);
        for (QString &setting : settings) {
            if (setting.startsWith(name))
                setting = change;
        }
    }
    return settings;
}

// Bank 1 from the OEM identity to its end: identity and luminaire data.
QByteArray bank1Of(const sim::ControlGear &gear)
{
    return gear.bank(LuminaireBank).data.mid(OemGtinLocation);
}

} // namespace

class tst_MainWindowGroupWrite : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void groupWriteSendsOnlyWhatItsPagesSet_data();
    void groupWriteSendsOnlyWhatItsPagesSet();
    void groupValuesFromAProjectAreShownButNotSent();
    void groupFadeTimeAndRateGoOutEachAlone_data();
    void groupFadeTimeAndRateGoOutEachAlone();
    void groupWriteIsWhatTheMembersRecordsHold_data();
    void groupWriteIsWhatTheMembersRecordsHold();
    void valueTypedOnAGroupPageGoesOutEvenWhenShown_data();
    void valueTypedOnAGroupPageGoesOutEvenWhenShown();

private:
    void startSession(bool equalAnswersCollide);
    void click(const char *name)
    {
        QTest::mouseClick(m_bus->widget<QAbstractButton>(name), Qt::LeftButton);
    }
    QTabWidget *tabs() const { return m_bus->widget<QTabWidget>("DevicePages"); }
    // The basic page's slider, moved as the user drags it.
    void moveSlider(const char *name, int value)
    {
        auto *slider = tabs()->widget(0)->findChild<QSlider *>(QLatin1String(name));
        QVERIFY(slider);
        slider->setValue(value);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<WindowBus> m_bus;
};

void tst_MainWindowGroupWrite::cleanup()
{
    m_bus.reset();
}

void tst_MainWindowGroupWrite::startSession(bool equalAnswersCollide)
{
    m_bus.reset();
    auto bus = std::make_unique<sim::SimBus>();
    bus->setEqualAnswers(equalAnswersCollide ? sim::SimBus::EqualAnswers::FramingError
                                             : sim::SimBus::EqualAnswers::CleanAnswer);
    for (int i = 0; i < Units.size(); ++i)
        addLuminaire(*bus, Units.at(i), Luminaires[i], Units.at(i) != Outsider);
    m_bus = std::make_unique<WindowBus>(std::move(bus));
    for (int address : Units)
        QVERIFY(m_bus->addDevice(address));
}

void tst_MainWindowGroupWrite::groupWriteSendsOnlyWhatItsPagesSet_data()
{
    // The bus, the edit made on the group's pages, the command ("ParamWrite" for write all,
    // else the page's own write of the tab shown); then the settings each member holds
    // instead of its own, and its CCT in bank 1 (empty: its own).
    QTest::addColumn<bool>("collide");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QByteArray>("cct");

    const QStringList maxLevel {QStringLiteral("max: 200")};
    for (bool collide : {false, true}) {
        const QByteArray bus = collide ? "colliding bus" : "merging bus";
        QTest::newRow(bus + ", nothing set, write all")
                << collide << QString() << "ParamWrite" << QStringList() << QByteArray();
        QTest::newRow(bus + ", max level set, write all")
                << collide << "max level" << "ParamWrite" << maxLevel << QByteArray();
        QTest::newRow(bus + ", max level set, page write")
                << collide << "max level" << "SingleParamWrite" << maxLevel << QByteArray();
    }
    // A level set alone leaves each member its own colour for it; a colour set goes with the
    // level the page shows beside it (half light), since the unit stores both with one
    // command.
    QTest::newRow("power-on level set, write all")
            << false << "power-on level" << "ParamWrite"
            << QStringList {QStringLiteral("power on level: 100")} << QByteArray();
    QTest::newRow("power-on colour set, write all")
            << false << "power-on colour" << "ParamWrite"
            << QStringList {QStringLiteral("power on level: 229"),
                            QStringLiteral("power on colour: 32/222")}
            << QByteArray();
    for (bool collide : {false, true}) {
        const QByteArray bus = collide ? "colliding bus" : "merging bus";
        // The members' confirmations of each byte meet on the bus.
        QTest::newRow(bus + ", CCT set on the luminaire page, write all")
                << collide << "CCT" << "ParamWrite" << QStringList()
                << QByteArray::fromHex("0bb8");
        // An OEM number names one unit: typed on a group, it is no member's own.
        QTest::newRow(bus + ", OEM number typed, write all")
                << collide << "OEM number" << "ParamWrite" << QStringList() << QByteArray();
    }
    QTest::newRow("CCT set on the luminaire page, page write")
            << false << "CCT" << "SingleParamWrite" << QStringList()
            << QByteArray::fromHex("0bb8");
    // Entering a field and leaving it as it was sets nothing.
    QTest::newRow("luminaire colour entered and left, page write")
            << false << "luminaire colour" << "SingleParamWrite" << QStringList() << QByteArray();
}

void tst_MainWindowGroupWrite::groupWriteSendsOnlyWhatItsPagesSet()
{
    QFETCH(bool, collide);
    QFETCH(QString, edit);
    QFETCH(QString, command);
    QFETCH(QStringList, changes);
    QFETCH(QByteArray, cct);

    startSession(collide);
    QMap<int, QStringList> expected;
    QMap<int, QByteArray> expectedBank1;
    for (int address : Units) {
        const bool member = address != Outsider;
        expected.insert(address, changed(settingsOf(m_bus->gear(address)),
                                         member ? changes : QStringList()));
        QByteArray bank1 = bank1Of(m_bus->gear(address));
        if (member && !cct.isEmpty())
            bank1.replace(CctLocation - OemGtinLocation, cct.size(), cct);
        expectedBank1.insert(address, bank1);
    }

    m_bus->select(m_bus->groupNode(Group));
    if (edit == QLatin1String("max level")) {
        moveSlider("MaxLevelSlider", 200);
    } else if (edit == QLatin1String("power-on level")) {
        moveSlider("PoweronLevelSlider", 100);
    } else if (edit == QLatin1String("power-on colour")) {
        m_bus->dialogs.answer("ColorSettingDialog", [](QDialog *dialog) {
            dialog->findChild<QSlider *>(QStringLiteral("ColorTempSlider"))->setValue(222);
            dialog->accept();
        });
        // Clicked from code: the offscreen window may leave the button no height to hit.
        auto *button = tabs()->widget(0)->findChild<QAbstractButton *>(
                QStringLiteral("PoweronColorSetting"));
        QVERIFY(button);
        button->click();
    } else if (edit == QLatin1String("CCT")) {
        tabs()->setCurrentIndex(LuminaireTab);
        auto *box = tabs()->currentWidget()->findChild<QSpinBox *>(QStringLiteral("CCT"));
        QVERIFY(box);
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("3000"));
        QTest::keyClick(box, Qt::Key_Return);
    } else if (edit == QLatin1String("OEM number")) {
        auto *field = m_bus->widget<QLineEdit>("OEM_IdentifyNumber");
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("880000"));
        QTest::keyClick(field, Qt::Key_Return);
    } else if (edit == QLatin1String("luminaire colour")) {
        tabs()->setCurrentIndex(LuminaireTab);
        auto *field = tabs()->currentWidget()->findChild<QLineEdit *>(
                QStringLiteral("LuminaireColor"));
        QVERIFY(field);
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
    }

    click(command.toLatin1().constData());

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    for (int address : Units) {
        QCOMPARE(settingsOf(m_bus->gear(address)), expected.value(address));
        QCOMPARE(bank1Of(m_bus->gear(address)).toHex(), expectedBank1.value(address).toHex());
    }
}

// A project keeps what a group's pages showed, defaults among it; nothing in it says which
// of those values the user set. Imported, they show on the group's pages, and only what
// the user then sets there goes to the members.
void tst_MainWindowGroupWrite::groupValuesFromAProjectAreShownButNotSent()
{
    QVERIFY(m_dir.isValid());
    const QString project = m_dir.filePath(QStringLiteral("site.pro"));
    startSession(false);
    m_bus->select(m_bus->groupNode(Group));
    moveSlider("MaxLevelSlider", 200);
    m_bus->promptAnswers << project;
    click("ProjectSaveButton");

    startSession(false);
    const QStringList firstBefore = settingsOf(m_bus->gear(FirstMember));
    m_bus->promptAnswers << project;
    click("ProjectImportButton");
    m_bus->select(m_bus->groupNode(Group));
    auto *maxLevel = tabs()->widget(0)->findChild<QSlider *>(QStringLiteral("MaxLevelSlider"));
    QVERIFY(maxLevel);
    QCOMPARE(maxLevel->value(), 200);

    click("ParamWrite");
    QCOMPARE(settingsOf(m_bus->gear(FirstMember)), firstBefore);

    moveSlider("MaxLevelSlider", 210);
    click("ParamWrite");
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    for (int address : {FirstMember, SecondMember})
        QCOMPARE(m_bus->gear(address).variables().maxLevel, quint8(210));
    QCOMPARE(m_bus->gear(Outsider).variables().maxLevel, quint8(Luminaires[2].maxLevel));
}

void tst_MainWindowGroupWrite::groupFadeTimeAndRateGoOutEachAlone_data()
{
    // The sliders moved on the group's page (-1: left alone) and the command.
    QTest::addColumn<int>("fadeTime");
    QTest::addColumn<int>("fadeRate");
    QTest::addColumn<QString>("command");

    QTest::newRow("fade time alone, write all") << 2 << -1 << "ParamWrite";
    QTest::newRow("fade time alone, page write") << 2 << -1 << "SingleParamWrite";
    QTest::newRow("fade rate alone, write all") << -1 << 5 << "ParamWrite";
    QTest::newRow("both, write all") << 2 << 5 << "ParamWrite";
}

// Fade time and fade rate share one stored byte; each reaches the members only when it was
// set on the group's page, and each member keeps its own other half.
void tst_MainWindowGroupWrite::groupFadeTimeAndRateGoOutEachAlone()
{
    QFETCH(int, fadeTime);
    QFETCH(int, fadeRate);
    QFETCH(QString, command);

    startSession(false);
    m_bus->select(m_bus->groupNode(Group));
    if (fadeTime >= 0)
        moveSlider("FadeTimeSlider", fadeTime);
    if (fadeRate >= 0)
        moveSlider("FadeRateSlider", fadeRate);
    m_bus->takeRequests();
    click(command.toLatin1().constData());

    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    for (int i = 0; i < Units.size(); ++i) {
        const int address = Units.at(i);
        const bool member = address != Outsider;
        const sim::ControlGear::Variables v = m_bus->gear(address).variables();
        QCOMPARE(int(v.fadeTime), member && fadeTime >= 0 ? fadeTime : 4);
        QCOMPARE(int(v.fadeRate), member && fadeRate >= 0 ? fadeRate : int(Luminaires[i].fadeRate));
    }
}

void tst_MainWindowGroupWrite::groupWriteIsWhatTheMembersRecordsHold_data()
{
    // The edit on the group's page, the command, and whether the bus fails before it.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("busFails");

    QTest::newRow("max level, write all") << "max level" << "ParamWrite" << false;
    QTest::newRow("max level, page write") << "max level" << "SingleParamWrite" << false;
    QTest::newRow("scene level typed, write all") << "scene level" << "ParamWrite" << false;
    QTest::newRow("fade time, write all") << "fade time" << "ParamWrite" << false;
    QTest::newRow("scene level typed, bus down") << "scene level" << "ParamWrite" << true;
    // The page's own write buttons beside each value.
    QTest::newRow("max level, its write button") << "max level" << "MaxLevelWrite" << false;
    QTest::newRow("scene level typed, its write button")
            << "scene level" << "Scene_4_write" << false;
    QTest::newRow("fade time, its write button") << "fade time" << "FadeTimeWrite" << false;
}

// What a group write left in its members is what the window holds of them: a project saved
// next, or a write all on a member, carries the group's values, not the member's old ones.
// When the write failed, no record claims a value the unit may not hold.
void tst_MainWindowGroupWrite::groupWriteIsWhatTheMembersRecordsHold()
{
    QFETCH(QString, edit);
    QFETCH(QString, command);
    QFETCH(bool, busFails);

    startSession(false);
    for (int address : Units) {
        m_bus->select(m_bus->deviceNode(address));
        click("ParamUpdate");
    }
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());

    m_bus->select(m_bus->groupNode(Group));
    if (edit == QLatin1String("max level")) {
        moveSlider("MaxLevelSlider", 200);
    } else if (edit == QLatin1String("fade time")) {
        moveSlider("FadeTimeSlider", 2);
    } else {
        QWidget *page = tabs()->widget(0);
        auto *state = page->findChild<QAbstractButton *>(QStringLiteral("Scene_4_State"));
        auto *box = page->findChild<QDoubleSpinBox *>(QStringLiteral("Scene_4_Level"));
        QVERIFY(state && box);
        state->click();
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("30"));
        QTest::keyClick(box, Qt::Key_Return);
    }
    if (busFails)
        m_bus->usbInterface().unplug();
    if (command.endsWith(QLatin1String("ParamWrite"))) {
        click(command.toLatin1().constData());
    } else {
        // Clicked from code: the offscreen window may leave the button no height to hit.
        auto *button = tabs()->widget(0)->findChild<QAbstractButton *>(command);
        QVERIFY(button);
        button->click();
    }
    QCOMPARE(m_bus->dialogs.syncErrors.isEmpty(), !busFails);

    for (int address : Units) {
        const sim::ControlGear::Variables v = m_bus->gear(address).variables();
        const QSharedPointer<DeviceData> record = m_bus->master()->device(address);
        QVERIFY(record);
        const struct
        {
            QString key;
            uint unit;
        } held[] = {
                {QStringLiteral("maxLevel"), v.maxLevel},
                {QStringLiteral("minLevel"), v.minLevel},
                {QStringLiteral("fadeTime&Rate"), uint(v.fadeTime) << 4 | v.fadeRate},
                {QStringLiteral("scene.4.level"), v.sceneLevels[4]},
        };
        for (const auto &h : held) {
            const QVariant value = record->value(h.key);
            const QByteArray where = QByteArray::number(address) + " " + h.key.toLatin1();
            if (busFails && address != Outsider)
                QVERIFY2(!value.isValid() || value.toUInt() == h.unit, where);
            else
                QVERIFY2(value.isValid() && value.toUInt() == h.unit, where);
        }
    }
}

void tst_MainWindowGroupWrite::valueTypedOnAGroupPageGoesOutEvenWhenShown_data()
{
    // The box on the group's basic page, what is typed into it (empty: entered and left
    // with Return only), the command; the max level and scene 4 each member then holds
    // (-1: its own).
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("maxLevel");
    QTest::addColumn<int>("scene4");

    QTest::newRow("max level typed as shown, write all")
            << "MaxLevelValue" << "100" << "ParamWrite" << 254 << -1;
    QTest::newRow("max level typed as shown, page write")
            << "MaxLevelValue" << "100" << "SingleParamWrite" << 254 << -1;
    QTest::newRow("scene level typed as shown, write all")
            << "Scene_4_Level" << "50" << "ParamWrite" << -1 << 229;
    QTest::newRow("max level entered and left, write all")
            << "MaxLevelValue" << "" << "ParamWrite" << -1 << -1;
}

// A value the user types on a group's page goes to the members even when it equals what the
// page showed (a project's value, or the page's default); a box entered and left sets
// nothing, and a write with nothing to send says so instead of reporting success.
void tst_MainWindowGroupWrite::valueTypedOnAGroupPageGoesOutEvenWhenShown()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    QFETCH(int, maxLevel);
    QFETCH(int, scene4);

    startSession(false);
    QList<sim::ControlGear::Variables> before;
    for (int address : Units)
        before << m_bus->gear(address).variables();
    m_bus->select(m_bus->groupNode(Group));
    QWidget *page = tabs()->widget(0);
    if (box.startsWith(QLatin1String("Scene"))) {
        // A project brings the group's scene 4 at half light: shown, not set.
        QVERIFY(m_dir.isValid());
        const QString project = m_dir.filePath(QStringLiteral("scene.pro"));
        auto *state = page->findChild<QAbstractButton *>(QStringLiteral("Scene_4_State"));
        QVERIFY(state);
        state->click();
        m_bus->promptAnswers << project;
        click("ProjectSaveButton");
        startSession(false);
        m_bus->promptAnswers << project;
        click("ProjectImportButton");
        m_bus->select(m_bus->groupNode(Group));
        page = tabs()->widget(0);
    }
    auto *edit = page->findChild<QDoubleSpinBox *>(box);
    QVERIFY(edit);
    edit->setFocus(Qt::MouseFocusReason);
    if (!typed.isEmpty()) {
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    }
    QTest::keyClick(edit, Qt::Key_Return);
    m_bus->dialogs.messages.clear();
    click(command.toLatin1().constData());

    const bool nothingSent = maxLevel < 0 && scene4 < 0;
    QCOMPARE(m_bus->dialogs.syncErrors, QStringList());
    QCOMPARE(m_bus->dialogs.messages.size(), nothingSent ? 1 : 0);
    for (int i = 0; i < Units.size(); ++i) {
        const bool member = Units.at(i) != Outsider;
        const sim::ControlGear::Variables v = m_bus->gear(Units.at(i)).variables();
        QCOMPARE(int(v.maxLevel), member && maxLevel >= 0 ? maxLevel : int(before.at(i).maxLevel));
        QCOMPARE(int(v.sceneLevels[4]),
                 member && scene4 >= 0 ? scene4 : int(before.at(i).sceneLevels[4]));
    }
}

QTEST_MAIN(tst_MainWindowGroupWrite)
#include "tst_mainwindow_groupwrite.moc"
