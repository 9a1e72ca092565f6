/*
 * Lets the user type an SQL statement, run it through the command path and see or edit the rows in
 * the shared grid. The page holds no result itself: the statement lives in the command path,
 * mirrored by the text box, and the rows live in the shared query, which the first page shows too.
 * Signals from the command path, the console session and the shared query drive the count label
 * and the cancel controls. The constructor's order matters, as later steps connect widgets that
 * earlier ones create.
 */
#include "SqlConsolePage.h"

#include "CentralData.h"
#include "CommandPath.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "FileUpdateGuide.h"
#include "PageKit.h"
#include "PageServices.h"
#include "SessionWorker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

SqlConsolePage::SqlConsolePage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("pgsqlbanco"));
    auto* layout = new QVBoxLayout(this);
    buildStatement(layout);
    layout->addLayout(buildButtons());
    connectButtons();
    buildGrid(layout);
    followStatement();
}

void SqlConsolePage::buildStatement(QVBoxLayout* layout)
{
    auto* dateForm = new QLabel(QStringLiteral("YYYY/MM/DD"), this);
    dateForm->setObjectName(QStringLiteral("Label7"));
    layout->addWidget(dateForm);
    statementBox = new QPlainTextEdit(this);
    statementBox->setObjectName(QStringLiteral("Memo1"));
    statementBox->setMaximumHeight(180);
    // The statement box has no caption of its own; the page's title says what it is for.
    statementBox->setAccessibleName(tr("Executar Comandos SQL no Banco"));
    layout->addWidget(statementBox);
    showStatementOf(m_services->commands());
    errorLine = new ErrorLine(this);
    // The grid's edits are stored through the shared query, and the statement
    // runs through the command path: their errors are the console's.
    ErrorLine::attach(m_services->data()->sharedQuery, errorLine);
    ErrorLine::attach(m_services->commands(), errorLine);
    layout->addWidget(errorLine);
}

// The layout is returned without a parent and gets its owner when the constructor adds it; the
// widgets already belong to the page.
QHBoxLayout* SqlConsolePage::buildButtons()
{
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        QPushButton* b = PageKit::button(this, name, text);
        buttons->addWidget(b);
        return b;
    };
    openButton = button("BitBtn8", tr("Abrir"));
    openButton->setToolTip(tr("Abrir (Ctrl+Enter)"));
    executeButton = button("btnexecutarsql", tr("Executar"));
    filesTableButton = button("BitBtn16", tr("Acessar Tabela de Arquivos"));
    brisaltoTableButton = button("BitBtn17", tr("Acessar Tabela Brisalto"));
    buttons->addStretch(1);
    rowCountLabel = new QLabel(this);
    rowCountLabel->setObjectName(QStringLiteral("lblregistros"));
    buttons->addWidget(rowCountLabel);
    // Shown while a statement runs: it stops it on the server (Esc does too).
    cancelButton = button("btnCancelar", tr("Cancelar"));
    cancelButton->hide();
    auto* escape = m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Off while idle, so that the page does not take Esc from other widgets, such as a cell being
    // edited.
    escape->setEnabled(false);
    ErrorRecovery::connectAction(escape, &QShortcut::activated, this, [this] {
        // The shortcut is switched by the session's busy signal, so the command path is asked as
        // well before cancelling.
        if (m_services->commands()->isRunning())
            cancelStatement();
    });
    return buttons;
}

void SqlConsolePage::connectButtons()
{
    ErrorRecovery::connectAction(openButton, &QPushButton::clicked, this, [this] { openStatement(); });
    // Ctrl+Enter runs "Abrir" from anywhere on the page; Tab stays a tab in the statement.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
        auto* open = new QShortcut(keys, this);
        open->setContext(Qt::WidgetWithChildrenShortcut);
        // Going through the button makes the keys do what a click does, and nothing when the
        // button is disabled.
        ErrorRecovery::connectAction(open, &QShortcut::activated, this, [this] { openButton->click(); });
    }
    ErrorRecovery::connectAction(executeButton, &QPushButton::clicked, this, [this] { executeStatement(); });
    ErrorRecovery::connectAction(filesTableButton, &QPushButton::clicked, this, [this] { openFilesTable(); });
    ErrorRecovery::connectAction(brisaltoTableButton, &QPushButton::clicked, this, [this] { openBrisaltoTable(); });
    ErrorRecovery::connectAction(cancelButton, &QPushButton::clicked, this, [this] { cancelStatement(); });
}

