/*
 * Finds the UPDATE and DELETE statements in an SQL text that have no WHERE. A scanner splits the
 * text at semicolons and keeps each statement twice: its text, to be returned, and its bare words,
 * to be tested. The test looks only at the first word and at whether "where" is among the words.
 */
#include "UnfilteredChange.h"

namespace {
// One statement's words outside quotes and comments, lower-cased.
struct Scanned {
    QString text;
    QStringList words;
};

// Copies quoted text, from the opening quote at `i`, to `text`; returns where
// the closing quote is (the end of `sql` for one never closed).
qsizetype copyQuoted(const QString& sql, qsizetype i, QString& text)
{
    const qsizetype n = sql.size();
    const QChar c = sql.at(i);
    text += c;
    // To the closing quote; a doubled one, or (outside names) a backslash,
    // keeps the text open.
    for (++i; i < n; ++i) {
        text += sql.at(i);
        // The character after a backslash is copied unchecked, so 'it\'s' ends at its last quote.
        // In a backquoted name a backslash is an ordinary character.
        if (c != QLatin1Char('`') && sql.at(i) == QLatin1Char('\\') && i + 1 < n) {
            text += sql.at(++i);
        } else if (sql.at(i) == c) {
            // A doubled quote is copied as a pair and the text goes on: 'a''b' is one text.
            if (i + 1 < n && sql.at(i + 1) == c)
                text += sql.at(++i);
            else
                break;
        }
    }
    return i;
}

QList<Scanned> statementsOf(const QString& sql)
{
    // Starts with one empty statement, so last() is valid from the first character.
    QList<Scanned> statements(1);
    QString word;
    auto endWord = [&] {
        if (!word.isEmpty())
            statements.last().words << word.toLower();
        word.clear();
    };
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            endWord();
            // Quoted text goes to the statement's text but not to its words: a value 'where' does
            // not pass for a filter. The returned index is the closing quote, and the loop steps
            // past it.
            i = copyQuoted(sql, i, statements.last().text);
            continue;
        }
        // Two dashes open a comment only before a space or at the end, so 5--3 stays an
        // expression.
        const bool lineComment = c == QLatin1Char('#') || (c == QLatin1Char('-') && next == QLatin1Char('-') &&
                                                           (i + 2 >= n || sql.at(i + 2).isSpace()));
        if (lineComment) {
            endWord();
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            statements.last().text += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            endWord();
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // Lands on the closing slash for the loop to step over; a comment never closed takes
            // the rest of the text.
            i = end < 0 ? n : end + 1;
            statements.last().text += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char(';')) {
            endWord();
            // A final semicolon leaves an empty statement behind, which in() skips for having no
            // words.
            statements.append(Scanned());
            continue;
        }
        if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            word += c;
        else
            endWord();
        statements.last().text += c;
    }
    // The last word may have nothing after it to end it.
    endWord();
    return statements;
}
} // namespace

QStringList UnfilteredChange::in(const QString& sql)
{
    QStringList found;
    for (const Scanned& statement : statementsOf(sql)) {
        if (statement.words.isEmpty())
            continue;
        const QString& verb = statement.words.first();
        // "DELETE FROM t" is returned, "delete from t where id = 1" is not; the words are already
        // in lower case.
        if ((verb == QLatin1String("update") || verb == QLatin1String("delete")) &&
            !statement.words.contains(QLatin1String("where")))
            found << statement.text.trimmed();
    }
    return found;
}
