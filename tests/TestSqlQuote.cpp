// Text literals built by SqlQuote and Connection::quote, checked against the
// real server in both of its escaping modes.
#include "Connection.h"
#include "SqlQuote.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

// Sends quoted texts and names to a live server and compares what comes back, with backslash
// escapes on and off. initTestCase opens one connection, notes its sql_mode and stores one row per
// look-alike key. The later tests share that connection, so each sets the session mode it needs
// before it runs its SQL. Qt Test calls a _data slot first and then runs the slot of the same name
// once for each row.
class TestSqlQuote : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void literalRoundTrip_data();
    void literalRoundTrip();
    void whereSelectsOwnRow_data();
    void whereSelectsOwnRow();
    void quoteFollowsModeChanges();
    void identifierNamesTheColumn_data();
    void identifierNamesTheColumn();

private:
    void setNoBackslashEscapes(bool on);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    // The session's sql_mode as found at opening. Each later mode is built from it, so its other
    // flags stay in force and repeated switches don't pile up.
    QString m_defaultMode;
};

namespace {
// Texts that differ from each other only by quotes, backslashes and what a
// backslash may turn into; each is the key of one row.
const QStringList kLookAlikeKeys = {
    QStringLiteral("a'b"),    QStringLiteral("a''b"),  QStringLiteral("a\\'b"), QStringLiteral("a\\b"),
    QStringLiteral("a\\\\b"), QStringLiteral("ab"),    QStringLiteral("a\"b"),  QStringLiteral("a\\\"b"),
    QStringLiteral("a\\0b"),  QStringLiteral("a\\nb"), QStringLiteral("a'b\\"), QStringLiteral("x' or '1'='1"),
    QStringLiteral("a%b"),    QStringLiteral("a\\%b"),
};

// Adds two rows for one text. The caller must already have declared a QString column and then a
// bool column, in that order.
void addModes(const char* name, const QString& text)
{
    QTest::addRow("%s, backslash escapes", name) << text << false;
    QTest::addRow("%s, NO_BACKSLASH_ESCAPES", name) << text << true;
}
} // namespace

void TestSqlQuote::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("sqlquote"));
    m_connection = std::make_unique<Connection>();
    m_connection->setSettings(m_db->settings());
    m_connection->open();
    QSqlQuery mode = m_connection->exec(QStringLiteral("select @@session.sql_mode"));
    QVERIFY(mode.next());
    m_defaultMode = mode.value(0).toString();
    // If the server already had the flag on, the rows marked false would run without backslash
    // escapes and prove nothing about them.
    QVERIFY2(!m_defaultMode.contains(QLatin1String("NO_BACKSLASH_ESCAPES")), qPrintable(m_defaultMode));

    for (int i = 0; i < kLookAlikeKeys.size(); ++i) {
        // The keys are passed as bound values, so the stored rows don't depend on the quoting that
        // the tests examine.
        m_db->execBound(QStringLiteral("insert into clientes (cnpj, nomefantasia) values (?, ?)"),
                        {kLookAlikeKeys.at(i), QStringLiteral("row %1").arg(i)});
    }
}

void TestSqlQuote::cleanupTestCase()
{
    m_connection.reset();
    m_db.reset();
}

void TestSqlQuote::setNoBackslashEscapes(bool on)
{
    QString mode = m_defaultMode;
    // The comma is added only after existing flags: "A,B" becomes "A,B,NO_BACKSLASH_ESCAPES",
    // while an empty mode becomes the flag alone.
    if (on)
        mode += mode.isEmpty() ? QStringLiteral("NO_BACKSLASH_ESCAPES") : QStringLiteral(",NO_BACKSLASH_ESCAPES");
    m_connection->exec(QStringLiteral("set session sql_mode = '%1'").arg(mode));
}

