// Tests of the IEC 62386-251 luminaire information page: the fields in their units with
// their "unknown" states, and what an edit stores (MASK codes for unknown fields).

#include "helper_pages.h"

#include "data/devicedata.h"
#include "pages/lampinfomation.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

// Each test function and each data row gets a new, unbound page from init and loses it in cleanup,
// so no row sees the widgets or the stored data of another; the tests that store anything build
// their own unit and bind it before updatePage.
class TestLampInfomation : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_page = new LampInfomation; }
    void cleanup() { delete m_page; }

    void loadShowsStoredValues_data();
    void loadShowsStoredValues();
    void editStoresFieldValue_data();
    void editStoresFieldValue();
    void lightTypeFollowsKeys_data();
    void lightTypeFollowsKeys();
    void textsAreStoredWhenEditingEnds();
    void untouchedLongTextStaysWhole();
    void identificationTakesSixtyCharacters();
    void textBoxesTakeWhatTheirFieldsHold_data();
    void textBoxesTakeWhatTheirFieldsHold();

private:
    // Owned by the test: created in init and deleted in cleanup for every row.
    LampInfomation *m_page = nullptr;
};

// Each row pairs stored params with the texts expected in the boxes, keyed by box name. The params
// use the stored key names (LampManufactureYY, MinNomialAC, NomialLightOut,
// LuminaireIdentificatiion and so on), which differ from the box names.
void TestLampInfomation::loadShowsStoredValues_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QVariantMap>("expected");

    // With none of the fields' keys present, every number box shows "unknown" and both texts are
    // empty, so a missing key counts as unknown and not as zero.
    QTest::newRow("no part-251 keys") << QVariantHash()
                                      << QVariantMap {{"Year", "unknown"},
                                                      {"Week", "unknown"},
                                                      {"NomialInputPower", "unknown"},
                                                      {"MinDimLevelPower", "unknown"},
                                                      {"NominalMinMainsVoltage", "unknown"},
                                                      {"NominalMaxMainsVoltage", "unknown"},
                                                      {"NominalLightOutput", "unknown"},
                                                      {"CRI", "unknown"},
                                                      {"CCT", "unknown"},
                                                      {"LightType", "unknown"},
                                                      {"LuminaireColor", ""},
                                                      {"LuminaireIdentification", ""}};
    // Each field holds its all-ones code: 8 bits for year, week and CRI; 16 for power, mains, CCT
    // and light type; 24 for the light output. All of them show "unknown".
    QTest::newRow("MASK values as a fresh group holds them")
            << QVariantHash {{"LampManufactureYY", 255},
                             {"LampManufactureWW", 255},
                             {"NomialInputPower", 0xFFFF},
                             {"MinLevelPower", 0xFFFF},
                             {"MinNomialAC", 0xFFFF},
                             {"MaxNomialAC", 0xFFFF},
                             {"NomialLightOut", 0xFFFFFF},
                             {"CRI", 255},
                             {"CCT", 0xFFFF},
                             {"LightDistributionType", 0xFFFF}}
            << QVariantMap {{"Year", "unknown"},
                            {"Week", "unknown"},
                            {"NomialInputPower", "unknown"},
                            {"NominalMinMainsVoltage", "unknown"},
                            {"NominalLightOutput", "unknown"},
                            {"CRI", "unknown"},
                            {"CCT", "unknown"},
                            {"LightType", "unknown"}};
    // In-range values get their units appended (W, V, Lm, K), while year, week and CRI appear as
    // plain numbers and light type 3 as "Type 3". The text stored under LuminaireIdentificatiion
    // fills the LuminaireIdentification box.
    QTest::newRow("values") << QVariantHash {{"LampManufactureYY", 99},
                                             {"LampManufactureWW", 53},
                                             {"NomialInputPower", 40},
                                             {"MinNomialAC", 230},
                                             {"MaxNomialAC", 480},
                                             {"NomialLightOut", 4000},
                                             {"CRI", 80},
                                             {"CCT", 2700},
                                             {"LightDistributionType", 3},
                                             {"LuminaireColor", "white"},
                                             {"LuminaireIdentificatiion", "L-1"}}
                            << QVariantMap {{"Year", "99"},
                                            {"Week", "53"},
                                            {"NomialInputPower", "40W"},
                                            {"NominalMinMainsVoltage", "230V"},
                                            {"NominalMaxMainsVoltage", "480V"},
                                            {"NominalLightOutput", "4000Lm"},
                                            {"CRI", "80"},
                                            {"CCT", "2700K"},
                                            {"LightType", "Type 3"},
                                            {"LuminaireColor", "white"},
                                            {"LuminaireIdentification", "L-1"}};
    // Each value lies just past what the page shows: year 100 and week 54 follow the 99 and 53
    // shown above, mains 89 is below the range, CRI 101 is above 100, and CCT is 20000. None of
    // them is shown as a number.
    QTest::newRow("out of range") << QVariantHash {{"LampManufactureYY", 100},
                                                   {"LampManufactureWW", 54},
                                                   {"MinNomialAC", 89},
                                                   {"CRI", 101},
                                                   {"CCT", 20000}}
                                  << QVariantMap {{"Year", "unknown"},
                                                  {"Week", "unknown"},
                                                  {"NominalMinMainsVoltage", "unknown"},
                                                  {"CRI", "unknown"},
                                                  {"CCT", "unknown"}};
    // A file of an earlier build may hold more than the fields take: shown as it goes out,
    // and kept as it is.
    QTest::newRow("texts longer than their fields")
            << QVariantHash {{"LuminaireColor", QStringLiteral("暖白色磨砂铝合金外壳")},
                             {"LuminaireIdentificatiion", QString(21, QChar(0x706F))}}
            << QVariantMap {{"LuminaireColor", QStringLiteral("暖白色磨砂铝合金")},
                            {"LuminaireIdentification", QString(20, QChar(0x706F))}};
    // Week 0 is unknown as well, so the weeks shown as numbers run from 1 to 53.
    QTest::newRow("week 0") << QVariantHash {{"LampManufactureWW", 0}}
                            << QVariantMap {{"Week", "unknown"}};
    // 0xFFFE is the one CCT code with its own text; 0xFFFF in the row above shows "unknown".
    QTest::newRow("part 209 implemented")
            << QVariantHash {{"CCT", 0xFFFE}} << QVariantMap {{"CCT", "Part 209 implemented"}};
    // Light type 0 has its own text, while 255 and the 0xFFFF of the MASK row both show "unknown".
    QTest::newRow("light type not specified") << QVariantHash {{"LightDistributionType", 0}}
                                              << QVariantMap {{"LightType", "not specified"}};
    QTest::newRow("light type MASK") << QVariantHash {{"LightDistributionType", 255}}
                                     << QVariantMap {{"LightType", "unknown"}};
}

