/*
 * Posts a key press and its release to the focused widget, else the active modal widget, else the
 * active window; with none of them, nothing is sent.
 */
#include "KeystrokeSender.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

void KeystrokeSender::sendKey(Qt::Key key)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeModalWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return;
    const QString text = (key == Qt::Key_Return || key == Qt::Key_Enter) ? QStringLiteral("\r") : QString();
    // The event queue takes ownership of both events.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}
