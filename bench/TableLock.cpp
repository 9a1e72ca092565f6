/*
 * Takes a table's write lock in a session on a worker thread, sleeps for the hold time and
 * releases it, publishing each step through atomics that another thread can poll.
 */
#include "TableLock.h"

#include "BenchSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>

using namespace BenchSupport;

TableLock::TableLock(const Connection::Settings& settings, const QString& table, int holdMs)
{
    m_thread = std::thread([this, settings, table, holdMs] {
        const QString name = QStringLiteral("stall-lock");
        {
            QSqlDatabase db = openDirect(settings, name);
            // Set before the lock is asked for, so the id can be known while state() still says
            // Waiting.
            m_id = scalar(db, QStringLiteral("select connection_id()")).toLongLong();
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("lock tables %1 write").arg(table))) {
                // Written before m_state, so a reader that sees Failed finds the text complete.
                m_error = q.lastError().text();
                m_state = Failed;
            } else {
                m_state = Held;
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                q.exec(QStringLiteral("unlock tables"));
                m_state = Released;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
}
