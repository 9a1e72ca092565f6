// The demo data generator: the same options give the same rows, byte for byte, as the golden outputs kept here
// (their SHA-256 and row counts), and the showcase clients come from the data files compiled in.
#include "DemoSeeder.h"
#include "SeedVocabulary.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QtTest>

// Runs the generator over a table of option sets, then spot-checks single rows and the loader's
// failures. For each set the rows are counted by kind before the SQL written from them is hashed,
// so a wrong count shows up as readable numbers and the hash catches what counts cannot. The
// remaining tests read the vocabulary directly, since a hash cannot say which client or field
// changed. They share no state and can run in any order.
class TestDemoSeed : public QObject {
    Q_OBJECT
private slots:
    void sameOptionsSameRows_data();
    void sameOptionsSameRows();
    void showcaseClientsFromTheDataFiles();
    void unreadableDataFileIsReported();
};

void TestDemoSeed::sameOptionsSameRows_data()
{
    QTest::addColumn<int>("clients");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<double>("accesses");
    // The day is an input of every golden hash, so each row fixes its own.
    QTest::addColumn<QDate>("today");
    // clientes, acessos, tickets, mensagem, arquivos, brisalto
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QByteArray>("sha256");

    const QDate demoDay(2026, 12, 16);
    // Accesses are an average per client, not a quota: 300 clients at 5.0 would be 1500, and this
    // seed gives 1514. The last three counts are the same in every row, whatever the number of
    // clients.
    QTest::newRow("demo, 300 clients") << 300 << 7u << 5.0 << demoDay << QList<int>{300, 1514, 158, 6, 4, 3}
                                       << QByteArray(
                                              "bd07af1ad0ead7364a235efea2a664166dfa26026832841709aaaf46707addad");
    QTest::newRow("benchmark board, 1000 clients")
        << 1000 << 7u << 5.0 << demoDay << QList<int>{1000, 4944, 582, 6, 4, 3}
        << QByteArray("2369fdc939b4086d2373f1889cfd08b18ef813e14199ae2617c0dd6db5c65769");
    QTest::newRow("benchmark accesses, 100 per client")
        << 200 << 7u << 100.0 << demoDay << QList<int>{200, 20082, 95, 6, 4, 3}
        << QByteArray("b06b6d8aa0919cc63e6e23fdff03054e20ad431d355ca8ecca50acb2ec00a87c");
    QTest::newRow("fewest clients with the showcase, seed 1")
        << 50 << 1u << 5.0 << demoDay << QList<int>{50, 246, 37, 6, 4, 3}
        << QByteArray("4d2a074d3bba7e509a7b1d57d9556e38467749187fbfab3384948b5c0f2fb4af");
    QTest::newRow("without the showcase, end of February")
        << 20 << 3u << 5.0 << QDate(2025, 2, 28) << QList<int>{20, 112, 10, 6, 4, 3}
        << QByteArray("36a4e590b8e35da3ef346f10804e28af36058127c5578943c8cd49153d2be459");
}

void TestDemoSeed::sameOptionsSameRows()
{
    QFETCH(int, clients);
    QFETCH(quint32, seed);
    QFETCH(double, accesses);
    QFETCH(QDate, today);
    QFETCH(QList<int>, rows);
    QFETCH(QByteArray, sha256);

    // Anything not set here keeps its default, so changing a default in SeedOptions can change the
    // hashes too.
    SeedOptions options;
    options.clients = clients;
    options.seed = seed;
    options.accessesPerClient = accesses;
    options.ticketsShare = 0.3;
    options.today = today;
    const DemoSeeder seeder(options);
    const SeedData data = seeder.generate();
    // Same order as the "rows" column. The casts are needed because size() returns a wider type,
    // which a braced list of int does not accept.
    const QList<int> counted{int(data.clients.size()),  int(data.accesses.size()),   int(data.tickets.size()),
                             int(data.messages.size()), int(data.fileOrders.size()), int(data.products.size())};
    QCOMPARE(counted, rows);

    QBuffer sql;
    QVERIFY(sql.open(QIODevice::WriteOnly));
    seeder.writeSql(data, sql);
    // toHex() gives lowercase digits, so the golden values must be lowercase as well.
    QCOMPARE(QCryptographicHash::hash(sql.data(), QCryptographicHash::Sha256).toHex(), sha256);
}

void TestDemoSeed::showcaseClientsFromTheDataFiles()
{
    const SeedVocabulary& words = SeedVocabulary::builtIn();
    // These sizes follow the data files: adding a client or a city there means changing them here.
    QCOMPARE(words.showcaseClients.size(), 10);
    QCOMPARE(words.cities.size(), 43);
    QCOMPARE(words.cities.constFirst().name, QString::fromUtf8("São Paulo"));

    SeedOptions options;
    options.clients = DemoSeeder::ShowcaseMinimumClients;
    // The dates expected below, 29 and 30/11/2026, hold for this day.
    options.today = QDate(2026, 12, 16);
    const SeedData data = DemoSeeder(options).generate();
    // The first rows are the showcase clients, in the file's order: the key with a quote and a backslash, then the
    // city longer than 40 characters with its SPED one day before the movement reference (30/11/2026).
    QCOMPARE(data.clients.at(0).cnpj, QStringLiteral("12.345.678/0001-9'\\x"));
    QCOMPARE(data.clients.at(0).cidade, QStringLiteral("Curitiba"));
    QCOMPARE(data.clients.at(0).agAtend, std::optional<int>(1));
    QCOMPARE(data.clients.at(1).cidade, QString::fromUtf8("São José do Vale do Rio Preto das Flores Altas"));
    QCOMPARE(data.clients.at(1).ultSped, QDate(2026, 11, 29));
    QCOMPARE(data.clients.at(1).ultXmlNfce, QDate(2026, 11, 30));
    // The client with nothing known: every flag NULL and no access at all.
    const ClientRecord& blank = data.clients.at(6);
    // Checked first, so that a reordered data file fails here and not on the empty fields.
    QCOMPARE(blank.cidade, QStringLiteral("Manaus"));
    QVERIFY(!blank.desobrigadoSped && !blank.desobrigadoBalanco);
    QVERIFY(!blank.ultSped.isValid() && !blank.dataUltAcesso.isValid());

    // One client fewer and the showcase is left out: with the other options unchanged, the first
    // row is no longer the showcase key.
    options.clients = DemoSeeder::ShowcaseMinimumClients - 1;
    QVERIFY(DemoSeeder(options).generate().clients.at(0).cnpj != data.clients.at(0).cnpj);
}

void TestDemoSeed::unreadableDataFileIsReported()
{
    QString error;
    const SeedVocabulary missing = SeedVocabulary::load(QStringLiteral(":/seed/no-such-file.json"),
                                                        QStringLiteral(":/seed/showcase.json"), &error);
    // A failed load still returns an object; the failure is told through the error string, which
    // names the file.
    QVERIFY(error.contains(QStringLiteral("no-such-file.json")));
    QVERIFY(missing.cities.isEmpty());

    // This file exists but has the wrong content for the first argument. The showcase list stays
    // empty although its own argument is right.
    const SeedVocabulary swapped =
        SeedVocabulary::load(QStringLiteral(":/seed/showcase.json"), QStringLiteral(":/seed/showcase.json"), &error);
    QVERIFY(error.contains(QStringLiteral("missing or empty")));
    QVERIFY(swapped.showcaseClients.isEmpty());
}

// No widgets are used, so the test needs no display.
QTEST_GUILESS_MAIN(TestDemoSeed)
#include "TestDemoSeed.moc"