void SqlConsolePage::buildGrid(QVBoxLayout* layout)
{
    Dataset* shared = m_services->data()->sharedQuery;
    resultGrid = new DbGrid(QStringLiteral("DBGrid2"), shared, this);
    // Rows of a result from one table are stored as they are edited.
    resultGrid->setInPlaceEditing(true);
    // Cells or whole rows (by their headers) are selected for copying.
    resultGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    resultGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The grid's actions run inside the guard, so an error thrown while a row is being stored is
    // handled for this grid.
    resultGrid->setActionGuard(
        [this](const std::function<void()>& action) { ErrorRecovery::guard(resultGrid, action); });
    resultGrid->setDeleteConfirmation([] { return Dialogs::confirm(tr("Excluir o registro?")); });
    layout->addWidget(resultGrid, 1);
}

void SqlConsolePage::followStatement()
{
    // While a statement runs, the rows read so far; afterwards the count, or
    // what became of the statement.
    m_progress = new QTimer(this);
    // The count is polled ten times a second (every 100 ms) rather than signalled for each row.
    m_progress->setInterval(100);
    connect(m_progress, &QTimer::timeout, this, [this] {
        const qint64 rows = m_services->commands()->rowsSoFar();
        rowCountLabel->setText(rows > 0 ? tr("Executando... %n registro(s) lido(s)", nullptr, int(rows))
                                        : tr("Executando..."));
    });
    connect(m_services->data()->consoleSession, &SessionWorker::busyChanged, this, [this](bool busy) {
        cancelButton->setVisible(busy);
        m_escape->setEnabled(busy);
        if (busy) {
            rowCountLabel->setText(tr("Executando..."));
            m_progress->start();
        } else {
            // Stopped before the count is written, or a later tick could put the running text back
            // over it.
            m_progress->stop();
            showRowCount();
        }
    });
    connect(m_services->commands(), &CommandPath::statusChanged, this, [this](const QString& text) {
        // The text is kept even while a statement runs; showRowCount() writes it once the run is
        // over.
        m_status = text;
        if (!m_services->commands()->isRunning())
            showRowCount();
    });
    const Dataset* shared = m_services->data()->sharedQuery;
    connect(shared, &Dataset::opened, this, &SqlConsolePage::showRowCount);
    connect(shared, &Dataset::closed, this, &SqlConsolePage::showRowCount);
    // Adding or removing a row changes the count without the query being opened again.
    connect(shared, &Dataset::rowAppended, this, &SqlConsolePage::showRowCount);
    connect(shared, &Dataset::rowRemoved, this, &SqlConsolePage::showRowCount);
}

// Writes the status text, then the row count: with the status "OK" and 3 rows the label reads "OK
// 3 registro(s)". With the query closed the status stands alone, and with neither the label is
// empty. During a run it returns at once, so the progress text stays.
void SqlConsolePage::showRowCount()
{
    if (m_services->commands()->isRunning())
        return;
    const Dataset* shared = m_services->data()->sharedQuery;
    QString text = shared->isOpen() ? tr("%n registro(s)", nullptr, shared->recordCount()) : QString();
    if (!m_status.isEmpty())
        text = text.isEmpty() ? m_status : m_status + QStringLiteral(" ") + text;
    rowCountLabel->setText(text);
}

void SqlConsolePage::cancelStatement()
{
    m_services->commands()->cancel();
}

void SqlConsolePage::openStatement()
{
    m_services->commands()->open();
}

void SqlConsolePage::executeStatement()
{
    m_services->commands()->execute();
}

void SqlConsolePage::openFilesTable()
{
    FileUpdateGuide::openFilesTable(m_services->commands());
}

void SqlConsolePage::showStatementOf(CommandPath* commands)
{
    // The box shows the path's statement and edits it: each side follows
    // the other's changes.
    statementBox->setPlainText(commands->statement());
    connect(statementBox, &QPlainTextEdit::textChanged, commands,
            [this, commands] { commands->setStatement(statementBox->toPlainText()); });
    connect(commands, &CommandPath::statementChanged, statementBox, [this](const QString& statement) {
        // The comparison ends the round trip: a typed letter goes to the path, and a signal coming
        // back with the same text changes nothing. Without it, setPlainText() would move the
        // cursor to the start and clear the undo history while the user types.
        if (statementBox->toPlainText() != statement)
            statementBox->setPlainText(statement);
    });
}

// The statement box shows this text through statementChanged, in place of what was typed.
void SqlConsolePage::openBrisaltoTable()
{
    m_services->commands()->setStatement(QStringLiteral("select * from brisalto"));
    m_services->commands()->open();
}