void TestLampInfomation::loadShowsStoredValues()
{
    QFETCH(QVariantHash, params);
    QFETCH(QVariantMap, expected);

    verifyLoadShows(m_page, params, expected);
}

// Each row loads the known values, sets one spin box by name and then checks two things: the value
// stored under the row's key, and the text the box shows afterwards.
void TestLampInfomation::editStoresFieldValue_data()
{
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");

    // All fields start in range, so each edit moves away from a known value. The light type starts
    // at 1, so the row that sets 0 is a real step down.
    const QVariantHash known {{"LampManufactureYY", 20},
                              {"LampManufactureWW", 10},
                              {"NomialInputPower", 40},
                              {"MinNomialAC", 230},
                              {"MaxNomialAC", 240},
                              {"CRI", 80},
                              {"CCT", 2700},
                              {"LightDistributionType", 1}};
    // Year and power set to -1 are stored as -1 itself, while week 0, mains 89 and CCT -1 are
    // replaced by MASK codes. All of them still show "unknown".
    QTest::newRow("year unknown") << known << "Year" << -1 << "LampManufactureYY" << QVariant(-1)
                                  << "unknown";
    QTest::newRow("week") << known << "Week" << 12 << "LampManufactureWW" << QVariant(12) << "12";
    // Week 0 is stored as 255, the same code that shows as unknown when it is loaded.
    QTest::newRow("week unknown") << known << "Week" << 0 << "LampManufactureWW" << QVariant(255)
                                  << "unknown";
    QTest::newRow("power unknown")
            << known << "NomialInputPower" << -1 << "NomialInputPower" << QVariant(-1) << "unknown";
    // One below the shown mains range is stored as 0xFFFF, for the minimum and the maximum alike.
    QTest::newRow("minimum mains unknown") << known << "NominalMinMainsVoltage" << 89
                                           << "MinNomialAC" << QVariant(0xFFFF) << "unknown";
    QTest::newRow("maximum mains unknown") << known << "NominalMaxMainsVoltage" << 89
                                           << "MaxNomialAC" << QVariant(0xFFFF) << "unknown";
    QTest::newRow("CRI") << known << "CRI" << 90 << "CRI" << QVariant(90) << "90";
    QTest::newRow("CCT unknown") << known << "CCT" << -1 << "CCT" << QVariant(0xFFFF) << "unknown";
    // The Part 209 code is stored as given and shown by name.
    QTest::newRow("CCT part 209") << known << "CCT" << 0xFFFE << "CCT" << QVariant(0xFFFE)
                                  << "Part 209 implemented";
    // A CCT past the shown range is stored as given, 30000, yet shown as "unknown", unlike CCT -1,
    // which becomes 0xFFFF.
    QTest::newRow("CCT beyond range")
            << known << "CCT" << 30000 << "CCT" << QVariant(30000) << "unknown";
    QTest::newRow("light type down from 1") << known << "LightType" << 0 << "LightDistributionType"
                                            << QVariant(0) << "not specified";
    QTest::newRow("light type 255")
            << known << "LightType" << 255 << "LightDistributionType" << QVariant(255) << "unknown";
    QTest::newRow("light type 4") << known << "LightType" << 4 << "LightDistributionType"
                                  << QVariant(4) << "Type 4";
}

