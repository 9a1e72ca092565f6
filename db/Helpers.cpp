/*
 * Steps dates by month and rewrites text one character at a time. LastDayOfMonth builds on
 * NextMonth and FirstDayOfMonth, and NextMonth on MenorDataValida, so the clamping to real
 * calendar days happens in one place. The date separator is read from the default locale at each
 * call. Only the accent table is kept between calls.
 */
#include "Helpers.h"

#include <QLocale>
#include <QTextDocument>

#include <array>

QChar Helpers::dateSeparator()
{
    // The first character that is not a letter counts as the separator: "dd/MM/yyyy" gives '/'.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    for (const QChar c : format) {
        if (!c.isLetter())
            return c;
    }
    return QLatin1Char('/');
}

QString Helpers::datetosql(const QDate& date)
{
    const QChar sep = dateSeparator();
    return QStringLiteral("'%1%2%3%4%5'")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate Helpers::MenorDataValida(int year, int month, int day)
{
    // 31 February 2023 steps down to the 28th. A month of 13 stops at day 1 and still gives an
    // invalid date.
    while (day > 1 && !QDate::isValid(year, month, day))
        --day;
    return QDate(year, month, day);
}

QDate Helpers::NextMonth(const QDate& date)
{
    int year = date.year();
    int month = date.month() + 1;
    if (month > 12) {
        month = 1;
        ++year;
    }
    return MenorDataValida(year, month, date.day());
}

QDate Helpers::FirstDayOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate Helpers::LastDayOfMonth(const QDate& date)
{
    // For 31 January 2023: 28 February, then 1 February, then one day back to 31 January.
    return FirstDayOfMonth(NextMonth(date)).addDays(-1);
}

QString Helpers::somenteNumero(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

QString Helpers::RemoveAcento(const QString& text)
{
    // Both strings pair up by position, so they must keep the same length; the quote at the end
    // becomes a space.
    static const QString from = QStringLiteral("àâêôûãõáéíòóúçüÀÂÊÔÛÃÕÁÉÍÒÓÚÇÜ\"");
    static const QString to = QStringLiteral("aaeouaoaeiooucuAAEOUAOAEIOOUCU ");
    // Every letter of the table lies below U+0100: one look-up per character.
    static const auto table = [] {
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = char16_t(i);
        for (qsizetype i = 0; i < from.size(); ++i)
            t[from.at(i).unicode()] = to.at(i).unicode();
        return t;
    }();
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 256)
            c = QChar(table[c.unicode()]);
    }
    return out;
}

QString Helpers::plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // A Windows line end is one line break; every line break is written out, since the rich-text reader drops
    // a paragraph's leading and trailing ones.
    QString escaped = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).toHtmlEscaped();
    // Done after the escaping, which would otherwise turn the tags themselves into visible text.
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + escaped + QStringLiteral("</p>");
}
