// Each client's latest access kept between refreshes: after a full reading
// only the accesses numbered above what was seen are read, and the result is
// always the one a full reading gives.
#include "BoardFixture.h"
#include "BoardLookups.h"
#include "Connection.h"
#include "LatestAccessCache.h"
#include "RawSession.h"
#include "ResultReader.h"
#include "TestDatabase.h"

#include <QtTest>

class TestLatestAccess : public QObject {
    Q_OBJECT
private slots:
    void sameAsFullReading_data();
    void sameAsFullReading();
    void fullReadingComesBack();
};

namespace {
using Reading = LatestAccessCache::Reading;
const QDateTime kStart(QDate(2024, 3, 15), QTime(9, 0));

// One statement a case runs between the first reading and the second.
struct Step {
    QString sql;
};

// What the facts say of each client's latest access, in a form to compare.
QStringList described(const QHash<QString, BoardLookups::Facts>& facts)
{
    QStringList lines;
    for (auto it = facts.cbegin(); it != facts.cend(); ++it) {
        const BoardLookups::Facts& f = it.value();
        lines << QStringLiteral("%1 waiting=%2 access=%3 %4 %5 %6")
                     .arg(it.key())
                     .arg(f.waiting)
                     .arg(f.hasAccess)
                     .arg(f.access.data.toDate().toString(Qt::ISODate), f.access.hora.toString(),
                          f.access.versao.toString());
    }
    lines.sort();
    return lines;
}

void insertAccess(TestDatabase& db, const QVariant& id, const QString& cnpj, const QString& data, const QString& hora,
                  const QVariant& versao)
{
    db.execBound(QStringLiteral("insert into acessos (id, cnpj, data, hora, nome_pc, versao) values (?, ?, ?, ?, "
                                "'CAIXA-01', ?)"),
                 {id, cnpj, data, hora, versao});
}
} // namespace