// setValue is read back straight away, without an editingFinished, so a spin box change reaches
// the bound unit as soon as the value changes. The unit has to be bound and loaded first for that
// to happen.
void TestLampInfomation::editStoresFieldValue()
{
    QFETCH(QVariantHash, params);
    QFETCH(QString, box);
    QFETCH(int, value);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);

    const auto data = unitWith(params);
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    // findChild finds the box by its object name, which is what the box column holds.
    m_page->findChild<QSpinBox *>(box)->setValue(value);
    QCOMPARE(data->value(key), stored);
    QCOMPARE(shownText(m_page, box), shown);
}

// From unknown (255) one step up lands on 0, "not specified", and a second step reaches Type 1.
// Typing 0 over either state stores 0.
void TestLampInfomation::lightTypeFollowsKeys_data()
{
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");

    QTestEventList up;
    up.addKeyClick(Qt::Key_Up);
    QTestEventList upTwice = up;
    upTwice.addKeyClick(Qt::Key_Up);
    QTestEventList down;
    down.addKeyClick(Qt::Key_Down);
    // Ctrl+A selects the old text so the digits replace it, and the closing Tab moves focus away,
    // which ends the spin box's edit.
    auto typed = [](const char *text) {
        QTestEventList keys;
        keys.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        keys.addKeyClicks(QString::fromLatin1(text));
        keys.addKeyClick(Qt::Key_Tab);
        return keys;
    };

    QTest::newRow("not specified, up") << 0 << up << 1 << "Type 1";
    QTest::newRow("not specified, up twice") << 0 << upTwice << 2 << "Type 2";
    QTest::newRow("unknown, up") << 255 << up << 0 << "not specified";
    QTest::newRow("unknown, up twice") << 255 << upTwice << 1 << "Type 1";
    QTest::newRow("type 1, down") << 1 << down << 0 << "not specified";
    QTest::newRow("not specified, 0 typed") << 0 << typed("0") << 0 << "not specified";
    QTest::newRow("unknown, 0 typed") << 255 << typed("0") << 0 << "not specified";
    QTest::newRow("not specified, 3 typed") << 0 << typed("3") << 3 << "Type 3";
}

