#include "about.h"

#include "ui_about.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
constexpr qreal ShadowBlur = 10;
}

const QString About::SupportAddress = QStringLiteral("lumora-support@example.invalid");
const QString About::LicencePath = QStringLiteral("./Licenses/LICENSE.txt");

About::About(QWidget *parent)
    : BaseDialog(parent, Qt::Window | Qt::FramelessWindowHint)
    , ui(new Ui_About)
{
    ui->setupUi(this);
    setModal(true);
    setWindowTitle(tr("关于"));
    installFrameLook(ui->DialogWidget, ShadowBlur);
}

About::~About()
{
    delete ui;
}

QUrl About::feedbackMailUrl()
{
    // Built from fixed texts only. The subject keeps its trailing blank.
    return QUrl(QStringLiteral("mailto:") + SupportAddress
                        + QStringLiteral("?subject=Lumora BUG feedback &body=BUG:"),
                QUrl::TolerantMode);
}

void About::on_EmailLink_clicked()
{
    QDesktopServices::openUrl(feedbackMailUrl());
}

void About::on_CloseButton_clicked()
{
    close();
}

void About::on_ReferenceLibInfo_clicked()
{
    // Only the fixed file, and only when it is there: a missing file opens nothing.
    const QFileInfo licence(QDir::cleanPath(QDir::current().absoluteFilePath(LicencePath)));
    if (!licence.isFile())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(licence.absoluteFilePath()));
}
