#pragma once

#include <QString>
#include <stdexcept>

// A failure reported by the database server or the client library. The message
// is the server's own text; the code is its error number (the server's, or the
// client library's 2000s), 0 when the failure is the program's own.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString())
        , m_code(code)
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    int code() const { return m_code; }

private:
    int m_code;
};
