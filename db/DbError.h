#pragma once

#include <QString>
#include <stdexcept>

// A failure reported by the database server or the client library. The message
// is the server's own text and is what the error recovery shows to the user.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};
