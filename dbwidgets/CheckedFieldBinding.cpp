/*
 * Keeps one edit widget and one dataset column in step. refresh() copies the row into the widget
 * and clears the modified flag; typed() runs the text through convert() and writes the result into
 * the row only when no problem came back. problem() repeats that conversion on demand instead of
 * keeping the last message, so it reflects the text in the widget at that moment. The two widget
 * kinds are told apart by a cast at each use, and the widget pointer turns null when the widget is
 * destroyed.
 */
#include "CheckedFieldBinding.h"

#include "CellText.h"

#include "Dataset.h"
#include "FieldBinding.h"

#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <limits>

CheckedFieldBinding::CheckedFieldBinding(QWidget* widget, Dataset* dataset, const QString& column, const QString& label,
                                         Kind kind, int maxLength)
    : QObject(widget)
    , m_widget(widget)
    , m_dataset(dataset)
    , m_column(column)
    , m_label(label)
    , m_kind(kind)
    , m_maxLength(maxLength)
{
    // textEdited comes only from the user, while textChanged also fires for setPlainText(); the
    // m_showing check keeps refresh() from counting as typing in the multi-line box.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        connect(edit, &QLineEdit::textEdited, this, &CheckedFieldBinding::typed);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        connect(memo, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_showing)
                typed();
        });
    FieldBinding::followCurrentRow(this, dataset, [this] { refresh(); });
    refresh();
}

QString CheckedFieldBinding::typedText() const
{
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data()))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(m_widget.data()))
        return memo->toPlainText();
    return {};
}

void CheckedFieldBinding::setShownText(const QString& text)
{
    m_showing = true;
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data())) {
        edit->setText(text);
        // Brings the beginning of a long value into view, as setText() leaves the cursor at the
        // end.
        edit->setCursorPosition(0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(m_widget.data())) {
        memo->setPlainText(text);
    }
    m_showing = false;
}

void CheckedFieldBinding::refresh()
{
    if (!m_widget)
        return;
    const bool hasRow = m_dataset->isOpen() && !m_dataset->eof() && m_dataset->fieldIndex(m_column) >= 0;
    setShownText(hasRow ? m_dataset->text(m_column) : QString());
    // Nothing to type into without a current row.
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data()))
        edit->setReadOnly(!hasRow);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(m_widget.data()))
        memo->setReadOnly(!hasRow);
    m_modified = false;
}

QVariant CheckedFieldBinding::convert(const QString& text, Kind kind, int maxLength, const QString& label,
                                      const QVariant& stored, QString* problem)
{
    problem->clear();
    switch (kind) {
    case Kind::Integer: {
        const QString trimmed = text.trimmed();
        // A blank field becomes a null of the column's type with no problem set, so blanking it is
        // a valid way to clear the value.
        if (trimmed.isEmpty())
            return QVariant(QMetaType::fromType<int>());
        // One leading minus is let through and the rest must be ASCII digits: "-12" passes, while
        // "+5", "1.000" and a lone "-" are refused.
        const QString digits = trimmed.mid(trimmed.startsWith(QLatin1Char('-')) ? 1 : 0);
        bool digitsOnly = !digits.isEmpty();
        for (const QChar c : digits)
            digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digitsOnly) {
            *problem = QStringLiteral("\"%1\": \"%2\" não é um número inteiro.").arg(label, text);
            return {};
        }
        bool ok = false;
        // Parsed in 64 bits, so that 3000000000 is read whole and then refused by the range check;
        // longer digit strings that overflow even this clear ok.
        const qlonglong number = trimmed.toLongLong(&ok);
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            *problem = QStringLiteral("\"%1\": %2 está fora da faixa de um número inteiro (%3 a %4).")
                           .arg(label, trimmed)
                           .arg(std::numeric_limits<int>::min())
                           .arg(std::numeric_limits<int>::max());
            return {};
        }
        return static_cast<int>(number);
    }
    case Kind::Date: {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return QVariant(QMetaType::fromType<QDate>());
        const QDate date = CellText::dateFromText(trimmed);
        if (!date.isValid()) {
            *problem = QStringLiteral("\"%1\": \"%2\" não é uma data válida (%3).")
                           .arg(label, text, QLocale().dateFormat(QLocale::ShortFormat).toLower());
            return {};
        }
        return date;
    }
    case Kind::Text:
        // size() counts UTF-16 units, so a character outside the basic plane counts twice; a
        // maxLength of 0 means no limit.
        if (maxLength > 0 && text.size() > maxLength) {
            *problem = QStringLiteral("\"%1\" aceita no máximo %2 caracteres; o texto digitado tem %3.")
                           .arg(label)
                           .arg(maxLength)
                           .arg(text.size());
            return {};
        }
        // Clearing a field that was empty in the database keeps it empty (NULL).
        if (text.isEmpty() && stored.isNull())
            return QVariant(QMetaType::fromType<QString>());
        return text;
    }
    return {};
}

QString CheckedFieldBinding::problem() const
{
    if (!m_modified)
        return {};
    QString problem;
    // The stored value only decides between null and empty text, never whether there is a problem,
    // so an empty one will do here.
    convert(typedText(), m_kind, m_maxLength, m_label, {}, &problem);
    return problem;
}

void CheckedFieldBinding::typed()
{
    if (!m_dataset->isOpen() || m_dataset->eof())
        return;
    // Set before the text is judged, because problem() reports only on a modified field and must
    // see refused text too.
    m_modified = true;
    const int column = m_dataset->fieldIndex(m_column);
    if (column < 0)
        return;
    QString problem;
    const QVariant value =
        convert(typedText(), m_kind, m_maxLength, m_label, m_dataset->value(m_dataset->recNo(), column), &problem);
    // A text the column cannot hold stays in the field only; storing refuses it.
    if (problem.isEmpty())
        m_dataset->setValue(m_column, value);
}
