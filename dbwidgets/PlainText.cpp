#include "PlainText.h"

#include <QTextDocument>

QString PlainText::toolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // A Windows line end is one line break; every line break is written out, since the rich-text reader drops
    // a paragraph's leading and trailing ones.
    QString escaped = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + escaped + QStringLiteral("</p>");
}
