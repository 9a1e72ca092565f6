// The board's computation on its own, without a window: client rows read from
// a real server and the look-up facts of the same database go in; the merged
// values, colours, counters, renewed releases and write-backs come out.
#include "BoardComputation.h"
#include "BoardFixture.h"
#include "BoardLookups.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "RawSession.h"

#include <QThread>
#include <QtTest>

namespace {
// A client stored with this date needs no renewal. The expected texts spell the date out as
// 2024-04-08, so they have to change along with it.
const QDate kRelease = QDate(2024, 4, 8); // the fiscal release set on BoardFixture::kToday

QString dateText(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("null") : value.toDate().toString(Qt::ISODate);
}

// Only columns whose flag is set are printed, which separates "not written" from "written as
// null". Clearing an access gives "c: text= -  date=null": the text is " - ", and the joining
// blank follows it, hence the two blanks before date.
QString describe(const BoardLookups::WriteBack& w)
{
    QStringList parts{w.cnpj + QLatin1Char(':')};
    if (w.setAccessText)
        parts << QStringLiteral("text=") + w.accessText;
    if (w.setAccessDate)
        parts << QStringLiteral("date=") + dateText(w.accessDate);
    if (w.setRelease)
        parts << QStringLiteral("release=") + dateText(w.release);
    return parts.join(QLatin1Char(' '));
}

// The column number is turned into a name through the field list of the same read; a list from
// another query would give wrong names. The date column goes through dateText() so that a null
// shows as "null" and not as nothing.
QString describe(const BoardComputation::LocalValue& v, const QStringList& fields)
{
    const QString name = fields.value(v.column);
    const QString value = name == QLatin1String("data_ult_acesso") ? dateText(v.value) : v.value.toString();
    return QStringLiteral("%1 %2=%3").arg(v.row).arg(name, value);
}

// The order ok, balance due, to unload, movement due, waiting is the one the counts texts in the
// tests rely on. previousWaiting is left out; oneClient() checks it separately.
QString describe(const BoardCounters& c)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(c.ok)
        .arg(c.balanceDue)
        .arg(c.toUnload)
        .arg(c.movementDue)
        .arg(c.waiting);
}

// Everything an output tells, one line each, for comparing two outputs whole.
QStringList describe(const BoardComputation::Output& out, const QStringList& fields)
{
    // The lines keep the order of the output's own lists, so two outputs that hold the same
    // entries in a different order compare as different.
    QStringList lines{QStringLiteral("counts ") + describe(out.counters)};
    for (const BoardComputation::LocalValue& v : out.merged)
        lines << QStringLiteral("merged ") + describe(v, fields);
    for (int r = 0; r < out.results.size(); ++r) {
        // The results and the waiting bits share the row number. An invalid background, meaning
        // none, is printed as "-", since name() would give it a real colour's text.
        const ClientEvaluator::Result& result = out.results.at(r);
        lines << QStringLiteral("row %1 %2 %3 waiting=%4")
                     .arg(r)
                     .arg(result.textColor.name(), result.background.isValid() ? result.background.name() : "-")
                     .arg(out.waiting.testBit(r));
    }
    for (const int r : out.releasedRows)
        lines << QStringLiteral("released %1 %2").arg(r).arg(dateText(out.release));
    for (const BoardLookups::WriteBack& w : out.writeBacks)
        lines << QStringLiteral("write ") + describe(w);
    return lines;
}

// What a refresh reads: the client rows in board order and the look-up facts.
struct Read {
    // The position of a name in this list is the column number in rows, so the two must come from
    // the same query.
    QStringList fields;
    PackedRows rows;
    QHash<QString, BoardLookups::Facts> facts;
};

