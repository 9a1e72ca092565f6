// Datasets over the central connection: reading, display texts, look-up, storing
// edits back (only what changed, by the key as read), blobs, hooks, and the
// grid model and field bindings that follow them, which show the texts as stored.
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "DbError.h"
#include "DbGrid.h"
#include "FieldBinding.h"
#include "ResultReader.h"
#include "RowConflict.h"
#include "Settle.h"
#include "ShownText.h"
#include "TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <memory>
#include <optional>

// Checks datasets, and the model, grid and field bindings on top of them, against a real database,
// comparing what is shown with what the tables hold. The tests share one database and one
// connection, and init() empties the tables before each run so that a test starts from the rows it
// inserts. Datasets on m_connection have stored by the time the call returns; those of CentralData
// store through a session, so their tests call settle() before looking at the result. m_db uses a
// connection of its own and serves both as the other station and as the independent view of what
// was stored.
class TestDataset : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void sessionStoresFollowTheirRows();
    void sessionStoreConflictKeepsEdit();
    void fieldTexts_data();
    void fieldTexts();
    void unknownColumnIsAnError();
    void locateIsExact_data();
    void locateIsExact();
    void editStoresOnlyChangedColumns();
    void changedKeyIsStoredByOldKey();
    void storedOnlyWhereStillAsRead_data();
    void storedOnlyWhereStillAsRead();
    void writeBackColumnsOnly_data();
    void writeBackColumnsOnly();
    void appendInserts();
    void blobFromFileIsStoredExactly();
    void editErrorHandlerThenRaised_data();
    void editErrorHandlerThenRaised();
    void beforeOpenOnOpenNotOnExecSql();
    void afterScrollSeesNewRow();
    void modelFollowsDataset();
    void fieldBindingFollowsCurrentRow();
    void gridAndDatasetShareCurrentRow();
    void storedTextShownAsIs_data();
    void storedTextShownAsIs();
    void rowCopyOutlivesItsDataset();

private:
    void addTickets();
    qint64 sessionId();
    // Reads the statement on the test's own session into a dataset of the
    // windows, as their sessions do.
    void readInto(Dataset* dataset, const QString& sql);

    // Declared before m_connection and therefore destroyed after it, the same order that
    // cleanupTestCase() follows.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
};

namespace {
// The order by fixes the row numbers that the tests use: with the rows of addTickets(), row 0
// holds codigo 1 and row 2 holds codigo 3.
const QString kTicketsSql = QStringLiteral("select * from tickets order by codigo");

// Returns the dataset still closed, so that a test can connect handlers, models or widgets before
// the first row arrives. The update target names the table and the key column by which edits are
// stored.
std::unique_ptr<Dataset> ticketsDataset(Connection* connection)
{
    auto dataset = std::make_unique<Dataset>(connection, QStringLiteral("tickets"));
    dataset->setSql(kTicketsSql);
    dataset->setUpdateTarget(QStringLiteral("tickets"), QStringLiteral("codigo"));
    return dataset;
}
} // namespace

void TestDataset::initTestCase()
{
    // Expected texts such as 06/02/2020 follow the Brazilian date format. A failure here makes
    // QTest skip the tests, instead of letting each fail on its texts.
    QVERIFY2(QLocale().name() == QLatin1String("pt_BR"), "run with LC_ALL=pt_BR.UTF-8 (ctest sets it)");
    m_db = std::make_unique<TestDatabase>(QStringLiteral("dataset"));
    m_connection = std::make_unique<Connection>();
    m_connection->setSettings(m_db->settings());
    m_connection->open();
}

void TestDataset::cleanupTestCase()
{
    // The connection works on the database of m_db, so it is closed first.
    m_connection.reset();
    m_db.reset();
}

// QTest calls this before every data row too, not just once per function. fieldTexts(), for one,
// inserts the client 111 for each of its rows and expects to read exactly one record.
void TestDataset::init()
{
    m_db->exec(QStringLiteral("delete from clientes"));
    m_db->exec(QStringLiteral("delete from tickets"));
    m_db->exec(QStringLiteral("delete from mensagem"));
}

void TestDataset::rowCopyOutlivesItsDataset()
{
    addTickets();
    auto tickets = ticketsDataset(m_connection.get());
    tickets->open();
    const int problema = tickets->fieldIndex(QStringLiteral("problema"));
    const int data = tickets->fieldIndex(QStringLiteral("data"));
    // Set before the copy is taken, so the copy must show it. The change to row 1 and the delete
    // of row 0 come after it and must not reach the copy.
    tickets->setLocalValue(0, problema, QStringLiteral("Sem rede (em memória)"));
    const PackedRows copy = tickets->rows();

    // What the dataset does afterwards is not seen by the copy.
    tickets->setLocalValue(1, problema, QStringLiteral("mudou depois"));
    tickets->storeDelete(0);
    QCOMPARE(tickets->recordCount(), 2);
    QCOMPARE(copy.rowCount(), 3);
    QCOMPARE(copy.text(1, problema), QStringLiteral("Impressora"));

    // Closed, then reopened on other rows: the copy still reads its own.
    tickets->close();
    // Reads from a sequence table of MariaDB, which yields the numbers 1 to 20000. The new keys
    // run from 101 to 20100 and so miss the old ones; with the 2 rows left after the delete, 20002
    // are read.
    m_db->exec(QStringLiteral("insert into tickets (codigo, problema) select 100 + seq, repeat('x', 300) "
                              "from seq_1_to_20000"));
    tickets->open();
    QCOMPARE(tickets->recordCount(), 20002);
    // In the loop below, row.problema and row.data are the expected values, while plain problema
    // and data are the column numbers found above.
    const struct {
        int row;
        const char* problema;
        QVariant data;
    } expected[] = {{0, "Sem rede (em memória)", QDate(2020, 2, 6)},
                    {1, "Impressora", QDate(2021, 12, 31)},
                    {2, "Backup", QVariant(QMetaType::fromType<QDate>())}};
    for (const auto& row : expected) {
        QCOMPARE(copy.text(row.row, problema), QString::fromUtf8(row.problema));
        QCOMPARE(copy.value(row.row, data), row.data);
        // Checked separately, since two variants comparing equal does not by itself show that both
        // are null.
        QCOMPARE(copy.value(row.row, data).isNull(), row.data.isNull());
    }
}

