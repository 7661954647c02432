/*
 * Builds the program's modal message box from its form. The constructor makes the window
 * frameless, gives the dialog widget the frame look and ties the button box to accept and reject.
 * showMessage fills in the buttons, title, text and picture, then runs exec and returns its
 * result.
 */
#include "messagedialog.h"

#include "ui_messagedialog.h"

namespace {

constexpr qreal ShadowBlur = 5;

// Maps a message type to its picture resource. Notice and Failure share the warning sign, and any
// other value yields an empty string, which showMessage reads as keeping the picture already
// shown.
QString pictureOf(int type)
{
    switch (type) {
    case MessageDialog::Notice:
    case MessageDialog::Failure:
        return QStringLiteral(":/icon/warning.png");
    case MessageDialog::Success:
        return QStringLiteral(":/icon/Success.png");
    case MessageDialog::Lamp:
        return QStringLiteral(":/icon/lamp-on.png");
    default:
        return QString();
    }
}

} // namespace

MessageDialog::MessageDialog(QWidget *parent)
    : BaseDialog(parent)
    , ui(new Ui_MessageDialog)
{
    ui->setupUi(this);
    setModal(true);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    installFrameLook(ui->DialogWidget, ShadowBlur);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

MessageDialog::~MessageDialog()
{
    delete ui;
}

int MessageDialog::showMessage(QDialogButtonBox::StandardButtons buttons, int type,
                               const QString &title, const QString &text)
{
    ui->buttonBox->setStandardButtons(buttons);
    ui->TitleText->setText(title);
    ui->MessageText->setPlainText(text);
    const QString picture = pictureOf(type);
    // Only a known type replaces the pixmap, so an unknown type leaves whatever an earlier call
    // set.
    if (!picture.isEmpty())
        ui->StateIcon->setPixmap(QPixmap(picture));
    return exec();
}

void MessageDialog::on_CloseButton_clicked()
{
    // The frameless window has no system close button, so this button rejects the dialog just as
    // Escape does.
    reject();
}
