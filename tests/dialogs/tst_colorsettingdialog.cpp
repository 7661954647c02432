// The colour dialog: a colour temperature in Kelvin or mirek within the unit's limits, or no
// colour, returned as a colour value.

#include "dialogs/colorsettingdialog.h"
#include "helper_modal.h"
#include "lumoraresources.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {

using Colour = QList<QVariant>;

// Builds a colour list from plain ints, each wrapped as a QVariant in order. The first entry is
// read as the colour type (32 opens the colour-temperature page in these rows, 16 does not) and
// the rest as values. An empty initializer gives an empty list.
Colour list(std::initializer_list<int> values)
{
    Colour result;
    for (int v : values)
        result << v;
    return result;
}

// What the dialog showed while it was open.
struct Shown
{
    bool colourEnabled = false;
    // Starts at -1, so a run whose callback never captured anything matches no row's expected
    // page.
    int page = -1;
    int minimum = 0;
    int maximum = 0;
    int slider = 0;
    int kelvin = 0;
};

// Reads the dialog's widgets by object name while it is still modal, so the names must match the
// dialog's form. Minimum, maximum and slider are in mirek; kelvin is the spin box's value.
Shown capture(QDialog *dialog)
{
    Shown shown;
    shown.colourEnabled
            = dialog->findChild<QGroupBox *>(QStringLiteral("ColourState"))->isChecked();
    shown.page = dialog->findChild<QStackedWidget *>(QStringLiteral("ColourSettingWidget"))
                         ->currentIndex();
    auto *slider = dialog->findChild<QSlider *>(QStringLiteral("ColorTempSlider"));
    shown.minimum = slider->minimum();
    shown.maximum = slider->maximum();
    shown.slider = slider->value();
    shown.kelvin = dialog->findChild<QSpinBox *>(QStringLiteral("ColorTempValue"))->value();
    return shown;
}