// Fills the dataset without open(): the rows are read here on m_connection and handed over, while
// later stores of a CentralData dataset still go through that object's session. m_connection must
// be open, as its raw client handle is used.
void TestDataset::readInto(Dataset* dataset, const QString& sql)
{
    dataset->setSql(sql);
    dataset->adoptResult(ResultReader::read(static_cast<st_mysql*>(m_connection->nativeHandle()), sql));
}

void TestDataset::sessionStoresFollowTheirRows()
{
    // Stores through the program's session come back later; meanwhile the
    // rows move (a delete before them comes back first, the result is read
    // again): each outcome lands on the row it was meant for, or nowhere.
    addTickets();
    CentralData data;
    data.setSettings(m_db->settings());
    Dataset* tickets = data.ticketsQuery;
    readInto(tickets, kTicketsSql);
    const int problema = tickets->fieldIndex(QStringLiteral("problema"));
    // Both row numbers count from the rows as they stand now, as neither store has come back. Once
    // the delete is in, row 2 (codigo 3) has become row 1, and that is where the edited text must
    // appear.
    tickets->storeDelete(0);
    tickets->storeEdit(2, {{problema, QStringLiteral("Backup parado")}});
    QVERIFY(tickets->isStoring());
    // Nothing changes in memory before the server has it.
    QCOMPARE(tickets->recordCount(), 3);
    QCOMPARE(tickets->text(2, problema), QStringLiteral("Backup"));
    // Lets the pending stores come back; until then the rows in memory are unchanged, as the
    // checks above show.
    QVERIFY(settle(&data));
    QVERIFY(!tickets->isStoring());
    QCOMPARE(tickets->recordCount(), 2);
    QCOMPARE(tickets->text(0, problema), QStringLiteral("Impressora"));
    QCOMPARE(tickets->text(1, problema), QStringLiteral("Backup parado"));
    QCOMPARE(m_db->scalar(QStringLiteral("select problema from tickets where codigo = 3")).toString(),
             QStringLiteral("Backup parado"));
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets")).toInt(), 2);

    // Read again before the store came back: the new rows stay as read.
    tickets->storeEdit(0, {{problema, QStringLiteral("Outra")}});
    readInto(tickets, kTicketsSql);
    QVERIFY(settle(&data));
    // The server ends up with the new text, but the outcome belongs to rows that have since been
    // replaced, so the dataset keeps showing what the second read returned.
    QCOMPARE(tickets->text(0, problema), QStringLiteral("Impressora"));
    QCOMPARE(m_db->scalar(QStringLiteral("select problema from tickets where codigo = 2")).toString(),
             QStringLiteral("Outra"));
}

void TestDataset::sessionStoreConflictKeepsEdit()
{
    // Another station changed the column after this desk read it: nothing is
    // written, the row shows the other value, the typed edit stays pending
    // and the caller hears of the conflict.
    addTickets();
    CentralData data;
    data.setSettings(m_db->settings());
    Dataset* tickets = data.ticketsQuery;
    readInto(tickets, kTicketsSql);
    // Runs after the read, so the dataset still holds 'Sem rede' as the value it believes to be
    // stored.
    m_db->exec(QStringLiteral("update tickets set problema = 'Mudado' where codigo = 1"));
    // Starts the edit by itself; there is no call of edit() before it.
    tickets->setValue(QStringLiteral("problema"), QStringLiteral("Meu texto"));
    // Has three states: unset while the callback has not run, an empty text when the store went
    // through, and the message when there was a conflict.
    std::optional<QString> conflict;
    tickets->post([&](std::exception_ptr failure) {
        try {
            // A null pointer means success and must not be passed to rethrow_exception(), which
            // requires an exception.
            if (failure)
                std::rethrow_exception(failure);
            conflict = QString();
        } catch (const RowConflict& error) {
            conflict = error.message();
        }
    });
    QVERIFY(settle(&data));
    QVERIFY(conflict.has_value());
    QVERIFY2(conflict->contains(QStringLiteral("problema agora: \"Mudado\"")), qPrintable(*conflict));
    QVERIFY(tickets->isEditing());
    // The same cell is seen in two ways: value() by name gives the pending edit of the current
    // row, text() by row number gives the row as last known from the server.
    QCOMPARE(tickets->value(QStringLiteral("problema")).toString(), QStringLiteral("Meu texto"));
    QCOMPARE(tickets->text(0, tickets->fieldIndex(QStringLiteral("problema"))), QStringLiteral("Mudado"));
    QCOMPARE(m_db->scalar(QStringLiteral("select problema from tickets where codigo = 1")).toString(),
             QStringLiteral("Mudado"));
    // Stored again, it goes over the other station's value.
    std::optional<bool> stored;
    // The conflict has put 'Mudado' into the row as the value known to be stored. This post
    // therefore compares against that, finds it unchanged and writes.
    tickets->post([&](std::exception_ptr failure) { stored = !failure; });
    QVERIFY(settle(&data));
    QVERIFY(stored.value_or(false));
    QVERIFY(!tickets->isEditing());
    QCOMPARE(m_db->scalar(QStringLiteral("select problema from tickets where codigo = 1")).toString(),
             QStringLiteral("Meu texto"));
}

// Three rows with the keys 1 to 3. The third has NULL for both data and status, which the tests
// use to see how a NULL is shown.
void TestDataset::addTickets()
{
    m_db->exec(QStringLiteral("insert into tickets (codigo, cnpj, data, problema, status) values "
                              "(1, '10', '2020-02-06', 'Sem rede', 0), "
                              "(2, '20', '2021-12-31', 'Impressora', 3), "
                              "(3, '30', null, 'Backup', null)"));
}

// The server's number for the session of m_connection, by which the statement log is filtered; -1
// if the query gives no row.
qint64 TestDataset::sessionId()
{
    QSqlQuery query = m_connection->exec(QStringLiteral("select connection_id()"));
    return query.next() ? query.value(0).toLongLong() : -1;
}

void TestDataset::fieldTexts_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("isNull");
    QTest::newRow("text with accents") << "nomefantasia" << QStringLiteral("Loja São João") << false;
    // Column names are looked up without regard to case, so this must find the same column as the
    // row above.
    QTest::newRow("column name in other case") << "NomeFantasia" << QStringLiteral("Loja São João") << false;
    QTest::newRow("date") << "ult_sped"
                          << "06/02/2020" << false;
    // A day of 31 cannot be a month, so this row settles that the day comes first; 06/02 alone
    // would also pass as a valid date if the two were swapped.
    QTest::newRow("date, day above 12") << "vencto_contrato"
                                        << "31/12/2021" << false;
    // A NULL and an empty text look the same on screen, so the isNull column is what tells them
    // apart.
    QTest::newRow("NULL date") << "ultimo_balanco"
                               << "" << true;
    QTest::newRow("NULL text") << "ag_atend_texto"
                               << "" << true;
    QTest::newRow("whole number") << "top"
                                  << "42" << false;
    QTest::newRow("date and time") << "momento"
                                   << "01/03/2021 23:59:58" << false;
    QTest::newRow("time") << "hora"
                          << "07:08:09" << false;
}

