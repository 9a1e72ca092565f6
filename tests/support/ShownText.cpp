/*
 * Works out the characters a label or tooltip displays: inFormat returns plain text unchanged and
 * renders markup through a QTextDocument.
 */
#include "ShownText.h"

#include <QLabel>
#include <QTextDocument>

QString ShownText::of(const QLabel* label)
{
    return inFormat(label->text(), label->textFormat());
}

QString ShownText::ofToolTip(const QString& toolTip)
{
    return inFormat(toolTip, Qt::AutoText);
}

QString ShownText::inFormat(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    // Automatic text that gets this far looks like markup and is read as HTML.
    if (format == Qt::MarkdownText)
        document.setMarkdown(text);
    else
        document.setHtml(text);
    return document.toPlainText();
}
