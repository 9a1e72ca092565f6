#pragma once

#include <QString>
#include <QtCore/qnamespace.h>

class QLabel;

// The characters a reader sees of a text: the text itself when it is shown as plain text, otherwise what its markup
// renders to. Tooltips are shown in the automatic format, which takes a text for markup when it looks like it.
class ShownText {
public:
    static QString of(const QLabel* label);
    static QString ofToolTip(const QString& toolTip);
    static QString inFormat(const QString& text, Qt::TextFormat format);
};