void TestDataset::fieldTexts()
{
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QFETCH(bool, isNull);

    // Leaves out ultimo_balanco and ag_atend_texto on purpose: the NULL rows need them to stay
    // unset.
    m_db->exec(QStringLiteral("insert into clientes (cnpj, nomefantasia, ult_sped, vencto_contrato, `top`) "
                              "values ('111', 'Loja São João', '2020-02-06', '2021-12-31', 42)"));
    Dataset dataset(m_connection.get(), QStringLiteral("ZQuery1"));
    // The casts supply a datetime and a time column under the names momento and hora, so that
    // these types are covered without depending on a column of the table.
    dataset.setSql(QStringLiteral("select cnpj, nomefantasia, ult_sped, vencto_contrato, ultimo_balanco, `top`, "
                                  "ag_atend_texto, cast('2021-03-01 23:59:58' as datetime) as momento, "
                                  "cast('07:08:09' as time) as hora from clientes"));
    dataset.open();
    QVERIFY(dataset.isOpen());
    QCOMPARE(dataset.recordCount(), 1);
    QCOMPARE(dataset.text(column), expected);
    QCOMPARE(dataset.value(column).isNull(), isNull);
}

void TestDataset::unknownColumnIsAnError()
{
    addTickets();
    auto dataset = ticketsDataset(m_connection.get());
    dataset->open();
    // Asking for the index of an unknown column is allowed and gives -1. Reading, searching or
    // setting by such a name throws instead.
    QCOMPARE(dataset->fieldIndex(QStringLiteral("no_such_column")), -1);
    QVERIFY_THROWS_EXCEPTION(DbError, dataset->value(QStringLiteral("no_such_column")));
    QVERIFY_THROWS_EXCEPTION(DbError, dataset->locate(QStringLiteral("no_such_column"), 1));
    QVERIFY_THROWS_EXCEPTION(DbError, dataset->setValue(QStringLiteral("no_such_column"), 1));
    // The failed search and the failed edit must leave the current row where it was.
    QCOMPARE(dataset->recNo(), 0);
}

void TestDataset::locateIsExact_data()
{
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("expectedKey"); // empty: not found
    QTest::newRow("accented") << QStringLiteral("São Paulo") << "03";
    QTest::newRow("upper case") << QStringLiteral("SÃO PAULO") << "02";
    QTest::newRow("lower case, no accent") << QStringLiteral("sao paulo") << "01";
    // Matches no stored row exactly, although a comparison that ignores case and accents would
    // accept the first one.
    QTest::newRow("other case and accent") << QStringLiteral("Sao Paulo") << "";
    QTest::newRow("lower case with accent") << QStringLiteral("são paulo") << "";
    // Many MySQL collations ignore trailing spaces when comparing; the search must not.
    QTest::newRow("trailing space") << QStringLiteral("São Paulo ") << "";
    QTest::newRow("quote") << QStringLiteral("O'Brien") << "05";
    // The C++ literal stands for O\'Brien with a real backslash, which is the row 04; the name
    // without it is 05.
    QTest::newRow("backslash before quote") << QStringLiteral("O\\'Brien") << "04";
    QTest::newRow("no trailing backslash") << QStringLiteral("C:\\loja") << "07";
    QTest::newRow("trailing backslash") << QStringLiteral("C:\\loja\\") << "06";
    // Row 08 holds NULL, and a search for an empty text must not stop there.
    QTest::newRow("empty text is not NULL") << QString() << "";
}

void TestDataset::locateIsExact()
{
    QFETCH(QString, searched);
    QFETCH(QString, expectedKey);

    // Look-alikes come first, so a loose comparison would stop on the wrong row.
    const QList<std::pair<QString, QVariant>> rows = {
        {QStringLiteral("01"), QStringLiteral("sao paulo")}, {QStringLiteral("02"), QStringLiteral("SÃO PAULO")},
        {QStringLiteral("03"), QStringLiteral("São Paulo")}, {QStringLiteral("04"), QStringLiteral("O\\'Brien")},
        {QStringLiteral("05"), QStringLiteral("O'Brien")},   {QStringLiteral("06"), QStringLiteral("C:\\loja\\")},
        {QStringLiteral("07"), QStringLiteral("C:\\loja")},  {QStringLiteral("08"), QVariant()},
    };
    // The values are bound rather than pasted in, so quotes and backslashes reach the table
    // exactly as written.
    for (const auto& [key, name] : rows)
        m_db->execBound(QStringLiteral("insert into clientes (cnpj, nomefantasia) values (?, ?)"), {key, name});

    Dataset dataset(m_connection.get(), QStringLiteral("zqueryclientes"));
    dataset.setSql(QStringLiteral("select cnpj, nomefantasia from clientes order by cnpj"));
    dataset.open();
    // Starts on the last row. The rows to be found all lie before it, so the search has to cover
    // the whole result and not just what follows the current row.
    dataset.moveTo(7);
    QCOMPARE(dataset.value(QStringLiteral("cnpj")).toString(), QStringLiteral("08"));

    const bool found = dataset.locate(QStringLiteral("nomefantasia"), searched);
    QCOMPARE(found, !expectedKey.isEmpty());
    // A search that fails must not move: for "Sao Paulo" the current row is still 08, while for
    // "São Paulo" it is 03.
    QCOMPARE(dataset.value(QStringLiteral("cnpj")).toString(), found ? expectedKey : QStringLiteral("08"));
}

