// The board's rules on their own: the column layout, the evaluation of one
// client, the version number, the fiscal release date and the legend texts.
#include "BoardCounters.h"
#include "BoardFixture.h"
#include "BoardLayout.h"
#include "ClientEvaluator.h"
#include "Connection.h"
#include "Dataset.h"
#include "LegendStrip.h"

#include <QtTest>

// Checks the board's rules by calling the layout, evaluator, counter and legend classes directly,
// with no window shown. Qt Test runs each private slot as a test; a slot whose name ends in _data
// runs first and fills the table from which its partner fetches one row per run. Most slots
// compare fixed inputs with literal results. Only evaluation() and hintLines() need a database:
// they insert one client, open it through Connection and Dataset, and hand the rows to
// ClientEvaluator. Nothing is shared between slots, so each can run alone.
class TestBoardRules : public QObject {
    Q_OBJECT
private slots:
    void layoutOneCityOverflows();
    void layoutHeadersAndBreaks();
    void layoutTvProfileStartsLower();
    void cityKeyFoldsAccentsAndCase_data();
    void cityKeyFoldsAccentsAndCase();
    void versionNumber_data();
    void versionNumber();
    void flagSet_data();
    void flagSet();
    void fiscalRelease_data();
    void fiscalRelease();
    void legendCaption_data();
    void legendCaption();
    void counters();
    void evaluation_data();
    void evaluation();
    void hintLines();
};

void TestBoardRules::layoutOneCityOverflows()
{
    // 30 clients of one city on the computer profile, a board area 400 high:
    // the column takes what fits above 400 less the 4-pixel gap.
    const BoardProfile profile = BoardProfile::forIndex(BoardProfile::Computer);
    // BoardLayout keeps the running position and the current city between calls, so start() has to
    // come first and the place() calls have to follow board order.
    BoardLayout layout;
    layout.start(profile);
    QList<QRect> boxes;
    QRect header;
    for (int i = 0; i < 30; ++i) {
        const BoardLayout::Placement p = layout.place(QStringLiteral("CURITIBA"), profile, 400);
        // The header is handed out only with the first client of the city, even though the 30
        // boxes run over into a second column.
        QCOMPARE(p.hasHeader, i == 0);
        if (p.hasHeader)
            header = p.header;
        boxes << p.box;
    }
    // Boxes are 20 high with a gap of 2, so each step is 22: header at 4, first box at 4 + 22 =
    // 26. The sixteenth box starts at 26 + 22 * 15 = 356 and ends at 376. A seventeenth would
    // start at 378 and end at 398, beyond the limit of 396.
    QCOMPARE(header, QRect(20, 4, 200, 20));
    for (int i = 0; i < 16; ++i)
        QCOMPARE(boxes.at(i), QRect(20, 26 + 22 * i, 200, 20));
    // The next column starts at 20 + 200 + 2 = 222. It has no header, since the city goes on, so
    // its first box takes the place at the top, 4, that a header would have had.
    QCOMPARE(boxes.at(16), QRect(222, 4, 200, 20));
    QCOMPARE(boxes.at(17), QRect(222, 26, 200, 20));
    for (const QRect& box : std::as_const(boxes))
        QVERIFY(box.bottom() < 400 - 4);
}

