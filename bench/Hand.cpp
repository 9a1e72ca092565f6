/*
 * Builds mouse and key events on the stack and delivers them with sendEvent, so the target has
 * handled each one before the call returns.
 */
#include "Hand.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

void Hand::mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button)
{
    // buttons() is the state after the event, so a release holds none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void Hand::clickAt(QWidget* target, const QPoint& at)
{
    mouse(target, QEvent::MouseButtonPress, at);
    mouse(target, QEvent::MouseButtonRelease, at);
}

void Hand::doubleClickAt(QWidget* target, const QPoint& at)
{
    // The second press arrives as the DblClick itself: press, release, double click, release.
    clickAt(target, at);
    mouse(target, QEvent::MouseButtonDblClick, at);
    mouse(target, QEvent::MouseButtonRelease, at);
}

void Hand::key(QWidget* target, int code, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void Hand::type(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        // Qt's letter keys equal the capital's code: 'a' gives 0x41, Key_A; 'ç' (231) travels only
        // as text.
        const int code = c.unicode() < 128 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        key(target, code, QString(c));
    }
}