// The values are returned in a struct of their own, so a test can compute from them after the
// connection made here has closed.
Read readBoard(TestDatabase& db, bool versionCheck)
{
    Connection connection;
    connection.setSettings(db.settings());
    Dataset clients(&connection, QStringLiteral("zqueryclientes"));
    // The sort order fixes the row numbers the tests expect: clients a, b, c and d become rows 0
    // to 3.
    clients.setSql(QStringLiteral("select * from clientes order by cnpj"));
    clients.open();
    BoardLookups lookups(RawSession::of(&connection));
    // The look-up takes the version check flag too. Callers have to pass the same flag to
    // inputOf(), or the facts and the computation would not match.
    return {clients.fieldNames(), clients.rows(), lookups.lookUp(versionCheck)};
}

// The reference dates and today's date come from BoardFixture, not from the clock, so the expected
// colours and releases stay the same on any day. Every call builds a new input from the same Read,
// which lets one read feed several runs.
BoardComputation::Input inputOf(const Read& read, bool versionCheck)
{
    BoardComputation::Input input;
    input.rows = read.rows;
    input.facts = read.facts;
    input.inputs.movementReference = BoardFixture::kMovementReference;
    input.inputs.balanceReference = BoardFixture::kBalanceReference;
    input.inputs.versionCheck = versionCheck;
    input.today = BoardFixture::kToday;
    return input;
}

// Status 0 is what makes the client count as waiting. The caller chooses the code and gives each
// ticket in a database a different one.
void insertTicket(TestDatabase& db, const QString& cnpj, int code)
{
    db.execBound(QStringLiteral("insert into tickets (codigo, cnpj, status) values (?, ?, 0)"), {code, cnpj});
}

void insertAccess(TestDatabase& db, const QString& cnpj, const QDate& data, const QString& hora, const QString& versao)
{
    db.execBound(QStringLiteral("insert into acessos (cnpj, data, hora, versao) values (?, ?, ?, ?)"),
                 {cnpj, data, hora, versao});
}
} // namespace

// The tests follow one path: fill a database, read it with readBoard(), wrap the result with
// inputOf(), call run(), and compare the output as text through describe(). run() only returns the
// write-backs, so the tests look at what would be written without writing it.
class TestBoardComputation : public QObject {
    Q_OBJECT
private slots:
    void oneClient_data();
    void oneClient();
    void oneEntryPerClientInOrder();
    void sameOnAnotherThread();
    void missingColumn_data();
    void missingColumn();
};