void TestDataset::editStoresOnlyChangedColumns()
{
    m_db->exec(QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia, cidade) "
                              "values ('100', 'Razão 0', 'Fantasia 0', 'Cidade 0'), ('101', 'R', 'F', 'C')"));
    Dataset dataset(m_connection.get(), QStringLiteral("clientes"));
    dataset.setSql(QStringLiteral("select * from clientes order by cnpj"));
    dataset.setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"));
    dataset.open();

    // Someone else changes the row after it was read.
    m_db->exec(QStringLiteral("update clientes set cidade = 'Cidade admin', razaosocial = 'Razão admin' "
                              "where cnpj = '100'"));
    // Started after the other user's update, so that the log covers what the dataset sends.
    m_db->startStatementLog();

    dataset.edit();
    dataset.setValue(QStringLiteral("nomefantasia"), QStringLiteral("Fantasia 1"));
    QCOMPARE(dataset.text(QStringLiteral("nomefantasia")), QStringLiteral("Fantasia 1"));
    dataset.post();

    QVERIFY(!dataset.isEditing());
    QCOMPARE(dataset.text(QStringLiteral("nomefantasia")), QStringLiteral("Fantasia 1"));
    QSqlQuery row = m_db->exec(QStringLiteral("select razaosocial, nomefantasia, cidade from clientes "
                                              "where cnpj = '100'"));
    QVERIFY(row.next());
    // The dataset still held 'Razão 0' and 'Cidade 0' as read. Had it written the whole row, these
    // two checks would find the old values back in place.
    QCOMPARE(row.value(0).toString(), QStringLiteral("Razão admin"));
    QCOMPARE(row.value(1).toString(), QStringLiteral("Fantasia 1"));
    QCOMPARE(row.value(2).toString(), QStringLiteral("Cidade admin"));
    QCOMPARE(m_db->scalar(QStringLiteral("select nomefantasia from clientes where cnpj = '101'")).toString(),
             QStringLiteral("F"));

    // Filtering by session leaves out statements sent by m_db. The text filter is case-sensitive
    // and so counts on the dataset writing its update in lower case.
    const QStringList updates = m_db->loggedStatements(sessionId()).filter(QStringLiteral("update"));
    QCOMPARE(updates.size(), 1);
    QVERIFY2(updates.first().contains(QLatin1String("`nomefantasia`")), qPrintable(updates.first()));
    QVERIFY2(!updates.first().contains(QLatin1String("razaosocial")), qPrintable(updates.first()));
    QVERIFY2(!updates.first().contains(QLatin1String("cidade")), qPrintable(updates.first()));

    // Nothing set at all: nothing is sent.
    dataset.edit();
    dataset.post();
    QCOMPARE(m_db->loggedStatements(sessionId()).filter(QStringLiteral("update")).size(), 1);
}

// Builds 24 rows: eight situations for each of post with a key, grid with a key, and grid without
// one. In the column other, %1 stands for the table name, which the test fills in.
void TestDataset::storedOnlyWhereStillAsRead_data()
{
    QTest::addColumn<QString>("path");   // "post": an edited current row; "grid": an in-place edit of a cell
    QTest::addColumn<QString>("table");  // "key": `clientes` by its key; "no key": a table without one
    QTest::addColumn<QString>("other");  // what another station runs after the row was read
    QTest::addColumn<QString>("column"); // what this desk sets
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("outcome"); // "stored", "changed" or "removed"
    for (const char* path : {"post", "grid"}) {
        for (const char* table : {"key", "no key"}) {
            const bool keyed = QLatin1String(table) == QLatin1String("key");
            // An edited row is stored by its key; without one only the grid edits in place.
            if (!keyed && QLatin1String(path) == QLatin1String("post"))
                continue;
            const QString prefix = QStringLiteral("%1, %2: ").arg(QLatin1String(path), QLatin1String(table));
            // Returns the row with its first two columns already streamed in, so each use below
            // adds the remaining four: other, column, value and outcome.
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(prefix + QLatin1String(name)))
                       << QString::fromLatin1(path) << QString::fromLatin1(table);
            };
            row("nobody else, same value") << ""
                                           << "cidade"
                                           << "Cidade 0"
                                           << "stored";
            row("same column") << "update %1 set cidade = 'Outra' where cnpj = '100'"
                               << "cidade"
                               << "Minha"
                               << "changed";
            // Only with a key can another column's change be told from this one's.
            row("different columns") << "update %1 set razaosocial = 'Outra' where cnpj = '100'"
                                     << "cidade"
                                     << "Minha" << (keyed ? "stored" : "changed");
            // The value set equals the one read, so looking only at this desk's data there is
            // nothing to store. The other station's 'Outra' must still be reported.
            row("set back to the stale value") << "update %1 set cidade = 'Outra' where cnpj = '100'"
                                               << "cidade"
                                               << "Cidade 0"
                                               << "changed";
            // A collation that ignores case would call the two texts equal, so the check against
            // the value as read has to be exact.
            row("case changed by the other") << "update %1 set cidade = 'CIDADE 0' where cnpj = '100'"
                                             << "cidade"
                                             << "Minha"
                                             << "changed";
            // The same for a trailing blank, which many collations ignore.
            row("blank added by the other") << "update %1 set cidade = 'Cidade 0 ' where cnpj = '100'"
                                            << "cidade"
                                            << "Minha"
                                            << "changed";
            // The column was read as NULL. In SQL an ordinary comparison with NULL is never true,
            // so the check needs one that treats NULL as a value.
            row("NULL filled in by the other") << "update %1 set estado = 'PR' where cnpj = '100'"
                                               << "estado"
                                               << "SC"
                                               << "changed";
            // With a key the row can be looked up again and found gone. Without one, a removed row
            // cannot be told from a changed one, so it is reported as changed.
            row("removed") << "delete from %1 where cnpj = '100'"
                           << "cidade"
                           << "Minha" << (keyed ? "removed" : "changed");
        }
    }
}