void TestLatestAccess::sameAsFullReading_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<int>("reading"); // what the second reading is
    QTest::addColumn<qint64>("minutesLater");

    const auto incremental = int(Reading::Incremental);
    const auto full = int(Reading::Full);
    QTest::newRow("a new access") << QStringList{QStringLiteral("insert into acessos (cnpj, data, hora, versao) values "
                                                                "('11111111000111', '2024-03-15', '08:59:00', '5.1')")}
                                  << incremental << qint64(2);
    // A row numbered before the first reading, committed after it.
    QTest::newRow("late commit") << QStringList{QStringLiteral(
                                        "insert into acessos (id, cnpj, data, hora, versao) values "
                                        "(7, '22222222000122', '2024-03-15', '08:30:00', '5.2')")}
                                 << incremental << qint64(2);
    QTest::newRow("late commit, minutes on")
        << QStringList{QStringLiteral("insert into acessos (id, cnpj, data, hora, versao) values "
                                      "(7, '22222222000122', '2024-03-15', '08:30:00', '5.2')")}
        << incremental << qint64(4);
    // The later access has the lower number: the later date wins, whatever its number.
    QTest::newRow("a later date with a lower key")
        << QStringList{QStringLiteral("insert into acessos (id, cnpj, data, hora, versao) values "
                                      "(60, '11111111000111', '2024-03-01', '10:00:00', '4.0')"),
                       QStringLiteral("insert into acessos (id, cnpj, data, hora, versao) values "
                                      "(50, '11111111000111', '2024-03-16', '07:00:00', '4.1')")}
        << incremental << qint64(2);
    QTest::newRow("an older access only")
        << QStringList{QStringLiteral("insert into acessos (cnpj, data, hora, versao) values "
                                      "('11111111000111', '2023-01-01', '23:59:59', '9.9')")}
        << incremental << qint64(2);
    QTest::newRow("equal times") << QStringList{QStringLiteral("insert into acessos (cnpj, data, hora, versao) values "
                                                               "('33333333000133', '2024-03-14', '18:00:00', '6.1')")}
                                 << incremental << qint64(2);
    QTest::newRow("a missing versao") << QStringList{QStringLiteral(
                                             "insert into acessos (cnpj, data, hora, versao) values "
                                             "('22222222000122', '2024-03-16', '06:00:00', null)")}
                                      << incremental << qint64(2);
    QTest::newRow("a missing date and time")
        << QStringList{QStringLiteral("insert into acessos (cnpj, data, hora, versao) values "
                                      "('44444444000144', null, null, '1.0')")}
        << incremental << qint64(2);
    QTest::newRow("a cnpj written otherwise")
        << QStringList{QStringLiteral("insert into acessos (cnpj, data, hora, versao) values "
                                      "('11111111000111 ', '2024-03-17', '06:00:00', 'x')")}
        << incremental << qint64(2);
    // The highest number goes: read in full.
    QTest::newRow("deleted latest access")
        << QStringList{QStringLiteral("delete from acessos where id = 40")} << full << qint64(2);
    QTest::newRow("an emptied table") << QStringList{QStringLiteral("delete from acessos")} << full << qint64(2);
    // Its accesses are older than anything read since: read in full.
    QTest::newRow("a new client with old accesses")
        << QStringList{QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia) values "
                                      "('55555555000155', 'NOVO', 'Novo')")}
        << full << qint64(2);
    QTest::newRow("half an hour later") << QStringList{} << full << qint64(30);
    // An index leads straight to each client's latest access: looked up through it.
    QTest::newRow("an index of cnpj, data, hora")
        << QStringList{QStringLiteral("create index by_client on acessos (cnpj, data, hora)")} << int(Reading::Indexed)
        << qint64(2);
    // The look-up names the index: any name the server allows.
    QTest::newRow("an index of an awkward name")
        << QStringList{QStringLiteral("create index `by ``client`` 1` on acessos (cnpj, data, hora)")}
        << int(Reading::Indexed) << qint64(2);
    QTest::newRow("a table without the key")
        << QStringList{QStringLiteral("alter table acessos modify id int not null, drop primary key")}
        << int(Reading::WithoutKey) << qint64(2);
}

void TestLatestAccess::sameAsFullReading()
{
    QFETCH(QStringList, change);
    QFETCH(int, reading);
    QFETCH(qint64, minutesLater);

    TestDatabase db(QStringLiteral("latest_access"));
    // As the installations make it: no index but the primary key.
    db.dropSecondaryIndexes({QStringLiteral("acessos")});
    for (const char* cnpj : {"11111111000111", "22222222000122", "33333333000133", "44444444000144"})
        BoardFixture::insertClient(db, QString::fromLatin1(cnpj));
    db.exec(QStringLiteral("insert into tickets (codigo, cnpj, status) values (1, '33333333000133', 0)"));
    insertAccess(db, 1, QStringLiteral("11111111000111"), QStringLiteral("2024-03-14"), QStringLiteral("17:00:00"),
                 QStringLiteral("5.0"));
    insertAccess(db, 2, QStringLiteral("11111111000111"), QStringLiteral("2024-03-15"), QStringLiteral("08:00:00"),
                 QStringLiteral("5.0"));
    insertAccess(db, 3, QStringLiteral("22222222000122"), QStringLiteral("2024-03-10"), QStringLiteral("12:00:00"),
                 QStringLiteral("5.0"));
    insertAccess(db, 4, QStringLiteral("33333333000133"), QStringLiteral("2024-03-14"), QStringLiteral("18:00:00"),
                 QStringLiteral("6.0"));
    // A client's access written before the client itself.
    insertAccess(db, 5, QStringLiteral("55555555000155"), QStringLiteral("2024-03-12"), QStringLiteral("09:00:00"),
                 QStringLiteral("3.0"));
    // 7 is numbered but not committed yet at the first reading (the late commit's row).
    insertAccess(db, 40, QStringLiteral("44444444000144"), QStringLiteral("2024-02-01"), QStringLiteral("10:00:00"),
                 QStringLiteral("2.0"));

    Connection connection;
    connection.setSettings(db.settings());
    connection.open();
    st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
    BoardLookups lookups{RawSession(handle)};
    const qint64 session = ResultReader::sessionId(handle);

    LatestAccessCache cache;
    const QHash<QString, BoardLookups::Facts> first = cache.lookUp(lookups, session, kStart);
    QCOMPARE(int(cache.lastReading()), int(Reading::Full));
    QCOMPARE(described(first), described(lookups.lookUp(true)));

    for (const QString& sql : std::as_const(change))
        db.exec(sql);
    const QDateTime later = kStart.addSecs(minutesLater * 60);
    // A table whose key or indexes changed is found out at the next session.
    const qint64 nextSession =
        reading == int(Reading::WithoutKey) || reading == int(Reading::Indexed) ? session + 1 : session;
    const QHash<QString, BoardLookups::Facts> second = cache.lookUp(lookups, nextSession, later);
    QCOMPARE(int(cache.lastReading()), reading);

    // The same as a reading of everything: a new cache's, and the look-up without one.
    LatestAccessCache fresh;
    const QStringList expected = described(fresh.lookUp(lookups, nextSession, later));
    QCOMPARE(described(second), expected);
    QCOMPARE(described(second), described(lookups.lookUp(true)));
}

