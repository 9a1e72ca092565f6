// The date and text helpers behind the statements and the board.
#include "CellText.h"
#include "Helpers.h"
#include "MonitorPage.h"

#include <QtTest>

// Checks the date and text helpers by comparing their results with fixed expected values, without
// a window, a database or the system clock. Most cases come in pairs: QtTest first calls the slot
// ending in _data to fill a table, then runs the slot of the plain name once for each row. The
// column names are the link between the two, since QFETCH looks a value up by the name and type
// given to addColumn. No state passes from one row to the next, so a case can be added as a row
// alone.
class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void typedDate_data();
    void typedDate();
    void datetosql_data();
    void datetosql();
    void lastDayOfMonth_data();
    void lastDayOfMonth();
    void nextMonth_data();
    void nextMonth();
    void firstDayOfMonth();
    void menorDataValida_data();
    void menorDataValida();
    void somenteNumero_data();
    void somenteNumero();
    void removeAcento_data();
    void removeAcento();
    void movementReference_data();
    void movementReference();
};

void TestHelpers::datetosql_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");
    // The quotes are part of the expected text: the result goes into a statement as a finished
    // literal, so callers must not quote it again.
    QTest::newRow("6 Feb 2020") << QDate(2020, 2, 6) << "'2020/02/06'";
    QTest::newRow("31 Dec 1999") << QDate(1999, 12, 31) << "'1999/12/31'";
    // The year is padded with zeros, so 800 gives '0800/01/02' and not '800/01/02'.
    QTest::newRow("year below 1000 keeps four digits") << QDate(800, 1, 2) << "'0800/01/02'";
}

void TestHelpers::datetosql()
{
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(Helpers::datetosql(date), expected);
}

void TestHelpers::lastDayOfMonth_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("leap February") << QDate(2020, 2, 15) << QDate(2020, 2, 29);
    QTest::newRow("common February") << QDate(2021, 2, 15) << QDate(2021, 2, 28);
    QTest::newRow("last day of December") << QDate(2020, 12, 31) << QDate(2020, 12, 31);
    QTest::newRow("first of January") << QDate(2021, 1, 1) << QDate(2021, 1, 31);
    QTest::newRow("31st before a 30-day month") << QDate(2024, 3, 31) << QDate(2024, 3, 31);
    // 2100 divides by 100 but not by 400, so its February has 28 days; a plain test for division
    // by four would give 29.
    QTest::newRow("century not leap") << QDate(2100, 2, 10) << QDate(2100, 2, 28);
}

void TestHelpers::lastDayOfMonth()
{
    QFETCH(QDate, date);
    QFETCH(QDate, expected);
    QCOMPARE(Helpers::LastDayOfMonth(date), expected);
}

void TestHelpers::nextMonth_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("expected");
    // The day is cut to the length of the target month: 31 January 2021 gives 28 February and does
    // not spill over into 3 March.
    QTest::newRow("31 Jan to 28 Feb") << QDate(2021, 1, 31) << QDate(2021, 2, 28);
    QTest::newRow("31 Jan leap to 29 Feb") << QDate(2020, 1, 31) << QDate(2020, 2, 29);
    QTest::newRow("31 Mar to 30 Apr") << QDate(2020, 3, 31) << QDate(2020, 4, 30);
    QTest::newRow("December to January") << QDate(2020, 12, 15) << QDate(2021, 1, 15);
}

void TestHelpers::nextMonth()
{
    QFETCH(QDate, date);
    QFETCH(QDate, expected);
    QCOMPARE(Helpers::NextMonth(date), expected);
}

void TestHelpers::firstDayOfMonth()
{
    QCOMPARE(Helpers::FirstDayOfMonth(QDate(2020, 2, 29)), QDate(2020, 2, 1));
    // A date already on the first comes back as it is and does not slip to the month before.
    QCOMPARE(Helpers::FirstDayOfMonth(QDate(2021, 1, 1)), QDate(2021, 1, 1));
}