// A row lists only the columns in which its client differs from the one
// BoardFixture::insertClient() makes by default. That default client is in order but has an
// outdated release, so rows about something else often store kRelease to keep the release out of
// the expected write-back.
void TestBoardComputation::oneClient_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QStringList>("access"); // data, hora, versao of the latest access; empty: none
    QTest::addColumn<bool>("ticket");
    QTest::addColumn<bool>("versionCheck");
    QTest::addColumn<QString>("counts"); // ok, balance due, to unload, movement due, waiting
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QString>("writeBack"); // empty: no entry at all

    const QColor none;
    const QStringList noAccess;
    const QStringList latest{"2024-03-14", "08:15:02", "2024.02.01.3"};
    // The text joins date and time of the access as day/month/year, " - " and the time: 2024-03-14
    // and 08:15:02 give this value.
    const QString accessText = QStringLiteral("14/03/2024 - 08:15:02");
    const QVariant nullDate = BoardFixture::nullDate();

    // The renewed release appears in the write-back but not among the merged values, which here
    // stay empty.
    QTest::newRow("in order: release renewed")
        << QVariantMap{} << noAccess << false << false << "1 0 0 0 0" << ClientEvaluator::kGreen << none
        << QStringList{} << "c: release=2024-04-08";
    QTest::newRow("release already current: nothing to write")
        << QVariantMap{{"liberado_fiscal", kRelease}} << noAccess << false << false << "1 0 0 0 0"
        << ClientEvaluator::kGreen << none << QStringList{} << "";
    // The older release of 2024-01-08 stays as it is: a client with movement due gets neither a
    // renewal nor a write-back.
    QTest::newRow("movement due keeps the release")
        << QVariantMap{{"ult_sped", nullDate}, {"liberado_fiscal", QDate(2024, 1, 8)}} << noAccess << false << false
        << "0 0 0 1 0" << ClientEvaluator::kBlack << none << QStringList{} << "";
    // Both conditions hold, yet the client is counted once, under movement due, and to unload
    // stays 0. It takes the black text of that group too, not the purple one.
    QTest::newRow("to unload with movement due counts as movement")
        << QVariantMap{{"ult_xml_nfce", nullDate}, {"ultimo_balanco_ok", QDate(2015, 12, 31)}} << noAccess << false
        << false << "0 0 0 1 0" << ClientEvaluator::kBlack << none << QStringList{} << "";
    QTest::newRow("to unload alone keeps the release")
        << QVariantMap{{"ultimo_balanco_ok", QDate(2015, 12, 31)}} << noAccess << false << false << "0 0 1 0 0"
        << ClientEvaluator::kPurple << none << QStringList{} << "";
    // A balance due and an open ticket do not take the client out of the ok count, so the same
    // client adds 1 to three counters, and the release is renewed as for any ok client.
    QTest::newRow("balance due and waiting still renew the release")
        << QVariantMap{{"ultimo_balanco", QDate(2015, 12, 31)}, {"ultimo_balanco_ok", QDate(2015, 12, 31)}} << noAccess
        << true << false << "1 1 0 0 1" << ClientEvaluator::kRed << ClientEvaluator::kYellow << QStringList{}
        << "c: release=2024-04-08";
    // The version is merged for display but has no part in the write-back. Text, date and release
    // of the client travel together in a single entry.
    QTest::newRow("newer access: both columns and the release in one entry")
        << QVariantMap{} << latest << false << true << "1 0 0 0 0" << ClientEvaluator::kGreen << none
        << QStringList{"0 versao=2024.02.01.3", "0 data_hora_ult_acesso=" + accessText, "0 data_ult_acesso=2024-03-14"}
        << "c: text=" + accessText + " date=2024-03-14 release=2024-04-08";
    QTest::newRow("access as stored: only the version is merged")
        << QVariantMap{{"data_hora_ult_acesso", accessText},
                       {"data_ult_acesso", QDate(2024, 3, 14)},
                       {"liberado_fiscal", kRelease}}
        << latest << false << true << "1 0 0 0 0" << ClientEvaluator::kGreen << none
        << QStringList{"0 versao=2024.02.01.3"} << "";
    QTest::newRow("access and version as stored: nothing merged")
        << QVariantMap{{"data_hora_ult_acesso", accessText},
                       {"data_ult_acesso", QDate(2024, 3, 14)},
                       {"versao", "2024.02.01.3"},
                       {"liberado_fiscal", kRelease}}
        << latest << false << true << "1 0 0 0 0" << ClientEvaluator::kGreen << none << QStringList{} << "";
    // Text and date are compared with the stored values one by one, so only the one that differs
    // is merged and written.
    QTest::newRow("same text, other date: only the date")
        << QVariantMap{{"data_hora_ult_acesso", accessText},
                       {"data_ult_acesso", QDate(2024, 3, 1)},
                       {"liberado_fiscal", kRelease}}
        << latest << false << true << "1 0 0 0 0" << ClientEvaluator::kGreen << none
        << QStringList{"0 versao=2024.02.01.3", "0 data_ult_acesso=2024-03-14"} << "c: date=2024-03-14";
    // Without an access the text becomes the bare separator " - " and the date null. Both differ
    // from what is stored, so both are written. The missing version turns the background light
    // blue.
    QTest::newRow("no access clears what is stored")
        << QVariantMap{{"data_hora_ult_acesso", "01/01/2024 - 10:00:00"},
                       {"data_ult_acesso", QDate(2024, 1, 1)},
                       {"liberado_fiscal", kRelease}}
        << noAccess << false << true << "1 0 0 0 0" << ClientEvaluator::kGreen << ClientEvaluator::kLightBlue
        << QStringList{"0 versao=", "0 data_hora_ult_acesso= - ", "0 data_ult_acesso=null"} << "c: text= -  date=null";
    // Unlike the row above, the stored columns hold no access, so the bare " - " does not count as
    // a change and no entry is made.
    QTest::newRow("no access and nothing stored: nothing to write")
        << QVariantMap{{"liberado_fiscal", kRelease}} << noAccess << false << true << "1 0 0 0 0"
        << ClientEvaluator::kGreen << ClientEvaluator::kLightBlue << QStringList{"0 versao="} << "";
    // The stored 2024 version alone would look current. The version 2019.12.31.9 of the latest
    // access replaces it before the colour is chosen, hence the light blue.
    QTest::newRow("the latest access's old version decides, not the stored one")
        << QVariantMap{{"versao", "2024.01.10.1"}, {"liberado_fiscal", kRelease}}
        << QStringList{"2024-03-14", "08:15:02", "2019.12.31.9"} << false << true << "1 0 0 0 0"
        << ClientEvaluator::kGreen << ClientEvaluator::kLightBlue
        << QStringList{"0 versao=2019.12.31.9", "0 data_hora_ult_acesso=" + accessText, "0 data_ult_acesso=2024-03-14"}
        << "c: text=" + accessText + " date=2024-03-14";
    // With the check off, neither the old stored version nor the newer access has any effect: no
    // colour, nothing merged, and only the release is written.
    QTest::newRow("without the version check the access is left alone")
        << QVariantMap{{"versao", "2015.01.01.1"}} << latest << false << false << "1 0 0 0 0" << ClientEvaluator::kGreen
        << none << QStringList{} << "c: release=2024-04-08";
}