void TestBoardRules::layoutHeadersAndBreaks()
{
    const BoardProfile profile = BoardProfile::forIndex(BoardProfile::Computer);
    BoardLayout layout;
    layout.start(profile);
    // A board area 80 high: a header and two boxes at most.
    BoardLayout::Placement first = layout.place(QStringLiteral("A"), profile, 80);
    // With a limit of 80 - 4 = 76, the header of A covers 4 to 24 and its box 26 to 46. For B a
    // header at 48 would still fit, ending at 68, but its box would end at 90. Header and box
    // therefore move together, and a header is not left alone at the foot of a column.
    QVERIFY(first.hasHeader);
    QCOMPARE(first.header.topLeft(), QPoint(20, 4));
    QCOMPARE(first.box.topLeft(), QPoint(20, 26));
    // The next city would end below the area: its header and its box open the next column.
    BoardLayout::Placement second = layout.place(QStringLiteral("B"), profile, 80);
    QVERIFY(second.hasHeader);
    QCOMPARE(second.header.topLeft(), QPoint(222, 4));
    QCOMPARE(second.box.topLeft(), QPoint(222, 26));
    BoardLayout::Placement third = layout.place(QStringLiteral("B"), profile, 80);
    QVERIFY(!third.hasHeader);
    // The second client of B ends at 48 + 20 = 68 and stays in the column. The third would end at
    // 90, so it opens the column at 222 + 202 = 424.
    QCOMPARE(third.box.topLeft(), QPoint(222, 48));
    // Same city again after a break: no repeated header.
    BoardLayout::Placement fourth = layout.place(QStringLiteral("B"), profile, 80);
    QVERIFY(!fourth.hasHeader);
    QCOMPARE(fourth.box.topLeft(), QPoint(424, 4));
    // An area too low for anything still gets every client, one a column.
    layout.start(profile);
    // start() takes the position back to the first column. A column takes its first client
    // whatever the height, otherwise an area of 10 would send the layout from column to column
    // without end; the second client then breaks at once.
    QCOMPARE(layout.place(QStringLiteral("C"), profile, 10).box.topLeft(), QPoint(20, 26));
    QCOMPARE(layout.place(QStringLiteral("C"), profile, 10).box.topLeft(), QPoint(222, 4));
}

void TestBoardRules::layoutTvProfileStartsLower()
{
    const BoardProfile tv = BoardProfile::forIndex(BoardProfile::Tv);
    BoardLayout layout;
    layout.start(tv);
    const BoardLayout::Placement p = layout.place(QStringLiteral("X"), tv, 1000);
    // The same arithmetic with the larger sizes: header at 6, box at 6 + 30 + 2 = 38.
    QCOMPARE(p.header, QRect(40, 6, 300, 30));
    QCOMPARE(p.box, QRect(40, 38, 300, 30));
    // The limit itself still belongs to the computer profile: 1800 gives Computer, and the TV
    // profile begins at 1801.
    QCOMPARE(BoardProfile::forWidth(1801), BoardProfile::Tv);
    QCOMPARE(BoardProfile::forWidth(1800), BoardProfile::Computer);
}

void TestBoardRules::cityKeyFoldsAccentsAndCase_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("accents") << QStringLiteral("São Paulo") << QStringLiteral("Sao Paulo") << true;
    QTest::newRow("case and accents") << QStringLiteral("SÃO PAULO") << QStringLiteral("são paulo") << true;
    // Two names alike but for a few letters must stay apart, so the folding may remove accents and
    // case but not letters.
    QTest::newRow("different cities") << QStringLiteral("Maringá") << QStringLiteral("Marilia") << false;
}

void TestBoardRules::cityKeyFoldsAccentsAndCase()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(BoardLayout::cityKey(a) == BoardLayout::cityKey(b), same);
    // Comparing two keys would also pass if both were folded to something unexpected, so the
    // literal form is fixed too: upper case, no accents, spaces kept.
    QCOMPARE(BoardLayout::cityKey(QStringLiteral("Ribeirão Preto")), QStringLiteral("RIBEIRAO PRETO"));
}

void TestBoardRules::flagSet_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("set");
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("1 as a long") << QVariant(qlonglong(1)) << true;
    QTest::newRow("1 as text") << QVariant(QStringLiteral("1")) << true;
    // A typed null, as opposed to an invalid QVariant. Its toInt() would give 0, so it must read
    // as not set.
    QTest::newRow("NULL") << QVariant(QMetaType::fromType<int>()) << false;
    QTest::newRow("0") << QVariant(0) << false;
    // Values other than 1 count as not set even when they are non-zero, so a plain conversion to
    // bool would be wrong here and for -1.
    QTest::newRow("2, a legacy value") << QVariant(2) << false;
    QTest::newRow("-1") << QVariant(-1) << false;
    QTest::newRow("text") << QVariant(QStringLiteral("sim")) << false;
}

// One rule for the board's boxes and the detail view: a flag is set only when it holds exactly 1.
void TestBoardRules::flagSet()
{
    QFETCH(QVariant, value);
    QFETCH(bool, set);
    QCOMPARE(ClientEvaluator::flagSet(value), set);
}