void TestHelpers::menorDataValida_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("valid as given") << 2021 << 6 << 15 << QDate(2021, 6, 15);
    // A day past the end of the month falls back to the last real day: 30 February 2020 gives the
    // 29th, as 2020 is a leap year.
    QTest::newRow("30 Feb leap") << 2020 << 2 << 30 << QDate(2020, 2, 29);
    QTest::newRow("31 Apr") << 2021 << 4 << 31 << QDate(2021, 4, 30);
    QTest::newRow("31 Feb common") << 2021 << 2 << 31 << QDate(2021, 2, 28);
}

void TestHelpers::menorDataValida()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, expected);
    QCOMPARE(Helpers::MenorDataValida(year, month, day), expected);
}

void TestHelpers::somenteNumero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("version with letter") << "1.2.3b"
                                         << "123";
    QTest::newRow("full version") << "2020.01.01.1"
                                  << "202001011";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no digits") << "beta"
                               << "";
    // The middle character is a decimal digit to Unicode, so a filter built on QChar::isDigit
    // would keep it. The helper must keep ASCII 0 to 9 alone.
    QTest::newRow("non-ASCII digits dropped") << QString::fromUtf8("1٢3") << "13";
}

void TestHelpers::somenteNumero()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Helpers::somenteNumero(text), expected);
}

void TestHelpers::removeAcento_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("São Paulo") << QStringLiteral("São Paulo") << "Sao Paulo";
    QTest::newRow("Conceição") << QStringLiteral("Conceição") << "Conceicao";
    // A double quote turns into a blank and is not removed, which leaves two blanks before the A
    // and one at the end.
    QTest::newRow("double quote") << QStringLiteral("Loja \"A\"") << "Loja  A ";
    QTest::newRow("every table letter") << QStringLiteral("àâêôûãõáéíòóúçüÀÂÊÔÛÃÕÁÉÍÒÓÚÇÜ")
                                        << "aaeouaoaeiooucuAAEOUAOAEIOOUCU";
    QTest::newRow("letters outside the table stay") << QStringLiteral("ñèÌ") << QStringLiteral("ñèÌ");
}

void TestHelpers::removeAcento()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString result = Helpers::RemoveAcento(text);
    QCOMPARE(result, expected);
    // Characters are replaced one for one, so the length holds. This also catches a row whose
    // expected text was typed too short or too long.
    QCOMPARE(result.size(), text.size());
}

void TestHelpers::movementReference_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");
    // The expected date is the last day of the month before today: 31 March 2020 gives 29
    // February, and a January day goes back to 31 December of the previous year.
    QTest::newRow("31 Mar 2020") << QDate(2020, 3, 31) << QDate(2020, 2, 29);
    QTest::newRow("15 Jan 2021") << QDate(2021, 1, 15) << QDate(2020, 12, 31);
    QTest::newRow("1 Mar 2021") << QDate(2021, 3, 1) << QDate(2021, 2, 28);
}

void TestHelpers::movementReference()
{
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    QCOMPARE(MonitorPage::movementReferenceFor(today), expected);
}

void TestHelpers::typedDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date"); // invalid: not a date
    QTest::newRow("regional short format") << "15/03/2024" << QDate(2024, 3, 15);
    QTest::newRow("blanks around") << " 15/03/2024 " << QDate(2024, 3, 15);
    QTest::newRow("day and month of one digit") << "5/3/2024" << QDate(2024, 3, 5);
    QTest::newRow("ISO") << "2024-03-15" << QDate(2024, 3, 15);
    // Unlike menorDataValida, typed text is not moved to the nearest real day: 31/02 is refused.
    QTest::newRow("no such day") << "31/02/2024" << QDate();
    // 15 is no month, and the text is not tried again with the month first.
    QTest::newRow("month first") << "03/15/2024" << QDate();
    QTest::newRow("words") << "ontem" << QDate();
}

void TestHelpers::typedDate()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QCOMPARE(CellText::dateFromText(typed), date);
}

// No widget is created here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestHelpers)
#include "TestHelpers.moc"
