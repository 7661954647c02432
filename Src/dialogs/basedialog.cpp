#include "basedialog.h"

#include "framelessframe.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>

namespace {
const QColor ShadowColour(QStringLiteral("#444444"));
}

BaseDialog::BaseDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // Owned by the dialog; on Windows nativeEvent does the same work instead.
    FramelessFrame::install(this, FrameHit::dialogRule);
}

BaseDialog::~BaseDialog() = default;

bool BaseDialog::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
#ifdef Q_OS_WIN
    if (FramelessFrame::handleWindowsMessage(message, result, FrameHit::dialogRule))
        return true;
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

void BaseDialog::installFrameLook(QWidget *surface, qreal blurRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(ShadowColour);
    shadow->setBlurRadius(blurRadius);
    surface->setGraphicsEffect(shadow);
}
