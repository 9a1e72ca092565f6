/*
 * Turns database values into display text and typed dates back into QDate. of() chooses by the
 * variant's type and sends plain dates through shortDate(), which caches its texts per thread;
 * dateFromText() starts from the same regional format.
 */
#include "CellText.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QTime>

QString CellText::shortDate(const QDate& date)
{
    // A board shows the same few hundred dates thousands of times: keep their texts.
    struct Cache {
        QLocale locale;
        QString format;
        QHash<qint64, QString> texts;
    };
    // One cache per thread, so no lock is needed.
    static thread_local Cache cache{QLocale(), QLocale().dateFormat(QLocale::ShortFormat), {}};
    const QLocale locale;
    // The texts belong to one locale, so a changed default locale empties the cache; so does
    // growing past 20000 entries, which bounds its memory.
    if (cache.locale != locale || cache.texts.size() > 20000) {
        cache.locale = locale;
        cache.format = locale.dateFormat(QLocale::ShortFormat);
        cache.texts.clear();
    }
    if (!date.isValid())
        return {};
    auto it = cache.texts.constFind(date.toJulianDay());
    if (it == cache.texts.cend())
        it = cache.texts.insert(date.toJulianDay(), locale.toString(date, cache.format));
    return *it;
}

QString CellText::of(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return shortDate(value.toDate());
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime().date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               value.toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QDate CellText::dateFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QLocale locale;
    // The order settles ambiguous input: day/month/year is tried only when the regional format
    // does not fit, and ISO, such as 2024-03-05, last.
    QDate date = locale.toDate(trimmed, locale.dateFormat(QLocale::ShortFormat));
    if (!date.isValid())
        date = QDate::fromString(trimmed, QStringLiteral("d/M/yyyy"));
    if (!date.isValid())
        date = QDate::fromString(trimmed, Qt::ISODate);
    return date;
}
