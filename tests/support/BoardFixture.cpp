/*
 * Builds a real main window over a freshly made test database and drives its board page for a
 * test. The constructor writes a settings file through the database object, loads it back, creates
 * the window, pins its dates and gives the access password by script. Tests then insert rows, show
 * the board, refresh it and read its boxes. Rows go in through the database's admin connection, so
 * the board shows them only once it reads again.
 */
#include "BoardFixture.h"

#include "BoardPage.h"
#include "BoardView.h"
#include "CentralData.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "MonitorPage.h"
#include "SessionWorker.h"

#include <QDateEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QtTest>

BoardFixture::BoardFixture(const QString& name)
    : BoardFixture(name, TestDatabase::Server::testServer())
{
}

BoardFixture::BoardFixture(const QString& name, const TestDatabase::Server& server, const QVariantMap& moreSettings)
    : m_db(name, server)
{
    // Turned on before the window exists, so that no step of its construction runs with scripting
    // off.
    Dialogs::setScripted(true);
    const QString path = m_db.writeConfig(kPassword);
    if (!moreSettings.isEmpty()) {
        // The block ends the QSettings object, whose destructor writes the extra keys to disk,
        // before load() reads the same path.
        QSettings ini(path, QSettings::IniFormat);
        for (auto it = moreSettings.cbegin(); it != moreSettings.cend(); ++it)
            ini.setValue(it.key(), it.value());
    }
    QString error;
    // qFatal ends the whole test program, since no test can run without usable settings.
    if (!m_config.load(path, &error))
        qFatal("fixture settings: %s", qPrintable(error));
    m_form = std::make_unique<MainWindow>(m_config, &m_audio);
    // These are the dates insertClient writes by default, so a client inserted without overrides
    // matches both references exactly.
    m_form->monitorPage->movementReferenceEdit->setDate(kMovementReference);
    m_form->monitorPage->balanceReferenceEdit->setDate(kBalanceReference);
    // A fixed day keeps results independent of the clock; insertTicket dates its rows with the
    // same kToday.
    m_form->boardPage->setToday([] { return kToday; });
    // Queued before the question is raised, and the same password whose hash writeConfig stored.
    Dialogs::queueAnswer(true, kPassword);
    m_form->askAccessOnActivation();
    Dialogs::takeShown();
}

BoardFixture::~BoardFixture()
{
    // Members would be destroyed only after this body, with scripting already off. Resetting the
    // window here keeps dialogs scripted while it closes, and the database is dropped after it.
    m_form.reset();
    Dialogs::setScripted(false);
}

BoardPage& BoardFixture::board()
{
    return *m_form->boardPage;
}

QVariant BoardFixture::nullDate()
{
    // A null that still has the type QDate, so binding it gives an SQL NULL rather than an
    // untyped, invalid variant.
    return QVariant(QMetaType::fromType<QDate>());
}

// Starts from a full row of defaults, lays the caller's columns over it and builds the insert from
// the merged map. Passing only "cidade" replaces Curitiba and keeps the rest; a key absent from
// the defaults adds a column to the statement.
void BoardFixture::insertClient(TestDatabase& db, const QString& cnpj, const QVariantMap& columns)
{
    QVariantMap row{
        {QStringLiteral("cnpj"), cnpj},
        {QStringLiteral("razaosocial"), QStringLiteral("RAZAO ") + cnpj},
        {QStringLiteral("nomefantasia"), QStringLiteral("Fantasia ") + cnpj},
        {QStringLiteral("cidade"), QStringLiteral("Curitiba")},
        {QStringLiteral("estado"), QStringLiteral("PR")},
        {QStringLiteral("telefone"), QStringLiteral("(41) 3333-0000")},
        {QStringLiteral("ult_sped"), kMovementReference},
        {QStringLiteral("ult_gerencial_nfe"), kMovementReference},
        {QStringLiteral("ult_gerencial_nfce"), kMovementReference},
        {QStringLiteral("ult_xml_nfe"), kMovementReference},
        {QStringLiteral("ult_xml_nfce"), kMovementReference},
        {QStringLiteral("desobrigado_sped"), 0},
        {QStringLiteral("desobrigado_nfe"), 0},
        {QStringLiteral("desobrigado_nfce"), 0},
        {QStringLiteral("desobrigado_balanco"), 0},
        {QStringLiteral("ultimo_balanco"), kBalanceReference},
        {QStringLiteral("ultimo_balanco_ok"), kBalanceReference},
        {QStringLiteral("data_hora_ult_acesso"), QStringLiteral(" - ")},
        {QStringLiteral("versao"), QStringLiteral("2024.01.10.1")},
    };
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        row.insert(it.key(), it.value());
    QStringList names;
    QStringList marks;
    QVariantList values;
    // One pass fills the three lists, so name, mark and value stay in step. The map runs in key
    // order: "cidade" comes first, then "cnpj", and the values are bound in that same order.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        names << QLatin1Char('`') + it.key() + QLatin1Char('`');
        marks << QStringLiteral("?");
        values << it.value();
    }
    db.execBound(QStringLiteral("insert into clientes (%1) values (%2)").arg(names.join(','), marks.join(',')), values);
}