// The page is shown and made the active window before any key is sent, because focus and the Tab
// that ends an edit take effect only in an active window. The wait fails the row if activation
// never comes.
void TestLampInfomation::lightTypeFollowsKeys()
{
    QFETCH(int, loaded);
    QFETCH(QTestEventList, keys);
    QFETCH(int, stored);
    QFETCH(QString, shown);

    const auto data = unitWith({{"LightDistributionType", loaded}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    m_page->show();
    QApplication::setActiveWindow(m_page);
    QVERIFY(QTest::qWaitForWindowActive(m_page));
    auto box = m_page->findChild<QSpinBox *>("LightType");
    // The box needs focus so the simulated keys step or edit it, and so the Tab afterwards leaves
    // it.
    box->setFocus(Qt::MouseFocusReason);

    keys.simulate(box);
    // The stored value is read as int, so 0 and 255 compare as numbers whatever variant type the
    // page wrote.
    QCOMPARE(data->value("LightDistributionType").toInt(), stored);
    QCOMPARE(box->text(), shown);
}

// setText alone stores nothing. The text reaches the data only when editingFinished fires, emitted
// here by hand as leaving the box would.
void TestLampInfomation::textsAreStoredWhenEditingEnds()
{
    const auto data = unitWith({{"LuminaireColor", "white"}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    auto edit = m_page->findChild<QLineEdit *>("LuminaireColor");
    edit->setText("warm white");
    QCOMPARE(data->value("LuminaireColor").toString(), QString("white"));
    emit edit->editingFinished();
    QCOMPARE(data->value("LuminaireColor").toString(), QString("warm white"));

    auto id = m_page->findChild<QLineEdit *>("LuminaireIdentification");
    id->setText("hall 3");
    emit id->editingFinished();
    // The identification box writes under the key LuminaireIdentificatiion, the same key a load
    // reads it from.
    QCOMPARE(data->value("LuminaireIdentificatiion").toString(), QString("hall 3"));
}

// The ten stored characters are 30 UTF-8 bytes and are shown cut to the first eight (24 bytes).
// Leaving the box unchanged must keep all ten in the data.
void TestLampInfomation::untouchedLongTextStaysWhole()
{
    // Leaving the box without an edit stores nothing over what the page only shows cut.
    const QString whole = QStringLiteral("暖白色磨砂铝合金外壳");
    const auto data = unitWith({{"LuminaireColor", whole}});
    bindPage(m_page, data);
    QVERIFY(m_page->updatePage());
    emit m_page->findChild<QLineEdit *>("LuminaireColor")->editingFinished();
    QCOMPARE(data->value("LuminaireColor").toString(), whole);
}

// No data is bound here: the limits belong to the boxes themselves. Typing 61 one-byte characters
// stops at 60, and 25 stops at 24, matching the byte sizes of the two fields.
void TestLampInfomation::identificationTakesSixtyCharacters()
{
    auto id = m_page->findChild<QLineEdit *>("LuminaireIdentification");
    QTest::keyClicks(id, QString(61, QLatin1Char('x')));
    QCOMPARE(id->text(), QString(60, QLatin1Char('x')));
    auto colour = m_page->findChild<QLineEdit *>("LuminaireColor");
    QTest::keyClicks(colour, QString(25, QLatin1Char('y')));
    QCOMPARE(colour->text().size(), 24);
}

// Each CJK character in these rows is three UTF-8 bytes, so the rows show that the limits count
// bytes and not characters.
void TestLampInfomation::textBoxesTakeWhatTheirFieldsHold_data()
{
    // The box, its text and cursor, what is put in there (typed or pasted), and the text
    // after it: the colour field holds 24 UTF-8 bytes, the identification 60.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("put");
    QTest::addColumn<QString>("result");

    // Seven three-byte characters make 21 bytes, which fill the colour field close to its 24.
    const QString warm(7, QChar(0x6696)); // 21 bytes
    const QString colour = QStringLiteral("LuminaireColor");
    // Ten three-byte characters (30 bytes) pasted into an empty field keep the first eight (24
    // bytes), so no character is split.
    QTest::newRow("pasted, cut between characters")
            << colour << QString() << 0 << QStringLiteral("暖白色磨砂铝合金外壳")
            << QStringLiteral("暖白色磨砂铝合金");
    const QString full = "a" + warm + "bc";
    // 1 + 21 + 2 = 24 bytes, so the field is full and the typed "d" is dropped, leaving the text
    // unchanged.
    QTest::newRow("typed into the middle of a full field") << colour << full << 1 << "d" << full;
    const QString twoLeft = "a" + warm;
    // 1 + 21 = 22 bytes leaves 2 bytes of room, so of "xyz" inserted after the "a" only "xy" fits.
    QTest::newRow("typed where two bytes are left") << colour << twoLeft << 1 << "xyz"
                                                    << "axy" + warm;
    // A three-byte character does not fit into the 2 bytes left and is not cut, so nothing is
    // inserted.
    QTest::newRow("a character wider than the room left")
            << colour << twoLeft << 0 << QStringLiteral("暖") << twoLeft;
    // 21 three-byte characters are 63 bytes; the identification field keeps 20 of them, which is
    // 60 bytes.
    QTest::newRow("identification") << "LuminaireIdentification" << QString() << 0
                                    << QString(21, QChar(0x706F)) << QString(20, QChar(0x706F));
}

// Inserting at a set cursor position stands for both typing and pasting. QTEST compares the result
// against the row's result column directly.
void TestLampInfomation::textBoxesTakeWhatTheirFieldsHold()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, put);

    auto edit = m_page->findChild<QLineEdit *>(box);
    edit->setText(text);
    edit->setCursorPosition(cursor);
    edit->insert(put);
    QTEST(edit->text(), "result");
}

QTEST_MAIN(TestLampInfomation)
#include "tst_lampinfomation.moc"