void TestBoardRules::versionNumber_data()
{
    QTest::addColumn<QString>("versao");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<bool>("outdated");
    // The number is made of the digits in their order with the dots dropped, not of the parts as
    // numbers. The minimum is not below itself, so a client exactly on it is up to date.
    QTest::newRow("the minimum itself") << "2020.01.01.1" << qint64(202001011) << false;
    QTest::newRow("older day") << "2019.12.31.9" << qint64(201912319) << true;
    // Parts are not padded: 2020.1.1.1 becomes the seven digits 2020111 and falls below the
    // nine-digit minimum, although the same date written with zeros would not.
    QTest::newRow("short parts") << "2020.1.1.1" << qint64(2020111) << true;
    // A two-digit build adds a tenth digit, which makes the number larger than any nine-digit one.
    QTest::newRow("longer build") << "2020.02.01.10" << qint64(2020020110) << false;
    // Text without digits gives 0 instead of an error, and 0 lies below the minimum, so an unknown
    // version counts as outdated.
    QTest::newRow("empty") << "" << qint64(0) << true;
    QTest::newRow("no digits") << "beta" << qint64(0) << true;
}

void TestBoardRules::versionNumber()
{
    QFETCH(QString, versao);
    QFETCH(qint64, number);
    QFETCH(bool, outdated);
    QCOMPARE(ClientEvaluator::versionNumber(versao), number);
    QCOMPARE(ClientEvaluator::versionNumber(versao) < ClientEvaluator::kDefaultMinimumVersion, outdated);
}

void TestBoardRules::fiscalRelease_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("release");
    // The release falls on day 8 of the month after today's, whatever today's day is; the rows
    // cover a month end, the first days of a month and the change of year.
    QTest::newRow("mid March") << QDate(2024, 3, 15) << QDate(2024, 4, 8);
    // Adding a month to 31 January must not run past February, which has no day 31.
    QTest::newRow("end of January") << QDate(2024, 1, 31) << QDate(2024, 2, 8);
    QTest::newRow("2 April") << QDate(2024, 4, 2) << QDate(2024, 5, 8);
    QTest::newRow("December") << QDate(2024, 12, 20) << QDate(2025, 1, 8);
}

void TestBoardRules::fiscalRelease()
{
    QFETCH(QDate, today);
    QFETCH(QDate, release);
    QCOMPARE(ClientEvaluator::fiscalRelease(today), release);
}

void TestBoardRules::legendCaption_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("caption");
    // 57 / 80 = 0.7125, shown with a decimal comma and two places.
    QTest::newRow("57 of 80") << 57 << 80 << "Clientes OK (57) 71,25 %";
    QTest::newRow("0 of 80") << 0 << 80 << "Clientes OK (0) 0,00 %";
    // A total of zero must give 0,00 and not the result of a division by zero.
    QTest::newRow("empty board") << 0 << 0 << "Clientes OK (0) 0,00 %";
    QTest::newRow("all") << 3 << 3 << "Clientes OK (3) 100,00 %";
    // The count is printed without a thousands separator, while the percentage still follows the
    // Brazilian decimal comma.
    QTest::newRow("count without grouping") << 1234 << 2000 << "Clientes OK (1234) 61,70 %";
}

void TestBoardRules::legendCaption()
{
    QFETCH(int, count);
    QFETCH(int, total);
    QFETCH(QString, caption);
    QCOMPARE(LegendStrip::caption(QStringLiteral("Clientes OK ("), count, total), caption);
}

void TestBoardRules::counters()
{
    BoardCounters c;
    c.waiting = 1;
    // startRefresh() moves the old count into previousWaiting and sets waiting back to zero, so
    // the new refresh can count from the start.
    c.startRefresh();
    QCOMPARE(c.previousWaiting, 1);
    QCOMPARE(c.waiting, 0);
    c.waiting = 2;
    // The alert is about a rise: 2 now against 1 before. Once acknowledged it stays quiet, and a
    // later fall to 1 does not raise it again.
    QVERIFY(c.alertDue());
    c.acknowledge();
    QVERIFY(!c.alertDue());
    c.waiting = 1;
    QVERIFY(!c.alertDue());
}

