// Taking the next ticket number inside the insert: the first number, gaps
// below the largest, the texts stored as given, and creations racing on two
// connections, over the real schema and over one whose number is not unique.
#include "Connection.h"
#include "DbError.h"
#include "TestDatabase.h"
#include "TicketCreator.h"

#include <QSqlRecord>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

// Checks the number, the stored values and the refusals of TicketCreator::create against a live
// database. One TestDatabase lasts for the whole run, and init empties tickets before each test
// row, so expected counts and numbers start from an empty table. m_db prepares and inspects the
// data, while the creations go through connections of their own. The racing test may swap the
// tickets table for one without a key, and it puts the key back at its end because later tests use
// the same schema.
class TestTicketCreation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void nextNumber_data();
    void nextNumber();
    void storesTheSevenValues();
    void racingCreations_data();
    void racingCreations();
    void numbersUsedUp_data();
    void numbersUsedUp();

private:
    // The caller owns the result. Only the settings are filled in and open() isn't called, so the
    // first statement or creation is also the connection's first use.
    std::unique_ptr<Connection> connect() const;
    std::unique_ptr<TestDatabase> m_db;
};

void TestTicketCreation::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("ticketcreation"));
}

void TestTicketCreation::cleanupTestCase()
{
    m_db.reset();
}

void TestTicketCreation::init()
{
    // A racing row that stopped before its rename can leave this table behind, and creating it
    // again would then fail.
    m_db->exec(QStringLiteral("drop table if exists tickets_sem_chave"));
    m_db->exec(QStringLiteral("delete from tickets"));
}

std::unique_ptr<Connection> TestTicketCreation::connect() const
{
    auto connection = std::make_unique<Connection>();
    connection->setSettings(m_db->settings());
    return connection;
}

void TestTicketCreation::nextNumber_data()
{
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty table") << QList<int>{} << 1;
    QTest::newRow("one ticket") << QList<int>{1} << 2;
    // The new number is one past the largest, 41 + 1 = 42; the free numbers between 3, 17 and 41
    // are not filled.
    QTest::newRow("gaps below the largest") << QList<int>{3, 17, 41} << 42;
    // The row inserted last holds 2, so a number derived from the latest insert would be 3 instead
    // of 42.
    QTest::newRow("largest inserted first") << QList<int>{41, 2} << 42;
}

void TestTicketCreation::nextNumber()
{
    QFETCH(QList<int>, existing);
    QFETCH(int, expected);
    // These rows get no cnpj, so a row found with cnpj 1 can only be the one created below.
    for (int codigo : existing)
        m_db->execBound(QStringLiteral("insert into tickets (codigo, status) values (?, 3)"), {codigo});
    auto connection = connect();
    TicketCreator::create(connection.get(), QStringLiteral("1"), QStringLiteral("Loja"), QStringLiteral("x"),
                          QDateTime::currentDateTime());
    QCOMPARE(m_db->scalar(QStringLiteral("select max(codigo) from tickets")).toInt(), expected);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets")).toInt(), existing.size() + 1);
    QCOMPARE(m_db->scalar(QStringLiteral("select cnpj from tickets where codigo = %1").arg(expected)).toString(),
             QStringLiteral("1"));
}

void TestTicketCreation::storesTheSevenValues()
{
    auto connection = connect();
    const QString text = QStringLiteral("Impressora fiscal não imprime.\nJá reiniciei.\n\nLigar à tarde 'urgente'");
    // A fixed moment makes the stored date and time predictable. The single-digit minute and
    // second show that the time is stored with leading zeros, as 14:05:09.
    const QDateTime now(QDate(2024, 3, 15), QTime(14, 5, 9));
    TicketCreator::create(connection.get(), QStringLiteral("12.345.678/0001-90"), QStringLiteral("Mercado São João"),
                          text, now);
    QSqlQuery row = m_db->exec(QStringLiteral("select * from tickets"));
    QVERIFY(row.next());
    QCOMPARE(row.value("codigo").toInt(), 1);
    QCOMPARE(row.value("cnpj").toString(), QStringLiteral("12.345.678/0001-90"));
    QCOMPARE(row.value("problema").toString(), text);
    QCOMPARE(row.value("data").toDate(), QDate(2024, 3, 15));
    QCOMPARE(row.value("hora").toString(), QStringLiteral("14:05:09"));
    QCOMPARE(row.value("status").toInt(), 0);
    // A null also converts to 0, so the comparison above can't tell a stored 0 from a missing
    // value.
    QVERIFY(!row.value("status").isNull());
    QCOMPARE(row.value("nome_empresa").toString(), QStringLiteral("Mercado São João"));
    // Columns that a creation has no value for must stay null, not become empty texts or zeros.
    for (const char* untouched : {"nome_solicitante", "tel_solicitante", "email_solicitante", "id_suporte",
                                  "hora_finalizacao", "data_finalizacao", "nota_atendimento", "obs_atendimento"})
        QVERIFY2(row.value(untouched).isNull(), untouched);
    QVERIFY(!row.next());
}

void TestTicketCreation::racingCreations_data()
{
    QTest::addColumn<bool>("uniqueNumber");
    QTest::newRow("number declared as the key") << true;
    QTest::newRow("number not declared unique") << false;
}