void TestBoardComputation::oneClient()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QStringList, access);
    QFETCH(bool, ticket);
    QFETCH(bool, versionCheck);
    QFETCH(QString, counts);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(QStringList, merged);
    QFETCH(QString, writeBack);

    TestDatabase db(QStringLiteral("compute_one"));
    BoardFixture::insertClient(db, QStringLiteral("c"), columns);
    // The list holds date, time and version in that order; an empty list means that no access row
    // is inserted at all.
    if (!access.isEmpty())
        insertAccess(db, QStringLiteral("c"), QDate::fromString(access.at(0), Qt::ISODate), access.at(1), access.at(2));
    if (ticket)
        insertTicket(db, QStringLiteral("c"), 1);
    const Read read = readBoard(db, versionCheck);
    const BoardComputation computation(read.fields, QStringLiteral("zqueryclientes"),
                                       BoardComputation::NameColumn::NomeFantasia);

    const BoardComputation::Output out = computation.run(inputOf(read, versionCheck));

    QCOMPARE(describe(out.counters), counts);
    QCOMPARE(out.counters.previousWaiting, 0);
    QCOMPARE(out.results.size(), 1);
    QCOMPARE(out.results.at(0).textColor, text);
    QCOMPARE(out.results.at(0).background, background);
    QCOMPARE(out.waiting.testBit(0), ticket);
    QStringList mergedSeen;
    for (const BoardComputation::LocalValue& v : out.merged)
        mergedSeen << describe(v, read.fields);
    // Compared as a list, so the order within a row counts as well: version, then text, then date.
    QCOMPARE(mergedSeen, merged);
    // The output rows hold the merged values; the release stays as read.
    for (const BoardComputation::LocalValue& v : out.merged)
        QCOMPARE(out.rows.value(v.row, v.column), v.value);
    // The renewal is reported through releasedRows and release; the output rows must still show
    // the release that was read.
    const int cRelease = read.fields.indexOf(QStringLiteral("liberado_fiscal"));
    QCOMPARE(out.rows.value(0, cRelease), read.rows.value(0, cRelease));

    // A client with nothing to write must have no entry at all, not an entry with every flag
    // unset.
    QCOMPARE(out.writeBacks.size(), writeBack.isEmpty() ? 0 : 1);
    if (!writeBack.isEmpty())
        QCOMPARE(describe(out.writeBacks.at(0)), writeBack);
    // Taken from the expected write-back text, so the data needs no column of its own for it. Row
    // 0 is the only client.
    const bool released = writeBack.contains(QStringLiteral("release="));
    QCOMPARE(out.releasedRows, released ? QList<int>{0} : QList<int>{});
    // The release date is filled in even when no row is released.
    QCOMPARE(out.release, kRelease);
}