void BoardFixture::insertClient(const QString& cnpj, const QVariantMap& columns)
{
    insertClient(m_db, cnpj, columns);
}

// Codes are counted per fixture and raised before use, so the first ticket is 1, the second 2,
// whatever the client. Day and hour are the same for every ticket.
void BoardFixture::insertTicket(const QString& cnpj, int status)
{
    m_db.execBound(QStringLiteral("insert into tickets (codigo, cnpj, data, hora, problema, status) "
                                  "values (?, ?, ?, '10:00:00', 'Sistema travando', ?)"),
                   {++m_ticketCode, cnpj, kToday, status});
}

void BoardFixture::insertAccess(const QString& cnpj, const QVariant& data, const QVariant& hora, const QString& versao)
{
    m_db.execBound(
        QStringLiteral("insert into acessos (cnpj, data, hora, nome_pc, versao) values (?, ?, ?, 'CAIXA-01', ?)"),
        {cnpj, data, hora, versao});
}

// When the window does not become active in time, it stays shown but the tab is not switched, so
// callers need to check the result.
bool BoardFixture::showBoard()
{
    m_form->show();
    if (!QTest::qWaitForWindowActive(m_form.get()))
        return false;
    m_form->pageTabs->setCurrentWidget(m_form->boardPage);
    return true;
}

void BoardFixture::refresh()
{
    // Goes through the button as a user would. The wait that follows relies on the click having
    // marked the board or a session busy by the time it returns.
    m_form->boardPage->controls.refreshButton->click();
    waitForRefresh();
}

void BoardFixture::waitForRefresh()
{
    // The refresh reads off the window's thread and places its boxes a slice
    // at a time: it is over when the board says so, and the columns it
    // renews are written once the reader's session is idle.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->boardPage->isRefreshing() && !m_form->data()->readerSession->isBusy() &&
                                 !m_form->data()->programSession->isBusy(),
                             60000);
}

// The first line of a box's hint is compared with the whole cnpj, and the first match wins.
// Headers are skipped but still counted: with a header at 0 and the client right after it, the
// result is 1.
int BoardFixture::boxOf(const QString& cnpj) const
{
    const BoardView* view = m_form->boardPage->boardView();
    for (int i = 0; i < view->count(); ++i) {
        if (!view->item(i).header && view->hint(i).section(QLatin1Char('\n'), 0, 0) == cnpj)
            return i;
    }
    return -1;
}

// Texts come in board order without the headers, so a position in this list is not an index from
// boxOf: the box at item 1 behind one header is text 0.
QStringList BoardFixture::boxTexts() const
{
    QStringList texts;
    const BoardView* view = m_form->boardPage->boardView();
    for (int i = 0; i < view->count(); ++i) {
        if (!view->item(i).header)
            texts << view->item(i).text;
    }
    return texts;
}

QStringList BoardFixture::headerTexts() const
{
    QStringList texts;
    const BoardView* view = m_form->boardPage->boardView();
    for (int i = 0; i < view->count(); ++i) {
        if (view->item(i).header)
            texts << view->item(i).text;
    }
    return texts;
}
