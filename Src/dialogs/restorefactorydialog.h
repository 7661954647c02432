#ifndef RESTOREFACTORYDIALOG_H
#define RESTOREFACTORYDIALOG_H

// Asks which settings a factory reset restores. The choice is a mask whose bits are the
// option bits of the device operation sets' reset: variables, memory banks, groups, scenes
// and the short address.

#include "basedialog.h"

#include <QList>

class QCheckBox;
class Ui_RestoreFactoryDialog;

class RestoreFactoryDialog : public BaseDialog
{
    Q_OBJECT

public:
    // The option bits, in the order of the check boxes.
    enum Option {
        RestoreVariables = 0x01,
        RestoreMemoryBanks = 0x02,
        RestoreGroups = 0x04,
        RestoreScenes = 0x08,
        DeleteShortAddress = 0x10,
    };
    static constexpr int AllOptions = 0x1F;

    explicit RestoreFactoryDialog(QWidget *parent = nullptr);
    ~RestoreFactoryDialog() override;

    // The checked options; a disabled box counts when it is checked.
    int checkedMask() const;
    // Enables exactly the options whose bit is set; check states stay as they are.
    void setEnabledMask(int mask);

private:
    Ui_RestoreFactoryDialog *ui;
    QList<QCheckBox *> optionBoxes;
};

#endif // RESTOREFACTORYDIALOG_H
