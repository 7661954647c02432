#include "helper_modal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPixmap>
#include <QTimer>

void whenModalShown(std::function<void(QDialog *)> action, int timeoutMs)
{
    auto *timer = new QTimer;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, action]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (deadline.hasExpired()) {
                qWarning("no modal dialog was shown");
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start(5);
}

QImage resourceImage(const QString &path)
{
    return QPixmap(path).toImage();
}
