/*
 * Builds a page with the shared result grid and three buttons, whose work runs on database
 * sessions that answer through callbacks. Listing the messages takes two requests on the reader's
 * session: showMessages() puts the rows in the shared query, then readSizes() fills in the
 * attachment sizes. The wait bar runs until the last of them is done, and isLoading() asks it. The
 * other two buttons use the program's session. In each request the first lambda does the database
 * work and returns a std::any, and the second updates widgets and datasets.
 */
#include "FirstPage.h"

#include "AccessGate.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "MessageList.h"
#include "PageKit.h"
#include "PageServices.h"
#include "RawSession.h"
#include "ResultReader.h"
#include "SessionWorker.h"
#include "WaitBar.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

FirstPage::FirstPage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("pgPrincipal"));

    auto* group = new QGroupBox(tr("Resultado da última consulta"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* groupLayout = new QVBoxLayout(group);
    // The SQL console's grid shows this same Dataset, so a result opened on either page appears on
    // both.
    queryGrid = new DbGrid(QStringLiteral("DBGrid1"), services->data()->sharedQuery, group);
    groupLayout->addWidget(queryGrid);

    // To the grid's right, a column of buttons of one width.
    auto button = [this](const char* name, const QString& text) {
        QPushButton* b = PageKit::button(this, name, text);
        b->setFixedWidth(186);
        b->setMinimumHeight(25);
        return b;
    };
    showMessagesButton = button("BitBtn6", tr("Mostrar Mensagens"));
    raiseTimeoutButton = button("Button2", tr("Aumentar Timeuot"));
    testConnectionButton = button("BitBtn7", tr("Testar Conexão"));
    // While the messages are read: the rows so far and "Cancelar".
    m_wait = new WaitBar(services->data()->readerSession, this);
    m_wait->setFixedWidth(186);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(showMessagesButton);
    buttons->addWidget(raiseTimeoutButton);
    buttons->addSpacing(49);
    buttons->addWidget(testConnectionButton);
    buttons->addSpacing(15);
    buttons->addWidget(m_wait);
    buttons->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addWidget(group, 1);
    columns->addLayout(buttons);
    // What went wrong on this page shows over it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ErrorLine(this));
    layout->addLayout(columns, 1);
    ErrorRecovery::connectAction(showMessagesButton, &QPushButton::clicked, this, [this] { showMessages(); });
    ErrorRecovery::connectAction(raiseTimeoutButton, &QPushButton::clicked, this, [this] { raiseTimeout(); });
    ErrorRecovery::connectAction(testConnectionButton, &QPushButton::clicked, this, [this] { testConnection(); });

    // The template whose mouse handlers every client box of the board shares.
    boxTemplate = new QWidget(this);
    boxTemplate->setObjectName(QStringLiteral("PanelBrisalto"));
    boxTemplate->hide();
}

namespace {
// The message rows as the reader's session read them, and how to size them.
struct MessageRows {
    MessageList::Plan plan;
    ResultSet rows;
};
} // namespace

void FirstPage::showMessages()
{
    m_services->gate().check();
    CentralData* data = m_services->data();
    // The rows come first, read on the reader's session; the attached files'
    // sizes follow in a second reading, which the server answers slowly.
    const SessionWorker::RequestId request = data->readerSession->run(
        this, SessionWorker::Renew::Reconnect,
        [](Connection& connection, std::atomic<qint64>& rows) {
            st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
            const RawSession session(handle);
            // std::any holds copyable types only; the shared pointer meets this without copying
            // the rows, and lets the callback move them out of a const outcome.
            auto read = std::make_shared<MessageRows>();
            // The probe's condition 1=2 is never true, so it returns the column descriptions
            // without any message; the plan is made from them just before the rows are read.
            read->plan = MessageList::plan(session.read(MessageList::kColumnsProbe).fields);
            read->rows = ResultReader::read(handle, read->plan.rows, &rows);
            return std::any(read);
        },
        [this](const SessionWorker::Outcome& outcome) {
            // On success the bar is left running, since the sizes may still have to be read.
            if (outcome.cancelled || !outcome.ok)
                m_wait->ended(outcome.cancelled);
            // A cancelled reading leaves the shared query as it was, while a failed one closes it
            // below.
            if (outcome.cancelled)
                return;
            ErrorRecovery::guard(queryGrid, [&] {
                Dataset* query = m_services->data()->sharedQuery;
                if (!outcome.ok) {
                    query->close();
                    throw DbError(outcome.error, outcome.errorCode);
                }
                const auto read = std::any_cast<std::shared_ptr<MessageRows>>(outcome.value);
                query->close();
                // This is the text of the whole listing, though the rows came from plan.rows with
                // the sizes empty; readSizes() compares it to recognise the listing.
                query->setSql(read->plan.statement);
                query->adoptResult(std::move(read->rows));
                if (read->plan.sizes.isEmpty()) {
                    m_wait->ended(false);
                    return;
                }
                readSizes(read->plan);
            });
        });
    m_wait->started(request);
}

void FirstPage::readSizes(const MessageList::Plan& plan)
{
    // The plan belongs to the first reading's result, which may be gone when this request runs, so
    // the work takes a copy of the text and the callback a copy of the plan.
    const QString sizes = plan.sizes;
    const SessionWorker::RequestId request = m_services->data()->readerSession->run(
        this, SessionWorker::Renew::Keep,
        [sizes](Connection& connection, std::atomic<qint64>& rows) {
            st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
            return std::any(std::make_shared<ResultSet>(ResultReader::read(handle, sizes, &rows)));
        },
        [this, plan](const SessionWorker::Outcome& outcome) {
            if (!m_wait->finish(outcome))
                return;
            ErrorRecovery::guard(queryGrid, [&] {
                Dataset* query = m_services->data()->sharedQuery;
                // The listing may have been replaced meanwhile: sizes go only
                // to the rows they were read for.
                const int key = query->fieldIndex(plan.keyColumn);
                if (!query->isOpen() || query->sql() != plan.statement || key < 0)
                    return;
                // Maps each key to its row, so the sizes may arrive in another order than the
                // rows.
                QHash<QString, int> rowOf;
                for (int r = 0; r < query->recordCount(); ++r)
                    rowOf.insert(query->text(r, key), r);
                const ResultSet& sized = **std::any_cast<std::shared_ptr<ResultSet>>(&outcome.value);
                QList<int> columns;
                for (const QString& name : plan.sized)
                    columns << query->fieldIndex(name);
                for (int r = 0; r < sized.rows.rowCount(); ++r) {
                    // Column 0 of the sizes is the key. A message stored after the rows were read
                    // has no row here and is skipped.
                    const auto row = rowOf.constFind(sized.rows.text(r, 0));
                    if (row == rowOf.cend())
                        continue;
                    // The sizes start after the key, hence c + 1: with two sized columns, c = 0
                    // reads column 1 and c = 1 reads column 2. The cells are set silently, and
                    // rowsChanged() gives one notice at the end.
                    for (int c = 0; c < columns.size(); ++c)
                        query->setLocalValueSilently(*row, columns.at(c), sized.rows.value(r, c + 1));
                }
                query->rowsChanged();
            });
        });
    // The bar was not ended after the first reading, so it is just given the new request to
    // follow.
    m_wait->track(request);
}

bool FirstPage::isLoading() const
{
    return m_wait->isWaiting();
}

void FirstPage::raiseTimeout()
{
    // The command query holds the statement; it runs on the program's session.
    Dataset* command = m_services->data()->commandQuery;
    command->close();
    // The command query only holds the text; the session's exec() below is what sends it.
    command->setSql(Connection::kTimeoutStatement);
    m_services->data()->programSession->run(
        this, SessionWorker::Renew::Keep,
        [](Connection& session, std::atomic<qint64>&) {
            session.exec(Connection::kTimeoutStatement);
            return std::any();
        },
        [this](const SessionWorker::Outcome& outcome) {
            // A cancel counts as neither a failure nor a success.
            if (!outcome.ok && !outcome.cancelled)
                ErrorRecovery::instance()->report(this, outcome.error, outcome.errorCode);
            else if (outcome.ok)
                ErrorRecovery::succeeded(this);
        });
}

// The session state is read on the session's thread after the reconnect and travels back as a
// value, so the message is built here without touching the connection.
void FirstPage::testConnection()
{
    // The program's session opened anew, on its thread; the answer comes back
    // here. Its shared queries close, as with any disconnect.
    m_services->data()->closeProgramQueries();
    m_services->data()->programSession->run(
        this, SessionWorker::Renew::Reconnect,
        [](Connection& session, std::atomic<qint64>&) { return std::any(session.session()); },
        [this](const SessionWorker::Outcome& outcome) {
            if (outcome.cancelled)
                return;
            if (!outcome.ok) {
                ErrorRecovery::instance()->report(this, outcome.error, outcome.errorCode);
                return;
            }
            ErrorRecovery::succeeded(this);
            Dialogs::notify(Connection::connectionOk(std::any_cast<const Connection::SessionState&>(outcome.value)));
        });
}