// One client row per case, evaluated against the references of the fixture.
void TestBoardRules::evaluation_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("versionCheck");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("releases");
    QTest::addColumn<QString>("hintHas");

    // An invalid QColor stands for no background of its own.
    const QColor none;
    const QVariant null = BoardFixture::nullDate();
    const QDate before = QDate(2024, 1, 31);
    QTest::newRow("in order") << QVariantMap{} << false << false << ClientEvaluator::kGreen << none << true << "";
    // Each exemption flag takes its check out of play, so the missing SPED and the balance date of
    // 2010 neither change the colours nor hold back the fiscal release.
    QTest::newRow("all four flags set, old dates")
        << QVariantMap{{"desobrigado_sped", 1},
                       {"desobrigado_nfe", 1},
                       {"desobrigado_nfce", 1},
                       {"desobrigado_balanco", 1},
                       {"ult_sped", null},
                       {"ultimo_balanco", null},
                       {"ultimo_balanco_ok", QDate(2010, 1, 1)}}
        << false << false << ClientEvaluator::kGreen << none << true << "Cliente não apresenta SPED";
    QTest::newRow("NULL SPED date") << QVariantMap{{"ult_sped", null}} << false << false << ClientEvaluator::kBlack
                                    << none << false << "SPED ainda não foi apresentado.";
    QTest::newRow("SPED on the reference date") << QVariantMap{{"ult_sped", QDate(2024, 2, 29)}} << false << false
                                                << ClientEvaluator::kGreen << none << true << "";
    QTest::newRow("flag 2 is not set") << QVariantMap{{"desobrigado_nfe", 2}, {"ult_xml_nfe", before}} << false << false
                                       << ClientEvaluator::kBlack << none << false
                                       << "XMLs das NFEs ainda não foram apresentados na contabilidade.";
    QTest::newRow("flag NULL is not set")
        << QVariantMap{{"desobrigado_nfce", QVariant()}, {"ult_gerencial_nfce", before}} << false << false
        << ClientEvaluator::kBlack << none << false
        << "Gerencial das NFECs ainda não foi apresentado na contabilidade.";
    // Purple needs the balance itself to be in order while ultimo_balanco_ok is behind the
    // reference of 31/12/2016. It also holds back the release.
    QTest::newRow("to unload") << QVariantMap{{"ultimo_balanco_ok", QDate(2015, 12, 31)}} << false << false
                               << ClientEvaluator::kPurple << none << false << "";
    // An overdue movement outranks the purple state: same balance date as the row above, but the
    // text is black.
    QTest::newRow("to unload and movement due")
        << QVariantMap{{"ultimo_balanco_ok", QDate(2015, 12, 31)}, {"ult_xml_nfce", before}} << false << false
        << ClientEvaluator::kBlack << none << false << "XMLs das NFECs ainda não foram apresentados na contabilidade.";
    // A missing balance shows only in the background; the text stays green and the release is not
    // held back.
    QTest::newRow("both balance dates NULL")
        << QVariantMap{{"ultimo_balanco", null}, {"ultimo_balanco_ok", null}} << false << false
        << ClientEvaluator::kGreen << ClientEvaluator::kYellow << true << "Balanço Fiscal ainda não foi apresentado.";
    QTest::newRow("waiting in order") << QVariantMap{{"ag_atend_texto", "Impressora parou"}} << true << false
                                      << ClientEvaluator::kRed << none << true
                                      << "Aguardando atendimento: Impressora parou";
    // Both backgrounds would apply here, and light blue wins over the yellow of an overdue
    // balance.
    QTest::newRow("outdated and balance due")
        << QVariantMap{{"versao", "2019.12.31.9"},
                       {"ultimo_balanco", QDate(2015, 12, 31)},
                       {"ultimo_balanco_ok", QDate(2015, 12, 31)}}
        << false << true << ClientEvaluator::kGreen << ClientEvaluator::kLightBlue << true << "Versão: 2019.12.31.9";
    QTest::newRow("old version without the check")
        << QVariantMap{{"versao", "2019.12.31.9"}} << false << false << ClientEvaluator::kGreen << none << true << "";
    QTest::newRow("version without digits") << QVariantMap{{"versao", "beta"}} << false << true
                                            << ClientEvaluator::kGreen << ClientEvaluator::kLightBlue << true << "";
}

