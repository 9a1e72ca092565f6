#pragma once

#include <QEvent>
#include <QPoint>
#include <QString>

class QWidget;

// The person's hand: the mouse, and keys, sent to a widget of the window as
// its events.
class Hand {
public:
    static void mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    static void clickAt(QWidget* target, const QPoint& at);
    static void doubleClickAt(QWidget* target, const QPoint& at);
    static void key(QWidget* target, int code, const QString& text = {});
    // Each character as its key.
    static void type(QWidget* target, const QString& text);
};
