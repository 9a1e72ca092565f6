#include "CommandPath.h"

#include "CentralData.h"
#include "Dataset.h"
#include "DbError.h"

#include <QPlainTextEdit>

CommandPath::CommandPath(CentralData* data, QObject* parent)
    : QObject(parent)
    , m_data(data)
    , m_box(new QPlainTextEdit)
{
    m_box->setObjectName(QStringLiteral("Memo1"));

    auto echo = [this](Dataset* source) {
        return [this, source] {
            if (m_box)
                m_box->setPlainText(source->sql());
        };
    };
    // Opening the ticket list also echoes the shared query's statement.
    connect(m_data->ZQuery1, &Dataset::beforeOpen, this, echo(m_data->ZQuery1));
    connect(m_data->zquerytickets, &Dataset::beforeOpen, this, echo(m_data->ZQuery1));
    connect(m_data->ZQueryEnviaComando, &Dataset::beforeOpen, this, echo(m_data->ZQueryEnviaComando));
}

CommandPath::~CommandPath()
{
    // The console page owns the box once it has placed it.
    if (m_box && !m_box->parent())
        delete m_box;
}

QString CommandPath::statement() const
{
    return m_box ? m_box->toPlainText() : QString();
}

namespace {
// A statement box holding nothing but blanks sends nothing to the server.
QString requireStatement(const QString& sql)
{
    if (sql.trimmed().isEmpty())
        throw DbError(QObject::tr("Nenhum comando SQL para executar."));
    return sql;
}
} // namespace

void CommandPath::open()
{
    const QString sql = requireStatement(statement());
    m_data->reconnect();
    Dataset* query = m_data->ZQuery1;
    query->close();
    query->setSql(sql);
    query->open();
}

int CommandPath::execute()
{
    const QString sql = requireStatement(statement());
    Dataset* clients = m_data->zqueryclientes;
    const bool boardWasOpen = clients->isOpen();
    m_data->reconnect();
    Dataset* query = m_data->ZQuery1;
    query->close();
    query->setSql(sql);
    const int matched = query->execSql();
    if (boardWasOpen)
        clients->open();
    return matched;
}

int CommandPath::run(const QStringList& lines)
{
    if (!m_box)
        return execute();
    // A statement that fails leaves the box as it was.
    const QString previous = m_box->toPlainText();
    m_box->setPlainText(lines.join(QLatin1Char('\n')));
    try {
        return execute();
    } catch (...) {
        if (m_box)
            m_box->setPlainText(previous);
        throw;
    }
}
