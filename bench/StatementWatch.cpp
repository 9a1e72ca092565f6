/*
 * A worker thread polls the server's process list for one exact statement text and publishes what
 * it finds under a mutex, for the getters to read from another thread.
 */
#include "StatementWatch.h"

#include "BenchSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>

using namespace BenchSupport;

StatementWatch::StatementWatch(const Connection::Settings& settings, const QString& statement)
{
    m_thread = std::thread([this, settings, statement] {
        const QString name = QStringLiteral("stall-watch");
        {
            // Opened here because Qt wants a connection used on the thread that created it; the
            // block ends its life, and the query's, before removeDatabase.
            QSqlDatabase db = openDirect(settings, name);
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select id, query_id from information_schema.processlist\n"
                                     "where id <> connection_id() and info = ?"));
            while (!m_stop) {
                q.addBindValue(statement);
                if (!q.exec())
                    qFatal("cannot read the process list: %s", qPrintable(q.lastError().text()));
                QSet<QPair<qint64, qint64>> now;
                while (q.next())
                    now.insert({q.value(0).toLongLong(), q.value(1).toLongLong()});
                {
                    // Held only to store the result, not during the query, so a getter called on
                    // the window's thread does not wait on the server.
                    const std::lock_guard<std::mutex> hold(m_mutex);
                    // One run met in five readings stays one pair; the same session's next run has
                    // a new query id and makes two.
                    m_seen.unite(now);
                    m_running = !now.isEmpty();
                    ++m_readings;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
}

StatementWatch::~StatementWatch()
{
    m_stop = true;
    m_thread.join();
}

int StatementWatch::runsSeen() const
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return int(m_seen.size());
}

bool StatementWatch::running() const
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_running;
}

qint64 StatementWatch::readings() const
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_readings;
}