void TestBoardComputation::oneEntryPerClientInOrder()
{
    TestDatabase db(QStringLiteral("compute_order"));
    // a: release only; b: access only; c: access and release; d: nothing.
    BoardFixture::insertClient(db, QStringLiteral("a"), {{"versao", "2024.01.01.1"}});
    BoardFixture::insertClient(db, QStringLiteral("b"), {{"liberado_fiscal", kRelease}});
    BoardFixture::insertClient(db, QStringLiteral("c"));
    BoardFixture::insertClient(
        db, QStringLiteral("d"),
        {{"versao", "2024.01.01.1"}, {"liberado_fiscal", kRelease}, {"ult_sped", BoardFixture::nullDate()}});
    // Client b already has the current release, so this access is the only thing to write for it.
    // Client c has neither, so its access and its release have to meet in one entry.
    insertAccess(db, QStringLiteral("b"), QDate(2024, 3, 10), QStringLiteral("09:00:00"), QStringLiteral("2024.1"));
    insertAccess(db, QStringLiteral("c"), QDate(2024, 3, 11), QStringLiteral("10:00:00"), QStringLiteral("2024.2"));
    insertTicket(db, QStringLiteral("d"), 1);
    const Read read = readBoard(db, true);
    const BoardComputation computation(read.fields, QStringLiteral("zqueryclientes"),
                                       BoardComputation::NameColumn::NomeFantasia);

    const BoardComputation::Output out = computation.run(inputOf(read, true));

    QStringList written;
    for (const BoardLookups::WriteBack& w : out.writeBacks)
        written << describe(w);
    // The access columns of every row first, then the releases; a row that
    // needs both has one entry.
    QCOMPARE(written, (QStringList{"b: text=10/03/2024 - 09:00:00 date=2024-03-10",
                                   "c: text=11/03/2024 - 10:00:00 date=2024-03-11 release=2024-04-08",
                                   "a: release=2024-04-08"}));
    // Row numbers in board order, a and c, although the write-back of c stands before that of a.
    // Row 1 has its release already and row 3 has movement due.
    QCOMPARE(out.releasedRows, (QList<int>{0, 2}));
    // Clients a, b and c are ok; d has movement due and is also the one waiting.
    QCOMPARE(describe(out.counters), QStringLiteral("3 0 0 1 1"));
    // Client d would be black for its movement due, but the open ticket takes precedence and makes
    // it red.
    QCOMPARE(out.results.at(3).textColor, ClientEvaluator::kRed);
}

