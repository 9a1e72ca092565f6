/*
 * Formats dates and times as fixed-width texts and reduces names to plain ASCII, without using the
 * locale.
 */
#include "SeedText.h"

#include <cstdio>

QString SeedText::brDate(const QDate& date)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", date.day(), date.month(), date.year());
    return QString::fromLatin1(buffer);
}

QString SeedText::clockText(const QTime& time)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return QString::fromLatin1(buffer);
}

QString SeedText::stamp(const QDate& date, const QTime& time)
{
    return brDate(date) + QLatin1String(" - ") + clockText(time);
}

QString SeedText::asciiSlug(const QString& text)
{
    // Form D splits an accented letter into its base letter and a combining mark; the loop then
    // drops the mark as non-ASCII, so "São João" gives "saojoao".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString slug;
    slug.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        if (ch.unicode() < 128 && ch.isLetterOrNumber())
            slug += ch.toLower();
    }
    return slug;
}
