#include "Dataset.h"

#include "Connection.h"
#include "DbError.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
QString identifier(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}
} // namespace

Dataset::Dataset(Connection* connection, const QString& name, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    setObjectName(name);
    connect(connection, &Connection::aboutToClose, this, &Dataset::close);
}

void Dataset::setUpdateTarget(const QString& table, const QString& keyColumn, const QStringList& writableColumns)
{
    m_table = table;
    m_keyColumn = keyColumn;
    m_writable = writableColumns;
}

void Dataset::open()
{
    if (m_open)
        return;
    emit beforeOpen();
    QSqlQuery query = m_connection->exec(m_sql);
    if (!query.isSelect())
        throw DbError(tr("The statement returned no result set."));

    const QSqlRecord record = query.record();
    const int columns = record.count();
    m_fields.clear();
    m_index.clear();
    for (int c = 0; c < columns; ++c) {
        m_fields << record.fieldName(c);
        m_index.insert(record.fieldName(c).toLower(), c);
    }
    m_rows.clear();
    if (query.size() > 0)
        m_rows.reserve(query.size());
    while (query.next()) {
        QList<QVariant> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(query.value(c));
        m_rows.append(std::move(row));
    }
    m_open = true;
    m_state = State::Browse;
    m_pending.clear();
    m_current = m_rows.isEmpty() ? -1 : 0;
    emit opened();
    emit afterScroll();
}

int Dataset::execSql()
{
    QSqlQuery query = m_connection->exec(m_sql);
    return query.numRowsAffected();
}

void Dataset::close()
{
    if (!m_open)
        return;
    emit aboutToClose();
    m_open = false;
    m_rows.clear();
    m_fields.clear();
    m_index.clear();
    m_current = -1;
    m_state = State::Browse;
    m_pending.clear();
    emit closed();
}

int Dataset::fieldIndex(const QString& column) const
{
    return m_index.value(column.toLower(), -1);
}

int Dataset::requireField(const QString& column) const
{
    const int index = fieldIndex(column);
    if (index < 0)
        throw DbError(tr("%1: Field '%2' not found").arg(objectName(), column));
    return index;
}

void Dataset::setCurrent(int row)
{
    m_current = row;
    emit afterScroll();
}

void Dataset::first()
{
    setCurrent(m_rows.isEmpty() ? -1 : 0);
}

void Dataset::next()
{
    if (m_current >= 0 && m_current < recordCount())
        setCurrent(m_current + 1);
}

void Dataset::moveTo(int row)
{
    if (row >= 0 && row < recordCount() && row != m_current)
        setCurrent(row);
}

bool Dataset::locate(const QString& column, const QVariant& value)
{
    if (!m_open)
        return false;
    const int c = requireField(column);
    for (int r = 0; r < recordCount(); ++r) {
        const QVariant& v = m_rows.at(r).at(c);
        if (!v.isNull() && v.toString() == value.toString()) {
            setCurrent(r);
            return true;
        }
    }
    return false;
}

QVariant Dataset::value(const QString& column) const
{
    const int c = requireField(column);
    if (m_state != State::Browse && m_pending.contains(c))
        return m_pending.value(c);
    if (m_state == State::Insert || eof())
        return {};
    return m_rows.at(m_current).at(c);
}

QString Dataset::text(const QString& column) const
{
    return displayText(value(column));
}

QString Dataset::text(int row, int column) const
{
    return displayText(m_rows.at(row).at(column));
}

QString Dataset::shortDateText(const QDate& date)
{
    // A board shows the same few hundred dates thousands of times: keep their texts.
    struct Cache {
        QLocale locale;
        QString format;
        QHash<qint64, QString> texts;
    };
    static thread_local Cache cache{QLocale(), QLocale().dateFormat(QLocale::ShortFormat), {}};
    const QLocale locale;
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

QString Dataset::displayText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return shortDateText(value.toDate());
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

void Dataset::edit()
{
    try {
        if (!m_open || eof())
            throw DbError(tr("%1: Cannot edit, there is no current record").arg(objectName()));
        if (m_table.isEmpty())
            throw DbError(tr("%1: Cannot modify a read-only dataset").arg(objectName()));
    } catch (const DbError& error) {
        if (m_editError)
            m_editError(error);
        throw;
    }
    if (m_state == State::Browse) {
        m_state = State::Edit;
        m_pending.clear();
    }
}

void Dataset::append()
{
    if (!m_open)
        throw DbError(tr("%1: Cannot append to a closed dataset").arg(objectName()));
    if (m_table.isEmpty())
        throw DbError(tr("%1: Cannot modify a read-only dataset").arg(objectName()));
    m_state = State::Insert;
    m_pending.clear();
}

void Dataset::setValue(const QString& column, const QVariant& value)
{
    if (m_state == State::Browse)
        edit();
    m_pending.insert(requireField(column), value);
}

void Dataset::loadBlobFromFile(const QString& column, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(tr("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    setValue(column, file.readAll());
}

void Dataset::cancel()
{
    m_state = State::Browse;
    m_pending.clear();
}

void Dataset::post()
{
    if (m_state == State::Browse)
        return;
    try {
        storeRow();
    } catch (const DbError& error) {
        if (m_editError)
            m_editError(error);
        throw;
    }
}

void Dataset::storeRow()
{
    QStringList columns;
    QVariantList values;
    QList<int> changed;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const QString& name = m_fields.at(it.key());
        if (!m_writable.isEmpty() && !m_writable.contains(name, Qt::CaseInsensitive))
            continue;
        if (m_state == State::Edit && sameValue(m_rows.at(m_current).at(it.key()), it.value()))
            continue;
        changed << it.key();
    }
    std::sort(changed.begin(), changed.end());
    for (int c : changed) {
        columns << identifier(m_fields.at(c));
        values << m_pending.value(c);
    }

    if (m_state == State::Insert) {
        if (!columns.isEmpty()) {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            m_connection->execBound(
                QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(identifier(m_table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                values);
        }
        QList<QVariant> row(fieldCount());
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            row[it.key()] = it.value();
        emit rowAboutToBeAppended(recordCount());
        m_rows.append(row);
        m_state = State::Browse;
        m_pending.clear();
        emit rowAppended(recordCount() - 1);
        setCurrent(recordCount() - 1);
        return;
    }

    if (!columns.isEmpty()) {
        const int key = requireField(m_keyColumn);
        QStringList assignments;
        for (const QString& column : columns)
            assignments << column + QStringLiteral(" = ?");
        values << m_rows.at(m_current).at(key);
        m_connection->execBound(
            QStringLiteral("update %1 set %2 where %3 = ?")
                .arg(identifier(m_table), assignments.join(QStringLiteral(", ")), identifier(m_keyColumn)),
            values);
        for (int c : changed)
            m_rows[m_current][c] = m_pending.value(c);
    }
    m_state = State::Browse;
    m_pending.clear();
    emit rowChanged(m_current);
}

void Dataset::setLocalValue(int row, int column, const QVariant& value, bool notify)
{
    m_rows[row][column] = value;
    if (notify)
        emit rowChanged(row);
}