void TestDataset::storedOnlyWhereStillAsRead()
{
    QFETCH(QString, path);
    QFETCH(QString, table);
    QFETCH(QString, other);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, outcome);
    const bool keyed = table == QLatin1String("key");
    const QString name = keyed ? QStringLiteral("clientes") : QStringLiteral("clientes_sem_chave");
    // init() does not empty this table, so it is dropped and created again for each data row that
    // uses it.
    if (!keyed) {
        m_db->exec(QStringLiteral("drop table if exists clientes_sem_chave"));
        m_db->exec(QStringLiteral("create table clientes_sem_chave (cnpj varchar(60), razaosocial varchar(180), "
                                  "cidade varchar(150), estado varchar(6)) default charset=utf8mb4"));
    }
    m_db->exec(QStringLiteral("insert into %1 (cnpj, razaosocial, cidade, estado) values "
                              "('100', 'Razão 0', 'Cidade 0', null), ('101', 'R', 'C', null)")
                   .arg(name));
    Dataset dataset(m_connection.get(), name);
    dataset.setSql(QStringLiteral("select cnpj, razaosocial, cidade, estado from %1 order by cnpj").arg(name));
    // The grid rows set no update target, so storeEdit() has to work without one.
    if (path == QLatin1String("post"))
        dataset.setUpdateTarget(name, keyed ? QStringLiteral("cnpj") : QString());
    dataset.open();
    QCOMPARE(dataset.recNo(), 0);

    // Another station, on a connection of its own.
    if (!other.isEmpty())
        m_db->exec(other.arg(name));
    // Taken after the other station's change and before this desk stores. An equal text afterwards
    // shows that this desk wrote nothing. For the same-column case it is "100|Razão
    // 0|Outra,101|R|C"; concat_ws leaves out the NULL estado.
    QSqlQuery before = m_db->exec(QStringLiteral("select count(*), group_concat(concat_ws('|', cnpj, razaosocial, "
                                                 "cidade, estado) order by cnpj) from %1")
                                      .arg(name));
    QVERIFY(before.next());
    const QString tableBefore = before.value(1).toString();

    const int c = dataset.fieldIndex(column);
    QString raised;
    try {
        if (path == QLatin1String("post")) {
            dataset.edit();
            dataset.setValue(column, value);
            dataset.post();
        } else {
            dataset.storeEdit(0, {{c, value}});
        }
    } catch (const RowConflict& conflict) {
        raised = conflict.message();
        QCOMPARE(conflict.removed(), outcome == QLatin1String("removed"));
    }

    QSqlQuery after = m_db->exec(QStringLiteral("select group_concat(concat_ws('|', cnpj, razaosocial, cidade, "
                                                "estado) order by cnpj) from %1")
                                     .arg(name));
    QVERIFY(after.next());
    if (outcome == QLatin1String("stored")) {
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QSqlQuery row = m_db->execBound(QStringLiteral("select %1 from %2 where cnpj = '100'").arg(column, name), {});
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), value);
        // Where the other station changed a different column, both changes must survive, which
        // they would not if the whole row were written back.
        if (other.contains(QLatin1String("razaosocial")))
            QCOMPARE(m_db->scalar(QStringLiteral("select razaosocial from %1 where cnpj = '100'").arg(name)).toString(),
                     QStringLiteral("Outra"));
        QVERIFY(!dataset.isEditing());
        return;
    }
    // Nothing written; the message names the row and the other station.
    QVERIFY2(!raised.isEmpty(), "another station's change must be reported");
    QCOMPARE(after.value(0).toString(), tableBefore);
    QVERIFY2(raised.contains(QStringLiteral("outra estação")) && raised.contains(QLatin1String("nada foi gravado")),
             qPrintable(raised));
    // Without a key there is no value by which the message could name the row, so the checks below
    // apply to the keyed table.
    if (keyed) {
        QVERIFY2(raised.contains(QLatin1String("cnpj = 100")), qPrintable(raised));
        if (outcome == QLatin1String("changed")) {
            // The row shows the other station's values now, and the edit is still there.
            QSqlQuery now = m_db->exec(QStringLiteral("select cidade, estado from clientes where cnpj = '100'"));
            QVERIFY(now.next());
            // text() with a row number gives the row as refreshed from the server; text() with
            // just the column name, below, gives the edit still pending.
            QCOMPARE(dataset.text(0, dataset.fieldIndex(QStringLiteral("cidade"))), now.value(0).toString());
            QCOMPARE(dataset.text(0, dataset.fieldIndex(QStringLiteral("estado"))), now.value(1).toString());
            if (path == QLatin1String("post")) {
                // The conflict must not throw away what was typed. After a grid edit there is no
                // pending row to check, hence the test on the path.
                QVERIFY(dataset.isEditing());
                QCOMPARE(dataset.text(column), value);
                // Stored again, now over what this desk has been shown.
                dataset.post();
                QCOMPARE(
                    m_db->scalar(QStringLiteral("select %1 from clientes where cnpj = '100'").arg(column)).toString(),
                    value);
            }
        }
    }
}

// Covers an edit that changes the key itself: the update has to find the row by the key as read
// and then remember the new one.
void TestDataset::changedKeyIsStoredByOldKey()
{
    m_db->exec(QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia) "
                              "values ('200', 'Razão 200', 'Fantasia 200'), ('201', 'Razão 201', 'Fantasia 201')"));
    Dataset dataset(m_connection.get(), QStringLiteral("clientes"));
    dataset.setSql(QStringLiteral("select * from clientes order by cnpj"));
    dataset.setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"));
    dataset.open();
    QVERIFY(dataset.locate(QStringLiteral("cnpj"), QStringLiteral("200")));

    // In memory the key is now 200.0001, but the server still has the row under 200. Searching by
    // the new value would match nothing.
    dataset.setValue(QStringLiteral("cnpj"), QStringLiteral("200.0001"));
    dataset.setValue(QStringLiteral("nomefantasia"), QStringLiteral("Movida"));
    dataset.post();
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from clientes where cnpj = '200'")).toInt(), 0);
    QSqlQuery moved = m_db->exec(QStringLiteral("select razaosocial, nomefantasia from clientes "
                                                "where cnpj = '200.0001'"));
    QVERIFY(moved.next());
    QCOMPARE(moved.value(0).toString(), QStringLiteral("Razão 200"));
    QCOMPARE(moved.value(1).toString(), QStringLiteral("Movida"));

    // The next edit of the same row finds it by its new key.
    dataset.setValue(QStringLiteral("nomefantasia"), QStringLiteral("Outra vez"));
    dataset.post();
    QCOMPARE(m_db->scalar(QStringLiteral("select nomefantasia from clientes where cnpj = '200.0001'")).toString(),
             QStringLiteral("Outra vez"));
    QCOMPARE(m_db->scalar(QStringLiteral("select nomefantasia from clientes where cnpj = '201'")).toString(),
             QStringLiteral("Fantasia 201"));
    // Still two rows, so the row was moved and not inserted a second time under its new key.
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from clientes")).toInt(), 2);
}

