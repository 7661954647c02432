#ifndef DIAGNOSTICSMAINTENANCE_H
#define DIAGNOSTICSMAINTENANCE_H

// The IEC 62386-253 page: the control gear's and light source's measured values and failure
// conditions, and the maintenance values the user may edit (resettable counters, luminaire
// data).

#include "devicepage.h"

class QCheckBox;
class QLabel;

namespace Ui {
class DiagnosticsMaintenance;
}

class DiagnosticsMaintenance : public DevicePage
{
    Q_OBJECT

public:
    // The largest values the resettable fields take below their TMASK codes.
    static constexpr int MaxResettableStarts = 16777213;
    static constexpr double MaxResettableOnHours = 1193046.4;

    explicit DiagnosticsMaintenance(QWidget *parent = nullptr);
    ~DiagnosticsMaintenance() override;

    bool updatePage() override;
    bool pageFlag() override { return true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_LuminaireUsefulLife_valueChanged(int arg1);
    void on_LuminaireInternalRefTemperature_valueChanged(int arg1);
    void on_LuminaireStartCnt_valueChanged(int arg1);
    void on_LightStartResettableCnt_editingFinished();
    void on_LightOntimeResettable_editingFinished();

private:
    void store(const char *key, const QVariant &value);
    // For the resettable counters, which the unit counts on by itself: a save writes them
    // only while they are marked as typed for this unit.
    void storeTyped(const char *key, const QVariant &value);

    Ui::DiagnosticsMaintenance *ui;
    // Set while the page fills its widgets, so that a reload never stores what a box shows.
    bool m_loading = false;
    // What the resettable boxes showed after the last fill or store: leaving a box without
    // changing it must not turn a MASK or TMASK counter into a reset.
    int m_shownStarts = 0;
    double m_shownOnHours = 0;
    // Set by typing in the resettable boxes: a 0 typed over "MASK"/"TMASK" leaves the box's
    // value as it was and is a reset all the same.
    bool m_startsTyped = false;
    bool m_onHoursTyped = false;
};

#endif // DIAGNOSTICSMAINTENANCE_H