void TestBoardComputation::sameOnAnotherThread()
{
    TestDatabase db(QStringLiteral("compute_thread"));
    for (int i = 0; i < 200; ++i) {
        // Padded with zeros to three digits, so that sorting by cnpj as text gives the same order
        // as i: T002 comes before T010.
        const QString cnpj = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
        QVariantMap columns;
        // The different divisors mix the conditions across the rows. Row 0 meets them all, row 1
        // none, and row 15 has movement due and a balance to unload but no ticket or access.
        if (i % 3 == 0)
            columns.insert(QStringLiteral("ult_sped"), BoardFixture::nullDate());
        if (i % 5 == 0)
            columns.insert(QStringLiteral("ultimo_balanco_ok"), QDate(2015, 12, 31));
        if (i % 7 == 0)
            columns.insert(QStringLiteral("liberado_fiscal"), kRelease);
        BoardFixture::insertClient(db, cnpj, columns);
        // Every second client gets an access. For i = 8 that is 2024-03-09 with version
        // 2023.01.01.1; as i is even here, the years run over 2015, 2017, 2019, 2021 and 2023, so
        // old and newer versions both occur.
        if (i % 2 == 0)
            insertAccess(db, cnpj, QDate(2024, 3, 1 + i % 14), QStringLiteral("10:00:00"),
                         QStringLiteral("20%1.01.01.1").arg(15 + i % 10));
        if (i % 4 == 0)
            insertTicket(db, cnpj, i + 1);
    }
    // The database is read once, on this thread. Both runs get their input from the same Read, so
    // a difference can only come from where the computation ran.
    const Read read = readBoard(db, true);
    const BoardComputation computation(read.fields, QStringLiteral("zqueryclientes"),
                                       BoardComputation::NameColumn::RazaoSocial);
    const BoardComputation::Output here = computation.run(inputOf(read, true));

    BoardComputation::Output there;
    // The lambda captures by reference, so there, computation and read have to outlive the thread.
    // The result may be looked at only after wait() has returned true.
    QThread* worker = QThread::create([&] { there = computation.run(inputOf(read, true)); });
    worker->start();
    QVERIFY(worker->wait(60000));
    // QThread::create() hands the thread object to the caller, who has to delete it once it has
    // finished.
    delete worker;

    QCOMPARE(describe(there, read.fields), describe(here, read.fields));
    // Guards against comparing two nearly empty outputs. The 100 even rows each have a new access
    // to write, and odd rows such as row 1 add a release, so the total must be above 100.
    QVERIFY(here.writeBacks.size() > 100);
}

void TestBoardComputation::missingColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("versionCheck");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::newRow("versao") << "versao" << false << "zqueryclientes: Field 'versao' not found";
    QTest::newRow("cidade") << "cidade" << false << "zqueryclientes: Field 'cidade' not found";
    // The same missing column is an error only when the version check needs it; the last row shows
    // that the computation runs without it otherwise.
    QTest::newRow("data_ult_acesso with the version check")
        << "data_ult_acesso" << true << "zqueryclientes: Field 'data_ult_acesso' not found";
    QTest::newRow("data_ult_acesso without it") << "data_ult_acesso" << false << "";
}

void TestBoardComputation::missingColumn()
{
    QFETCH(QString, column);
    QFETCH(bool, versionCheck);
    QFETCH(QString, error);
    TestDatabase db(QStringLiteral("compute_missing"));
    BoardFixture::insertClient(db, QStringLiteral("m"));
    // A column name cannot be bound as a parameter, so it is appended to the statement. The names
    // come from the fixed rows above.
    db.exec(QStringLiteral("alter table clientes drop column ") + column);
    // Outside the try block on purpose of the check: the clients are read with select *, so the
    // read succeeds without the column and the error has to come from the computation.
    const Read read = readBoard(db, versionCheck);
    QString caught;
    // Both steps are covered because an error may arise in either. The constructor is not told
    // about the version check, so a failure that depends on it comes from run().
    try {
        const BoardComputation computation(read.fields, QStringLiteral("zqueryclientes"),
                                           BoardComputation::NameColumn::NomeFantasia);
        const BoardComputation::Output out = computation.run(inputOf(read, versionCheck));
        QCOMPARE(out.results.size(), 1);
    } catch (const DbError& e) {
        caught = e.message();
    }
    // With no exception caught stays empty, so a row that expects no error fails on any DbError,
    // and a row that expects one fails if none is thrown.
    QCOMPARE(caught, error);
}

// No widget is made here, so a plain QCoreApplication is enough and the test needs no display. A
// test that creates widgets would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestBoardComputation)
#include "TestBoardComputation.moc"