void TestSqlQuote::literalRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noBackslashEscapes");
    addModes("single quote", QStringLiteral("O'Brien"));
    addModes("two single quotes", QStringLiteral("''"));
    addModes("double quote", QStringLiteral("Loja \"A\""));
    addModes("backslash at end", QStringLiteral("C:\\dados\\"));
    addModes("backslash before quote", QStringLiteral("a\\'b"));
    addModes("backslash and n as typed", QStringLiteral("linha\\nova"));
    // Three characters with a NUL as the second; a text cut at the NUL would come back as "a" and
    // fail the comparison.
    addModes("NUL in the middle", QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    addModes("CR LF", QStringLiteral("linha 1\r\nlinha 2\n"));
    addModes("Ctrl-Z", QStringLiteral("a") + QChar(0x1a) + QStringLiteral("b"));
    addModes("tab and percent", QStringLiteral("50%\t_off"));
    addModes("accents", QStringLiteral("São Conceição"));
    addModes("emoji", QStringLiteral("ok 😀 fim"));
    addModes("injection-like", QStringLiteral("x' or '1'='1"));
    // A null QString compares equal to an empty one, so the round trip needs its separate check
    // that the server didn't return SQL null.
    addModes("empty", QString());
}

void TestSqlQuote::literalRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, noBackslashEscapes);
    setNoBackslashEscapes(noBackslashEscapes);

    // The mode is passed in by hand here, so it must match the one just set on the session.
    // Connection::quote, used in the next test, gets only the text.
    const QString literal = SqlQuote::literal(text, noBackslashEscapes);
    QSqlQuery query = m_connection->exec(QStringLiteral("select ") + literal + QStringLiteral(" as t"));
    QVERIFY(query.next());
    QVERIFY(!query.value(0).isNull());
    QCOMPARE(query.value(0).toString(), text);
    QVERIFY(!query.next());
}

void TestSqlQuote::whereSelectsOwnRow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noBackslashEscapes");
    for (const QString& key : kLookAlikeKeys)
        addModes(qPrintable(key), key);
}

void TestSqlQuote::whereSelectsOwnRow()
{
    QFETCH(QString, text);
    QFETCH(bool, noBackslashEscapes);
    setNoBackslashEscapes(noBackslashEscapes);

    // A wrongly escaped key can match a neighbour instead of nothing. With escapes on, a\\b sent
    // without doubling its backslashes is read as a\b, which is another row's key.
    QSqlQuery query = m_connection->exec(QStringLiteral("select cnpj, nomefantasia from clientes where cnpj = ") +
                                         m_connection->quote(text));
    QStringList found;
    while (query.next())
        found << query.value(0).toString();
    // Comparing the whole list catches a missing row, a wrong row and extra rows alike.
    QCOMPARE(found, QStringList{text});
}

void TestSqlQuote::quoteFollowsModeChanges()
{
    // The mode is read from the live session each time, not once at opening.
    const QString text = QStringLiteral("a\\'b\\");
    // Switching on, off and on again changes the mode in both directions, so a mode remembered
    // from an earlier pass would give a wrong text.
    for (bool on : {true, false, true}) {
        setNoBackslashEscapes(on);
        QSqlQuery query = m_connection->exec(QStringLiteral("select ") + m_connection->quote(text));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), text);
    }
    setNoBackslashEscapes(false);
}

void TestSqlQuote::identifierNamesTheColumn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("noBackslashEscapes");
    addModes("plain", QStringLiteral("anexo"));
    addModes("reserved word", QStringLiteral("select"));
    addModes("space and accent", QStringLiteral("data ação"));
    addModes("back quote", QStringLiteral("a`b"));
    addModes("quotes and backslash", QStringLiteral("a'b\\\"c"));
}

void TestSqlQuote::identifierNamesTheColumn()
{
    QFETCH(QString, name);
    QFETCH(bool, noBackslashEscapes);
    // SqlQuote::identifier takes no mode, so the same quoted name has to work in both.
    setNoBackslashEscapes(noBackslashEscapes);

    // The name comes back as the column's name, and a statement can refer to it again.
    const QString quoted = SqlQuote::identifier(name);
    // arg() fills both places: the inner one names the column, the outer one refers to it. Getting
    // 7 back shows that the outer name was read as a column and not as a string constant.
    QSqlQuery query = m_connection->exec(QStringLiteral("select %1 from (select 7 as %1) t").arg(quoted));
    QVERIFY(query.next());
    QCOMPARE(query.record().fieldName(0), name);
    QCOMPARE(query.value(0).toInt(), 7);
    setNoBackslashEscapes(false);
}

QTEST_MAIN(TestSqlQuote)
#include "TestSqlQuote.moc"