// Two workstations create tickets at the same moment, over and over; every
// creation is stored, and no two share a number.
void TestTicketCreation::racingCreations()
{
    QFETCH(bool, uniqueNumber);
    // "create table ... like" copies the indexes too, so the key has to be dropped from the copy.
    // The copy is made while tickets still exists, and the old table goes before the rename
    // because the name must be free. No rows are lost, as init has just emptied the table.
    if (!uniqueNumber) {
        // A central database whose tickets table has no key on the number.
        m_db->exec(QStringLiteral("create table tickets_sem_chave like tickets"));
        m_db->exec(QStringLiteral("alter table tickets_sem_chave drop primary key"));
        m_db->exec(QStringLiteral("drop table tickets"));
        m_db->exec(QStringLiteral("rename table tickets_sem_chave to tickets"));
    }
    constexpr int kPerWorkstation = 60;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    // The threads read this local copy by reference and never touch m_db. It outlives them because
    // both are joined before the function returns.
    const Connection::Settings settings = m_db->settings();
    auto workstation = [&](const QString& cnpj) {
        {
            // Each thread makes, uses and destroys its own connection, since a Qt SQL connection
            // may be used only in the thread that created it.
            Connection connection;
            connection.setSettings(settings);
            connection.open();
            // A thread counts itself ready only after its connection is open, and then waits for
            // the other. Otherwise the faster one could finish many creations before the slower
            // one had connected, and there would be little racing.
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            for (int i = 0; i < kPerWorkstation; ++i) {
                try {
                    TicketCreator::create(&connection, cnpj, cnpj, QStringLiteral("corrida %1").arg(i),
                                          QDateTime::currentDateTime());
                } catch (const DbError& error) {
                    // An exception leaving a thread's function would end the whole program, so
                    // failures are counted here and compared on the main thread after the joins.
                    qWarning("creation failed: %s", error.what());
                    ++failures;
                }
            }
        }
    };
    std::thread a(workstation, QStringLiteral("A"));
    std::thread b(workstation, QStringLiteral("B"));
    a.join();
    b.join();

    QCOMPARE(failures.load(), 0);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets")).toInt(), 2 * kPerWorkstation);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(distinct codigo) from tickets")).toInt(), 2 * kPerWorkstation);
    // With 60 creations on each side, 120 rows, 120 distinct numbers and a largest of 120 together
    // mean that the numbers run from 1 to 120 without a gap.
    QCOMPARE(m_db->scalar(QStringLiteral("select max(codigo) from tickets")).toInt(), 2 * kPerWorkstation);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets where cnpj = 'A'")).toInt(), kPerWorkstation);

    if (!uniqueNumber) // the numbers are distinct, so the key fits again
        m_db->exec(QStringLiteral("alter table tickets add primary key (codigo)"));
}

void TestTicketCreation::numbersUsedUp_data()
{
    QTest::addColumn<QString>("sqlMode"); // the session's, as a central server may have it
    // In strict mode MySQL rejects an integer that is out of range; otherwise it stores the
    // nearest limit with a warning, so 2147483648 would turn into 2147483647. The refusal must be
    // the same in both cases.
    QTest::newRow("strict") << "STRICT_TRANS_TABLES";
    QTest::newRow("not strict") << "";
}

// The largest number is the last an integer holds: nothing is stored, and the
// refusal says why.
void TestTicketCreation::numbersUsedUp()
{
    QFETCH(QString, sqlMode);
    // Numbers below the largest are free, but they don't help, because the next number is counted
    // from the largest.
    m_db->exec(QStringLiteral("insert into tickets (codigo, status) values (5, 3), (2147483647, 3)"));
    auto connection = connect();
    // The mode is set on the very connection that creates the ticket; a session setting doesn't
    // reach the one m_db uses.
    connection->execBound(QStringLiteral("set session sql_mode = ?"), {sqlMode});
    QString refused;
    try {
        TicketCreator::create(connection.get(), QStringLiteral("1"), QStringLiteral("Loja"), QStringLiteral("x"),
                              QDateTime::currentDateTime());
    } catch (const DbError& error) {
        refused = error.message();
    }
    // If create throws nothing, the text is still empty and this check fails as well.
    QVERIFY2(refused.contains(QLatin1String("2147483647")) && refused.contains(QStringLiteral("não foi criado")),
             qPrintable(refused));
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets")).toInt(), 2);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets where cnpj = '1'")).toInt(), 0);
    // One below the end still takes the last number.
    m_db->exec(QStringLiteral("delete from tickets where codigo = 2147483647"));
    // The same connection is used again after the refusal, and 2147483646 + 1 gives exactly the
    // last number that fits.
    m_db->exec(QStringLiteral("insert into tickets (codigo, status) values (2147483646, 3)"));
    TicketCreator::create(connection.get(), QStringLiteral("1"), QStringLiteral("Loja"), QStringLiteral("x"),
                          QDateTime::currentDateTime());
    // The refused attempt used the same cnpj but stored nothing, so this finds only the second
    // creation.
    QCOMPARE(m_db->scalar(QStringLiteral("select codigo from tickets where cnpj = '1'")).toLongLong(), 2147483647LL);
}

QTEST_GUILESS_MAIN(TestTicketCreation)
#include "TestTicketCreation.moc"