void TestBoardRules::evaluation()
{
    QFETCH(QVariantMap, columns);
    QFETCH(bool, waiting);
    QFETCH(bool, versionCheck);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(bool, releases);
    QFETCH(QString, hintHas);

    // Declared before the connection and the dataset, so it is destroyed after them.
    TestDatabase db(QStringLiteral("rules"));
    // A client in order, changed by the case's columns.
    BoardFixture::insertClient(db, QStringLiteral("1"), columns);

    Connection connection;
    connection.setSettings(db.settings());
    Dataset clients(&connection, QStringLiteral("zqueryclientes"));
    clients.setSql(QStringLiteral("select * from clientes"));
    clients.open();
    const ClientEvaluator evaluator(clients.fieldNames(), clients.objectName());
    // The minimum version is not set here, so the rows with the version check rely on the default
    // held by Inputs.
    ClientEvaluator::Inputs inputs;
    inputs.movementReference = QDate(2024, 2, 29);
    inputs.balanceReference = QDate(2016, 12, 31);
    inputs.versionCheck = versionCheck;
    const ClientEvaluator::Result r = evaluator.evaluate(clients.rows(), 0, waiting, inputs);
    QCOMPARE(r.textColor, text);
    QCOMPARE(r.background, background);
    QCOMPARE(r.releasesFiscal(), releases);
    // The hint is a list of lines and contains() compares whole lines, so hintHas must be a full
    // line and not a part of one. An empty hintHas leaves the hint unchecked.
    if (!hintHas.isEmpty())
        QVERIFY2(r.hint.contains(hintHas), qPrintable(r.hint.join('|')));
}

void TestBoardRules::hintLines()
{
    TestDatabase db(QStringLiteral("hint"));
    db.execBound(QStringLiteral("insert into clientes (cnpj, nomefantasia, razaosocial, cidade, estado, telefone, "
                                "liberado_fiscal, versao, ult_sped, data_hora_ult_sped, ult_xml_nfe, ult_xml_nfce, "
                                "ult_gerencial_nfe, ult_gerencial_nfce, data_hora_ult_acesso, ultimo_balanco, "
                                "ultimo_balanco_ok, data_ult_backup, hora_ult_backup, desobrigado_sped) "
                                "values ('11.111.111/0001-11', 'Padaria Sol', 'SOL LTDA', 'Maringá', 'PR', "
                                "'(44) 3030-3030', '2024-03-08', '2024.01.10.1', '2024-01-31', "
                                "'Manual Ana - 31/01/2024', '2024-02-29', '2024-02-29', '2024-02-29', '2024-02-29', "
                                "' - ', '2016-12-31', '2016-12-31', '2024-03-14', '22:10:00', 0)"),
                 {});
    Connection connection;
    connection.setSettings(db.settings());
    Dataset clients(&connection, QStringLiteral("zqueryclientes"));
    clients.setSql(QStringLiteral("select * from clientes"));
    clients.open();
    // The members are filled by position: movement reference, balance reference, version check,
    // minimum version. With the check off and the client not waiting, neither of those two
    // messages may appear in the list.
    ClientEvaluator::Inputs inputs{QDate(2024, 2, 29), QDate(2016, 12, 31), false, 202001011};
    const QStringList hint =
        ClientEvaluator(clients.fieldNames(), clients.objectName()).evaluate(clients.rows(), 0, false, inputs).hint;
    const QStringList expected = {
        "11.111.111/0001-11",
        "Padaria Sol",
        "SOL LTDA",
        "Maringá - PR",
        "-- Telefone: (44) 3030-3030",
        "Lib. Fiscal: 08/03/2024",
        "********************************",
        "Versão: 2024.01.10.1",
        "Ultimo Sped: 31/01/2024",
        "Data e Hora do último Sped: Manual Ana - 31/01/2024",
        "Ultimo XML NFE: 29/02/2024",
        "Ultimo XML NFCE: 29/02/2024",
        "Ultimo Gerencial NFE: 29/02/2024",
        "Ultimo Gerencial NFCE: 29/02/2024",
        "Data e Hora do último acesso ao sistema: ",
        "Data do último balanço apresentado: 31/12/2016",
        "Data do último Backup: 14/03/2024 - 22:10:00",
        "********************************",
        "SPED ainda não foi apresentado.",
    };
    // The whole list is compared, so order and separators count as well. The stored access text '
    // - ' comes out as an empty value, and the SPED of 31/01/2024 lies before the reference of
    // 29/02/2024, which adds the last line.
    QCOMPARE(hint, expected);
}

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included after it;
// without that line the program does not link.
QTEST_MAIN(TestBoardRules)
#include "TestBoardRules.moc"