// The rows with written set to false name columns that the dataset accepts in memory but must
// leave out of its update. The last two are the counterpart, so that a dataset writing nothing at
// all cannot pass.
void TestDataset::writeBackColumnsOnly_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("written");
    const QString clientes = QStringLiteral("zqueryclientes");
    QTest::newRow("sel_msg") << clientes << "sel_msg" << QVariant(7) << false;
    QTest::newRow("versao") << clientes << "versao" << QVariant(QStringLiteral("9.9.9.9")) << false;
    QTest::newRow("data_ult_backup") << clientes << "data_ult_backup" << QVariant(QDate(2024, 5, 6)) << false;
    QTest::newRow("hora_ult_backup") << clientes << "hora_ult_backup" << QVariant(QStringLiteral("23:59")) << false;
    QTest::newRow("versao, recipients' query") << "zqueryclientes1"
                                               << "versao" << QVariant(QStringLiteral("9.9.9.9")) << false;
    QTest::newRow("ag_atend_texto is written back")
        << clientes << "ag_atend_texto" << QVariant(QStringLiteral("Ligar de volta")) << true;
    QTest::newRow("data_ult_acesso is written back")
        << clientes << "data_ult_acesso" << QVariant(QDate(2024, 5, 6)) << true;
}

void TestDataset::writeBackColumnsOnly()
{
    QFETCH(QString, dataset);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(bool, written);

    m_db->exec(QStringLiteral("insert into clientes (cnpj, nomefantasia, sel_msg, versao, data_ult_backup, "
                              "hora_ult_backup, ag_atend_texto, data_ult_acesso) values "
                              "('300', 'Antes', 1, '2020.01.01.1', '2020-01-01', '10:00', 'antes', '2020-01-01')"));
    // A column name cannot be a bound parameter, so it is put into the text between backticks.
    const QString selectColumn = QStringLiteral("select `%1` from clientes where cnpj = '300'").arg(column);
    const QString before = m_db->scalar(selectColumn).toString();

    CentralData data;
    data.setSettings(m_db->settings());
    // The datasets are looked up by object name among the children of CentralData. An unknown name
    // gives null, and the check below ends the test before it is used.
    Dataset* clientes = data.findChild<Dataset*>(dataset);
    QVERIFY(clientes);
    readInto(clientes, QStringLiteral("select * from clientes where cnpj = '300'"));
    clientes->setValue(column, value);
    // Changed along with the tested column in every row, so there is always something to store.
    // Seeing 'Depois' in the table proves that the update was sent and the tested column was left
    // out of it.
    clientes->setValue(QStringLiteral("nomefantasia"), QStringLiteral("Depois"));
    clientes->post();
    QVERIFY(settle(&data));
    QVERIFY(!clientes->isEditing());

    // Both sides are turned into text by QVariant, so a date has the same form on each, here
    // 2024-05-06.
    QCOMPARE(m_db->scalar(selectColumn).toString(), written ? value.toString() : before);
    QCOMPARE(m_db->scalar(QStringLiteral("select nomefantasia from clientes where cnpj = '300'")).toString(),
             QStringLiteral("Depois"));
}

void TestDataset::appendInserts()
{
    addTickets();
    CentralData data;
    data.setSettings(m_db->settings());
    Dataset* tickets = data.ticketsQuery;
    readInto(tickets, kTicketsSql);
    QCOMPARE(tickets->recordCount(), 3);

    // Starts a new row whose fields are all unset. It is not counted among the records until its
    // insert has come back.
    tickets->append();
    QVERIFY(tickets->value(QStringLiteral("problema")).isNull());
    tickets->setValue(QStringLiteral("codigo"), 4);
    // The quote and the backslash would break or alter a statement they were pasted into
    // unescaped.
    tickets->setValue(QStringLiteral("cnpj"), QStringLiteral("a'b\\c"));
    tickets->setValue(QStringLiteral("problema"), QStringLiteral("Impressora não liga"));
    tickets->setValue(QStringLiteral("data"), QDate(2024, 1, 31));
    tickets->post();
    // Stored on the program's session: the row joins once the insert is in.
    QVERIFY(tickets->isEditing());
    QVERIFY(settle(&data));

    QCOMPARE(tickets->recordCount(), 4);
    // The rows 0 to 2 were there before, so the new one is row 3, and it has become the current
    // row.
    QCOMPARE(tickets->recNo(), 3);
    QCOMPARE(tickets->text(QStringLiteral("data")), QStringLiteral("31/01/2024"));
    QSqlQuery row = m_db->exec(QStringLiteral("select cnpj, problema, data, status from tickets where codigo = 4"));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("a'b\\c"));
    QCOMPARE(row.value(1).toString(), QStringLiteral("Impressora não liga"));
    QCOMPARE(row.value(2).toDate(), QDate(2024, 1, 31));
    // status was never set on the new row, so it must be stored as NULL and not as 0 or an empty
    // text.
    QVERIFY(row.value(3).isNull());
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets")).toInt(), 4);
}

void TestDataset::blobFromFileIsStoredExactly()
{
    m_db->exec(QStringLiteral("insert into mensagem (id_msg, cnpj, nomeanexo) values (1, '10', 'antes.txt')"));
    // Holds every byte value from 0 to 255, followed by characters that have a meaning in SQL
    // text.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    // sizeof counts the embedded zero byte, where strlen() would stop; 1 is taken off for the
    // terminator. That makes 14 bytes, and the doubling below gives (256 + 14) * 2 = 540.
    const char awkward[] = "'\\\"\0\x1a\r\n'';--\\'";
    bytes.append(awkward, sizeof(awkward) - 1);
    bytes += bytes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anexo.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closing writes out what is still buffered, so that the dataset reads the file complete.
    file.close();

    Dataset dataset(m_connection.get(), QStringLiteral("mensagens"));
    dataset.setSql(QStringLiteral("select id_msg, nomeanexo, anexo from mensagem where id_msg = 1"));
    dataset.setUpdateTarget(QStringLiteral("mensagem"), QStringLiteral("id_msg"));
    dataset.open();
    m_db->startStatementLog();

    dataset.edit();
    dataset.loadBlobFromFile(QStringLiteral("anexo"), path);
    dataset.setValue(QStringLiteral("nomeanexo"), QStringLiteral("anexo.bin"));
    dataset.post();

    QCOMPARE(m_db->scalar(QStringLiteral("select anexo from mensagem where id_msg = 1")).toByteArray(), bytes);
    QCOMPARE(dataset.value(QStringLiteral("anexo")).toByteArray(), bytes);
    // The general log records a prepared statement as Execute and a plain text statement as Query.
    // One of the first and none of the second shows that the blob was sent as a parameter.
    const QString sentAs = QStringLiteral("select count(*) from mysql.general_log where command_type = '%1' "
                                          "and argument like 'update%mensagem%'");
    QCOMPARE(m_db->scalar(sentAs.arg(QStringLiteral("Execute"))).toInt(), 1);
    QCOMPARE(m_db->scalar(sentAs.arg(QStringLiteral("Query"))).toInt(), 0);

    // A file that cannot be read changes nothing.
    const QString missing = dir.filePath(QStringLiteral("nao-existe.bin"));
    dataset.edit();
    // Without the flag the test would pass silently if no exception came, since the check inside
    // the handler would never run.
    bool raised = false;
    try {
        dataset.loadBlobFromFile(QStringLiteral("anexo"), missing);
    } catch (const DbError& error) {
        raised = true;
        QVERIFY2(error.message().contains(missing), qPrintable(error.message()));
    }
    QVERIFY(raised);
    // The edit is still open after the failed load. Posting it must leave the earlier blob as it
    // was, not empty it.
    dataset.post();
    QCOMPARE(m_db->scalar(QStringLiteral("select anexo from mensagem where id_msg = 1")).toByteArray(), bytes);
}