void TestLatestAccess::fullReadingComesBack()
{
    // Incremental readings in a row keep catching a row that commits late,
    // for as long as it commits within the time allowed after being numbered.
    TestDatabase db(QStringLiteral("latest_access_rows"));
    db.dropSecondaryIndexes({QStringLiteral("acessos")});
    BoardFixture::insertClient(db, QStringLiteral("11111111000111"));
    for (int id = 1; id <= 5; ++id)
        insertAccess(db, id, QStringLiteral("11111111000111"), QStringLiteral("2024-03-01"),
                     QStringLiteral("10:00:0%1").arg(id), QStringLiteral("1.%1").arg(id));
    Connection connection;
    connection.setSettings(db.settings());
    connection.open();
    st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
    BoardLookups lookups{RawSession(handle)};
    const qint64 session = ResultReader::sessionId(handle);
    LatestAccessCache cache;
    cache.lookUp(lookups, session, kStart);
    QCOMPARE(int(cache.lastReading()), int(Reading::Full));

    // Rows keep coming, two minutes apart; one numbered early (100) commits
    // four minutes after later rows (101...) were read.
    QDateTime now = kStart;
    int id = 101;
    for (int tick = 1; tick <= 6; ++tick) {
        now = now.addSecs(120);
        insertAccess(db, id, QStringLiteral("11111111000111"), QStringLiteral("2024-03-02"),
                     QStringLiteral("10:00:%1").arg(id - 100, 2, 10, QLatin1Char('0')), QStringLiteral("2.%1").arg(id));
        ++id;
        if (tick == 3)
            insertAccess(db, 100, QStringLiteral("11111111000111"), QStringLiteral("2024-03-09"),
                         QStringLiteral("08:00:00"), QStringLiteral("late"));
        const QHash<QString, BoardLookups::Facts> facts = cache.lookUp(lookups, session, now);
        QCOMPARE(int(cache.lastReading()), int(Reading::Incremental));
        QCOMPARE(described(facts), described(lookups.lookUp(true)));
    }
    QCOMPARE(cache.lookUp(lookups, session, now.addSecs(30 * 60)).value(QStringLiteral("11111111000111")).access.versao,
             QVariant(QStringLiteral("late")));
    QCOMPARE(int(cache.lastReading()), int(Reading::Full));
}

QTEST_MAIN(TestLatestAccess)
#include "TestLatestAccess.moc"
