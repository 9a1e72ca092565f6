#pragma once

#include <QString>

// Texts from the central database shown exactly as they are, whatever markup
// they seem to hold.
class PlainText {
public:
    // A tooltip that shows exactly these characters, line breaks and runs of spaces included. Qt takes a tooltip
    // for rich text when its first line looks like markup; such text comes back escaped, anything else unchanged.
    static QString toolTip(const QString& text);
};