void TestDataset::editErrorHandlerThenRaised_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("serverSays");
    QTest::newRow("changed key collides") << "change key"
                                          << "Duplicate entry '1' for key 'PRIMARY'";
    QTest::newRow("appended key exists") << "append"
                                         << "Duplicate entry '2' for key 'PRIMARY'";
    // The expected text is empty, and every text starts with an empty one. This row therefore asks
    // just that some error is raised and handled.
    QTest::newRow("edit of a read-only dataset") << "read-only"
                                                 << "";
}

void TestDataset::editErrorHandlerThenRaised()
{
    QFETCH(QString, action);
    QFETCH(QString, serverSays);

    addTickets();
    auto dataset = ticketsDataset(m_connection.get());
    // Takes away the table and key that ticketsDataset() set, which makes the dataset read-only.
    if (action == QLatin1String("read-only"))
        dataset->setUpdateTarget(QString(), QString());
    QStringList handled;
    // Collects each message, so the comparison below can show that the handler ran exactly once,
    // with the same error that then reached the caller.
    dataset->setEditErrorHandler([&](const DbError& error) { handled << error.message(); });
    dataset->open();

    QString raised;
    try {
        if (action == QLatin1String("change key")) {
            dataset->moveTo(1);
            // Row 1 is the ticket with codigo 2; giving it the key 1 collides with the first
            // ticket.
            dataset->setValue(QStringLiteral("codigo"), 1);
            dataset->post();
        } else if (action == QLatin1String("append")) {
            dataset->append();
            dataset->setValue(QStringLiteral("codigo"), 2);
            dataset->setValue(QStringLiteral("problema"), QStringLiteral("Repetido"));
            dataset->post();
        } else {
            dataset->edit();
        }
    } catch (const DbError& error) {
        raised = error.message();
    }

    QVERIFY2(!raised.isEmpty(), "the error must be raised again after the handler");
    QCOMPARE(handled, QStringList{raised});
    QVERIFY2(raised.startsWith(serverSays), qPrintable(raised));
    // Neither the rejected update nor the rejected insert may leave a trace in the table.
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets")).toInt(), 3);
    QCOMPARE(m_db->scalar(QStringLiteral("select problema from tickets where codigo = 2")).toString(),
             QStringLiteral("Impressora"));
}

void TestDataset::beforeOpenOnOpenNotOnExecSql()
{
    addTickets();
    Dataset dataset(m_connection.get(), QStringLiteral("ZQueryEnviaComando"));
    QStringList echoed;
    // Starts as true, the value that fails the check, so a signal that never came would be
    // noticed.
    bool openAtSignal = true;
    connect(&dataset, &Dataset::beforeOpen, this, [&] {
        echoed << dataset.sql();
        openAtSignal = dataset.isOpen();
    });

    dataset.setSql(kTicketsSql);
    dataset.open();
    QCOMPARE(echoed, QStringList{kTicketsSql});
    QVERIFY(!openAtSignal);

    dataset.close();
    dataset.setSql(QStringLiteral("update tickets set status = 8 where codigo in (1, 2)"));
    // execSql() returns the number of rows affected. The two tickets had the status 0 and 3, so
    // both really change and count.
    QCOMPARE(dataset.execSql(), 2);
    // The list still has just the one entry from open(), so execSql() did not give the signal.
    QCOMPARE(echoed, QStringList{kTicketsSql});
    QVERIFY(!dataset.isOpen());
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets where status = 8")).toInt(), 2);
}

void TestDataset::afterScrollSeesNewRow()
{
    addTickets();
    auto dataset = ticketsDataset(m_connection.get());
    QStringList seen;
    // The handler reads the dataset from inside the signal, so the move must be complete by then.
    // Past the last row there is no text to read, hence the marker.
    connect(dataset.get(), &Dataset::afterScroll, this,
            [&] { seen << (dataset->eof() ? QStringLiteral("eof") : dataset->text(QStringLiteral("codigo"))); });

    dataset->open();
    QCOMPARE(seen, QStringList{QStringLiteral("1")});
    dataset->next();
    dataset->moveTo(2);
    QVERIFY(dataset->locate(QStringLiteral("problema"), QStringLiteral("Sem rede")));
    QVERIFY(!dataset->locate(QStringLiteral("problema"), QStringLiteral("sem rede")));
    dataset->moveTo(2);
    dataset->next();
    // In order: open, next, moveTo(2), the search that succeeds, moveTo(2) and next past the end.
    // The search for "sem rede" fails and adds nothing, as the row did not change.
    QCOMPARE(seen, QStringList({"1", "2", "3", "1", "3", "eof"}));
    QVERIFY(dataset->eof());
    dataset->first();
    QCOMPARE(seen.last(), QStringLiteral("1"));
}

