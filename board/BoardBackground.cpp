/*
 * Fills a panel with one fixed colour and turns left-button presses and size changes into signals
 * for the page.
 */
#include "BoardBackground.h"

#include <QMouseEvent>

BoardBackground::BoardBackground(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    // Without this, a child widget does not fill itself with the palette's Window colour.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kColour);
    setPalette(palette);
}

void BoardBackground::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void BoardBackground::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    emit resized();
}
