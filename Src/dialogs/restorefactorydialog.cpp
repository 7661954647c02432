/*
 * Builds the reset-options dialog and turns its check boxes into a bit mask. optionBoxes holds the
 * boxes in the order of the Option bits, so box i stands for bit 1 << i in both checkedMask and
 * setEnabledMask.
 */
#include "restorefactorydialog.h"

#include "ui_restorefactorydialog.h"

namespace {
constexpr qreal ShadowBlur = 10;
}

RestoreFactoryDialog::RestoreFactoryDialog(QWidget *parent)
    : BaseDialog(parent, Qt::Window | Qt::FramelessWindowHint)
    , ui(new Ui_RestoreFactoryDialog)
{
    ui->setupUi(this);
    setModal(true);
    setWindowTitle(tr("恢复出厂"));
    installFrameLook(ui->DialogWidget, ShadowBlur);

    // This order must match Option: RestoreAllVar is 0x01 and DeleteAddress is 0x10, so moving a
    // box here moves its bit.
    optionBoxes << ui->RestoreAllVar << ui->RestoreAllBanks << ui->RestoreAllGroups
                << ui->RestoreAllScenes << ui->DeleteAddress;

    connect(ui->DialogButton, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->DialogButton, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->CloseButton, &QToolButton::clicked, this, &QDialog::reject);
}

RestoreFactoryDialog::~RestoreFactoryDialog()
{
    delete ui;
}

int RestoreFactoryDialog::checkedMask() const
{
    int mask = 0;
    for (int i = 0; i < optionBoxes.size(); ++i) {
        if (optionBoxes.at(i)->isChecked())
            mask |= 1 << i;
    }
    return mask;
}

void RestoreFactoryDialog::setEnabledMask(int mask)
{
    for (int i = 0; i < optionBoxes.size(); ++i)
        optionBoxes.at(i)->setEnabled(mask & (1 << i));
}
