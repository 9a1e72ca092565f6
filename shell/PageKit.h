#pragma once

#include <QPalette>
#include <QString>

class QAction;
class QCheckBox;
class QPushButton;
class QWidget;

// The controls every page makes the same way: named after the control, so that
// tests and assistive technology find them.
namespace PageKit {
QPushButton* button(QWidget* parent, const char* objectName, const QString& text);
QCheckBox* checkBox(QWidget* parent, const char* objectName, const QString& text);
// A page operation that a button and a function key both start: the button
// triggers the action, and the main window's key map triggers it too.
QAction* buttonAction(QPushButton* button, const char* objectName);
// Whether the page is the one its page control shows (shown on screen or not).
bool isCurrentPage(const QWidget* page);
// The window's own colours, for the parts of a page that stand on them rather
// than on a coloured background of the page (its text would not read there).
QPalette windowPalette();
} // namespace PageKit