void finish(QDialog *dialog, const QString &how)
{
    auto *colour = dialog->findChild<QGroupBox *>(QStringLiteral("ColourState"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // The enable and disable choices only set the group box. They then fall through to the final
    // else and click OK, as "OK" and any string not named below do.
    if (how == QLatin1String("enable and OK"))
        colour->setChecked(true);
    else if (how == QLatin1String("disable and OK"))
        colour->setChecked(false);

    if (how == QLatin1String("Cancel"))
        buttons->button(QDialogButtonBox::Cancel)->click();
    else if (how == QLatin1String("close"))
        dialog->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        buttons->button(QDialogButtonBox::Ok)->click();
}

// Types a Kelvin value into the box and finishes the edit, as the user does.
void typeKelvin(ColorSettingDialog *dialog, int kelvin)
{
    auto *box = dialog->findChild<QSpinBox *>(QStringLiteral("ColorTempValue"));
    box->setFocus();
    // Selecting all first makes the typed digits replace the current value instead of being
    // appended to it.
    box->selectAll();
    QTest::keyClicks(box, QString::number(kelvin));
    // Return ends the edit, so the box's value is handled before the test reads the slider.
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class tst_ColorSettingDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyColourGivesMaskWithoutShowing();
    void getColour_data();
    void getColour();
    void eachRunStartsFromItsOwnInput_data();
    void eachRunStartsFromItsOwnInput();
    void typingKelvinMovesSlider_data();
    void typingKelvinMovesSlider();
    void sliderShowsKelvin();
};

void tst_ColorSettingDialog::initTestCase()
{
    initLumoraResources();
}

void tst_ColorSettingDialog::emptyColourGivesMaskWithoutShowing()
{
    ColorSettingDialog dialog;
    // An empty colour list comes back as {255}, the same list OK gives when colour is off. The
    // dialog is never shown, so the limits here play no part.
    QCOMPARE(ColorSettingDialog::getColour(&dialog, {}, list({153, 370})), list({255}));
    QVERIFY(dialog.isHidden());
}

void tst_ColorSettingDialog::getColour_data()
{
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<Colour>("limits");
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<Colour>("result");
    QTest::addColumn<bool>("colourEnabled");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("kelvin");

    // No colour: the colour-temperature page within the limits, from the coolest end unless
    // the value still holds the colour temperature it had before it was switched off.
    const Colour mask = list({255, 65535});
    // Each row gives the colour, the limits, how the dialog ends, the returned list, then what the
    // dialog showed. Kelvin is 1000000 / mirek, truncated: 85 mirek gives 11764 K, 370 gives 2702
    // and 250 gives 4000.
    QTest::newRow("mask, Cancel") << mask << Colour() << "Cancel" << mask << false << 0 << 85
                                  << 1000 << 85 << 11764;
    // OK with colour still off returns only {255}, dropping the stored 65535, while Cancel above
    // returns the input unchanged.
    QTest::newRow("mask, OK") << mask << Colour() << "OK" << list({255}) << false << 0 << 85 << 1000
                              << 85 << 11764;
    QTest::newRow("mask, enabled and OK") << mask << Colour() << "enable and OK" << list({32, 85})
                                          << false << 0 << 85 << 1000 << 85 << 11764;
    // The stored 250 is kept, so the slider starts at 250 and enabling returns {32, 250} rather
    // than the coolest end.
    QTest::newRow("switched-off colour, enabled and OK")
            << list({255, 250}) << Colour() << "enable and OK" << list({32, 250}) << false << 0
            << 85 << 1000 << 250 << 4000;
    QTest::newRow("within limits") << list({32, 370}) << list({153, 370}) << "OK" << list({32, 370})
                                   << true << 0 << 153 << 370 << 370 << 2702;
    // Values outside the limits are clamped into them: 50 becomes 85 here, and 65535 in the next
    // row becomes 370.
    QTest::newRow("below coolest limit")
            << list({32, 50}) << list({85, 1000}) << "OK" << list({32, 85}) << true << 0 << 85
            << 1000 << 85 << 11764;
    QTest::newRow("above warmest limit")
            << list({32, 65535}) << list({153, 370}) << "OK" << list({32, 370}) << true << 0 << 153
            << 370 << 370 << 2702;
    QTest::newRow("no limits") << list({32, 250}) << Colour() << "OK" << list({32, 250}) << true
                               << 0 << 85 << 1000 << 250 << 4000;
    // When either limit is unusable (unreported, swapped, failed to read, too wide or missing),
    // both fall back to the 85..1000 range, and 250 stays as given.
    QTest::newRow("coolest not reported")
            << list({32, 250}) << list({65535, 370}) << "OK" << list({32, 250}) << true << 0 << 85
            << 1000 << 250 << 4000;
    QTest::newRow("warmest not reported")
            << list({32, 250}) << list({153, 65535}) << "OK" << list({32, 250}) << true << 0 << 85
            << 1000 << 250 << 4000;
    QTest::newRow("limits swapped") << list({32, 250}) << list({400, 300}) << "OK"
                                    << list({32, 250}) << true << 0 << 85 << 1000 << 250 << 4000;
    // Equal limits are accepted as a one-point range, so 250 is clamped to 200 and shown as 5000
    // K.
    QTest::newRow("single-value limits")
            << list({32, 250}) << list({200, 200}) << "OK" << list({32, 200}) << true << 0 << 200
            << 200 << 200 << 5000;
    // A limit that failed to read is stored as 0xFFFFFFFF; like 0xFFFF it was not reported.
    const QVariant failed(0xFFFFFFFFu);
    QTest::newRow("coolest failed to read")
            << list({32, 250}) << Colour {failed, 370} << "OK" << list({32, 250}) << true << 0 << 85
            << 1000 << 250 << 4000;
    QTest::newRow("warmest failed to read")
            << list({32, 250}) << Colour {153, failed} << "OK" << list({32, 250}) << true << 0 << 85
            << 1000 << 250 << 4000;
    QTest::newRow("warmest beyond 32 bits")
            << list({32, 250}) << Colour {153, Q_UINT64_C(0x100000172)} << "OK" << list({32, 250})
            << true << 0 << 85 << 1000 << 250 << 4000;
    QTest::newRow("one limit only") << list({32, 250}) << list({153}) << "OK" << list({32, 250})
                                    << true << 0 << 85 << 1000 << 250 << 4000;
    QTest::newRow("disabled and OK") << list({32, 250}) << Colour() << "disable and OK"
                                     << list({255}) << true << 0 << 85 << 1000 << 250 << 4000;
    QTest::newRow("Cancel") << list({32, 250}) << Colour() << "Cancel" << list({32, 250}) << true
                            << 0 << 85 << 1000 << 250 << 4000;
    QTest::newRow("close button") << list({32, 250}) << Colour() << "close" << list({32, 250})
                                  << true << 0 << 85 << 1000 << 250 << 4000;
    QTest::newRow("Escape") << list({32, 250}) << Colour() << "Escape" << list({32, 250}) << true
                            << 0 << 85 << 1000 << 250 << 4000;
    // Another colour type: the slider is left as it was (a new dialog's 50 mirek), and OK
    // keeps the value the dialog cannot edit.
    QTest::newRow("unsupported type, OK") << list({16, 3}) << Colour() << "OK" << list({16, 3})
                                          << true << 1 << 50 << 1000 << 50 << 20000;
    QTest::newRow("xy value, OK") << list({16, 100, 200}) << Colour() << "OK"
                                  << list({16, 100, 200}) << true << 1 << 50 << 1000 << 50 << 20000;
    QTest::newRow("unsupported type, disabled and OK")
            << list({16, 3}) << Colour() << "disable and OK" << list({255}) << true << 1 << 50
            << 1000 << 50 << 20000;
    // A type-32 list with no value starts at the coolest end and returns {32, 85}.
    QTest::newRow("colour temperature without value")
            << list({32}) << Colour() << "OK" << list({32, 85}) << true << 0 << 85 << 1000 << 85
            << 11764;
}

void tst_ColorSettingDialog::getColour()
{
    QFETCH(Colour, colour);
    QFETCH(Colour, limits);
    QFETCH(QString, closeBy);
    QFETCH(Colour, result);

    ColorSettingDialog dialog;
    // The first entry, the colour type, is passed to setColourType before the run.
    dialog.setColourType(colour.value(0).toInt(), 0, 0);
    Shown shown;
    // The callback runs once the modal dialog is up. It records the widgets before finish acts, so
    // the capture shows the starting state rather than the effect of enabling or disabling.
    whenModalShown(&dialog, [&](QDialog *d) {
        shown = capture(d);
        finish(d, closeBy);
    });
    // getColour runs the modal loop and returns only after finish has closed the dialog; the
    // captured values are checked afterwards.
    QCOMPARE(ColorSettingDialog::getColour(&dialog, colour, limits), result);

    QTEST(shown.colourEnabled, "colourEnabled");
    QTEST(shown.page, "page");
    QTEST(shown.minimum, "minimum");
    QTEST(shown.maximum, "maximum");
    QTEST(shown.slider, "slider");
    QTEST(shown.kelvin, "kelvin");
}

void tst_ColorSettingDialog::eachRunStartsFromItsOwnInput_data()
{
    QTest::addColumn<QList<Colour>>("earlier");
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<Colour>("limits");
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<Colour>("result");

    // Earlier runs, each a colour and its limits, accepted as shown.
    const QList<Colour> tc370 {list({32, 370}), list({153, 370})};
    // A colour-temperature run followed by a type-16 run with no limits, so the reused dialog last
    // showed the unsupported page.
    const QList<Colour> thenUnsupported = tc370 + QList<Colour> {list({16, 3}), Colour()};

    QTest::newRow("no colour switched on after the unsupported page")
            << thenUnsupported << list({255}) << Colour() << "enable and OK" << list({32, 85});
    QTest::newRow("no colour switched on after a colour temperature")
            << tc370 << list({255, 65535}) << Colour() << "enable and OK" << list({32, 85});
    QTest::newRow("switched-off colour switched on again")
            << thenUnsupported << list({255, 250}) << Colour() << "enable and OK"
            << list({32, 250});
    QTest::newRow("colour temperature without value")
            << tc370 << list({32}) << Colour() << "OK" << list({32, 85});
    QTest::newRow("colour temperature after the unsupported page")
            << thenUnsupported << list({32, 300}) << Colour() << "OK" << list({32, 300});
}

void tst_ColorSettingDialog::eachRunStartsFromItsOwnInput()
{
    QFETCH(QList<Colour>, earlier);
    QFETCH(Colour, colour);
    QFETCH(Colour, limits);
    QFETCH(QString, closeBy);
    QFETCH(Colour, result);

    ColorSettingDialog used;
    // Earlier runs are held as colour and limits in pairs. The loop steps by two and ignores an
    // odd trailing entry, and each earlier run is closed with OK.
    for (int i = 0; i + 1 < earlier.size(); i += 2) {
        whenModalShown(&used, [](QDialog *d) { finish(d, QStringLiteral("OK")); });
        ColorSettingDialog::getColour(&used, earlier.at(i), earlier.at(i + 1));
    }

    // The run shows and gives the same as a run of a new dialog, and what it gives is what
    // its colour-temperature page showed.
    ColorSettingDialog fresh;
    // The same input is run on the reused dialog and on a new one. Both must give the row's
    // result, show page 0 and have the slider at the returned mirek, so nothing from an earlier
    // run carries into the next.
    for (ColorSettingDialog *dialog : {&used, &fresh}) {
        Shown shown;
        whenModalShown(dialog, [&](QDialog *d) {
            // Checking the box before the capture makes the capture show the state OK will return.
            // finish then checks it again, which changes nothing.
            if (closeBy == QLatin1String("enable and OK"))
                d->findChild<QGroupBox *>(QStringLiteral("ColourState"))->setChecked(true);
            shown = capture(d);
            finish(d, closeBy);
        });
        QCOMPARE(ColorSettingDialog::getColour(dialog, colour, limits), result);
        QCOMPARE(shown.page, 0);
        // Every row's result has a value at index 1: the mirek the slider must have held.
        QCOMPARE(shown.slider, result.at(1).toInt());
    }
}

void tst_ColorSettingDialog::typingKelvinMovesSlider_data()
{
    QTest::addColumn<int>("start"); // mirek
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("mirek");
    QTest::addColumn<int>("shown");

    // Typed Kelvin becomes mirek by truncated 1000000 / K, clamped to the slider's 85..1000 range,
    // and the box is reset to that mirek's Kelvin. For example, 6500 K gives 153 mirek and shows
    // 6535 K.
    QTest::newRow("4000 K") << 300 << 4000 << 250 << 4000;
    QTest::newRow("6500 K") << 300 << 6500 << 153 << 6535;
    QTest::newRow("2700 K") << 300 << 2700 << 370 << 2702;
    // 500 K would be 2000 mirek, clamped to 1000. In the next row, 19000 K would be 52 mirek,
    // clamped to 85 and shown as 11764 K.
    QTest::newRow("warmer than the slider") << 300 << 500 << 1000 << 1000;
    QTest::newRow("cooler than the slider") << 300 << 19000 << 85 << 11764;
    // The slider does not move: the box still shows the value OK gives.
    QTest::newRow("cooler than the slider, at its coolest end") << 85 << 19000 << 85 << 11764;
    QTest::newRow("warmer than the slider, at its warmest end") << 1000 << 500 << 1000 << 1000;
    QTest::newRow("the mirek the slider holds") << 153 << 6500 << 153 << 6535;
}

void tst_ColorSettingDialog::typingKelvinMovesSlider()
{
    QFETCH(int, start);
    QFETCH(int, typed);
    QFETCH(int, mirek);
    QFETCH(int, shown);

    ColorSettingDialog dialog;
    int sliderValue = 0;
    int boxValue = 0;
    whenModalShown(&dialog, [&](QDialog *d) {
        typeKelvin(static_cast<ColorSettingDialog *>(d), typed);
        sliderValue = d->findChild<QSlider *>(QStringLiteral("ColorTempSlider"))->value();
        boxValue = d->findChild<QSpinBox *>(QStringLiteral("ColorTempValue"))->value();
        finish(d, QStringLiteral("OK"));
    });
    // Empty limits give the 85..1000 range that the rows' expected values assume.
    const Colour result = ColorSettingDialog::getColour(&dialog, list({32, start}), Colour());
    QCOMPARE(sliderValue, mirek);
    QCOMPARE(boxValue, shown);
    // OK returns the slider's mirek, not the typed Kelvin.
    QCOMPARE(result, list({32, mirek}));
}

void tst_ColorSettingDialog::sliderShowsKelvin()
{
    // There is no getColour call here, so the slider keeps a new dialog's 50..1000 range, which is
    // why 51 is accepted below.
    ColorSettingDialog dialog;
    auto *slider = dialog.findChild<QSlider *>(QStringLiteral("ColorTempSlider"));
    auto *box = dialog.findChild<QSpinBox *>(QStringLiteral("ColorTempValue"));
    // Moving the slider alone updates the box, truncating: 370 mirek gives 2702 K, and 51 gives
    // 19607 K.
    slider->setValue(370);
    QCOMPARE(box->value(), 2702);
    slider->setValue(1000);
    QCOMPARE(box->value(), 1000);
    slider->setValue(51);
    QCOMPARE(box->value(), 19607);
}

QTEST_MAIN(tst_ColorSettingDialog)
#include "tst_colorsettingdialog.moc"