void TestDataset::modelFollowsDataset()
{
    addTickets();
    auto dataset = ticketsDataset(m_connection.get());
    DatasetModel model(dataset.get());
    // Watches the model during the whole test and reports inconsistent signals, row counts or
    // indexes as test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);

    // Set up before open(), so that the reset made by opening is counted.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    dataset->open();
    QVERIFY(reset.count() >= 1);
    QCOMPARE(model.rowCount(), 3);
    // The query selects every column, so this number has to follow the definition of the tickets
    // table.
    QCOMPARE(model.columnCount(), 15);
    const int dataColumn = dataset->fieldIndex(QStringLiteral("data"));
    const int problemColumn = dataset->fieldIndex(QStringLiteral("problema"));
    const int statusColumn = dataset->fieldIndex(QStringLiteral("status"));
    QCOMPARE(model.headerData(dataColumn, Qt::Horizontal).toString(), QStringLiteral("data"));
    // Row headers count from 1, while the rows of the model count from 0.
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(model.index(0, dataColumn).data().toString(), QStringLiteral("06/02/2020"));
    QCOMPARE(model.index(1, problemColumn).data().toString(), QStringLiteral("Impressora"));
    // Both NULL cells of the third ticket appear as empty text, not as a zero or a default date.
    QCOMPARE(model.index(2, dataColumn).data().toString(), QString());
    QCOMPARE(model.index(2, statusColumn).data().toString(), QString());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    dataset->moveTo(1);
    dataset->setValue(QStringLiteral("problema"), QStringLiteral("Impressora sem papel"));
    dataset->post();
    // Moving, setting and posting together give a single change signal, and it names the edited
    // row.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(model.index(1, problemColumn).data().toString(), QStringLiteral("Impressora sem papel"));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    dataset->append();
    dataset->setValue(QStringLiteral("codigo"), 9);
    dataset->setValue(QStringLiteral("data"), QDate(2023, 7, 1));
    dataset->post();
    // From append() to post() the model reports one inserted row, so views do not get it twice.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(3, dataColumn).data().toString(), QStringLiteral("01/07/2023"));

    // Closing leaves a model with neither rows nor columns, as it was before open().
    dataset->close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
}

void TestDataset::fieldBindingFollowsCurrentRow()
{
    addTickets();
    auto dataset = ticketsDataset(m_connection.get());
    // Both widgets are declared after the dataset and so are destroyed before it, while the
    // bindings can still reach it.
    QLabel label;
    QLineEdit edit;
    new FieldBinding(&label, dataset.get(), QStringLiteral("problema"));
    new FieldBinding(&edit, dataset.get(), QStringLiteral("data"));
    // The binding is made while the dataset is closed, and the label simply stays empty.
    QCOMPARE(label.text(), QString());

    dataset->open();
    QCOMPARE(label.text(), QStringLiteral("Sem rede"));
    QCOMPARE(edit.text(), QStringLiteral("06/02/2020"));
    dataset->next();
    QCOMPARE(label.text(), QStringLiteral("Impressora"));
    QCOMPARE(edit.text(), QStringLiteral("31/12/2021"));
    QVERIFY(dataset->locate(QStringLiteral("codigo"), 3));
    QCOMPARE(label.text(), QStringLiteral("Backup"));
    // The third ticket has no date. The edit must be cleared, or it would go on showing the date
    // of the row before.
    QCOMPARE(edit.text(), QString());

    dataset->setValue(QStringLiteral("problema"), QStringLiteral("Backup atrasado"));
    dataset->post();
    QCOMPARE(label.text(), QStringLiteral("Backup atrasado"));

    // Closing has to empty both widgets, as there is no current row left to show.
    dataset->close();
    QCOMPARE(label.text(), QString());
    QCOMPARE(edit.text(), QString());
}

void TestDataset::gridAndDatasetShareCurrentRow()
{
    addTickets();
    auto dataset = ticketsDataset(m_connection.get());
    DbGrid grid;
    grid.setDataset(dataset.get());
    dataset->open();
    QCOMPARE(grid.model()->rowCount(), 3);
    QCOMPARE(grid.currentIndex().row(), 0);

    // First direction: moves of the dataset, by number or by search, must carry the grid along.
    // The ticket with codigo 2 is row 1.
    dataset->moveTo(2);
    QCOMPARE(grid.currentIndex().row(), 2);
    QVERIFY(dataset->locate(QStringLiteral("codigo"), 2));
    QCOMPARE(grid.currentIndex().row(), 1);

    // Other direction: a new current cell in the grid moves the dataset. The column does not
    // matter for this, only the row.
    grid.setCurrentIndex(grid.model()->index(2, 1));
    QCOMPARE(dataset->recNo(), 2);
    QCOMPARE(dataset->text(QStringLiteral("problema")), QStringLiteral("Backup"));
    grid.selectRow(0);
    QCOMPARE(dataset->recNo(), 0);
}

// Texts that a Qt widget could take for markup or entities. They have to appear on screen
// character by character, as they are in the table.
void TestDataset::storedTextShownAsIs_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("tags, ampersand and an image") << QStringLiteral("<b>Loja</b> & <img src=x>");
    QTest::newRow("heading") << QStringLiteral("<h1>Grande</h1>");
    // Already holds entities, so it tells plain display from display that decodes: shown as
    // markup, &lt; would turn into a < sign.
    QTest::newRow("escaped entities") << QStringLiteral("&lt;b&gt;Loja&lt;/b&gt; &amp; &copy;");
    // Rendering as markup would also fold the line breaks and the double spaces, which this text
    // makes visible.
    QTest::newRow("markup over lines, runs of spaces")
        << QStringLiteral("<i>Impressora</i>  não\n  imprime <br> nada\n");
}

void TestDataset::storedTextShownAsIs()
{
    QFETCH(QString, text);

    m_db->execBound(QStringLiteral("insert into tickets (codigo, cnpj, problema) values (1, '10', ?)"), {text});
    auto dataset = ticketsDataset(m_connection.get());
    DbGrid grid;
    grid.setDataset(dataset.get());
    QLabel label;
    new FieldBinding(&label, dataset.get(), QStringLiteral("problema"));
    dataset->open();
    // Compares what the label actually displays, and not just the string it was given.
    QCOMPARE(ShownText::of(&label), text);

    // A cell draws its text as it is; its tooltip is read as markup when it looks like markup.
    grid.resize(900, 200);
    grid.show();
    // The cell's position and the tooltip need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QModelIndex cell = grid.model()->index(0, dataset->fieldIndex(QStringLiteral("problema")));
    grid.scrollTo(cell);
    QCOMPARE(cell.data().toString(), text);
    // Removes a tooltip left over from an earlier data row, so that the visibility check below is
    // about this one.
    QToolTip::hideText();
    const QPoint spot = grid.visualRect(cell).center();
    // Stands in for the mouse resting on the cell. The event carries the spot twice, in viewport
    // and in screen coordinates, and goes to the viewport because that is where an item view
    // receives it.
    QHelpEvent event(QEvent::ToolTip, spot, grid.viewport()->mapToGlobal(spot));
    QApplication::sendEvent(grid.viewport(), &event);
    QVERIFY(QToolTip::isVisible());
    // The tooltip's string may be escaped to survive being read as markup, so the comparison is
    // with the text a reader would see.
    QCOMPARE(ShownText::ofToolTip(QToolTip::text()), text);
}

// Labels, grids and tooltips need a full application object, which this macro creates.
QTEST_MAIN(TestDataset)
#include "TestDataset.moc"
