#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

// One row of an INSERT's VALUES list, "(...)", its values added in the order of the statement's columns. A null
// QString, an invalid date or time and an empty optional are written as NULL.
class SqlRowBuilder {
public:
    SqlRowBuilder();

    SqlRowBuilder& text(const QString& value);
    SqlRowBuilder& date(const QDate& value);
    SqlRowBuilder& time(const QTime& value);
    SqlRowBuilder& number(int value);
    SqlRowBuilder& number(const std::optional<int>& value);
    // A value already written as SQL.
    SqlRowBuilder& raw(const QByteArray& sql);
    QByteArray finish();

private:
    QByteArray m_row;
    bool m_first = true;
};
