// The board on a wall screen: whether what it shows is current, how it
// recovers by itself when the server comes back, the full screen, finding a
// client, and the pages a TV turns by itself.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardProfile.h"
#include "BoardView.h"
#include "ClientSearch.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "LegendStrip.h"
#include "MainWindow.h"
#include "RefreshSchedule.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

// Runs the board inside the real main window and checks what a wall screen shows: the freshness
// text, the stale colours, the search marks, the full screen and the turning pages. Tests that
// need the board build a BoardFixture of their own, which supplies the window, the rows and a
// connection. Where time matters, the board's clock is replaced by a lambda over a local variable,
// and the order is fixed: move the clock, call refreshOnTimer(), wait for the refresh, then
// compare. Tests that halt the server hold a scope guard that resumes it, because the tests after
// them need it.
class TestBoardWall : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and each data row, so scripted dialogs are
    // switched on again whatever ran before.
    void init() { Dialogs::setScripted(true); }
    void firstTickWithinInterval();
    void staleWhileServerAwayThenLive();
    void searchFolding_data();
    void searchFolding();
    void searchOnBoard_data();
    void searchOnBoard();
    void searchAfterOutage();
    void fullScreenKey();
    void fullScreenFromStart_data();
    void fullScreenFromStart();
    void pagesTurnOnWideTv();
};

namespace {
// Puts a time on the fixture's fixed day, so expected texts such as 10:02 do not depend on the day
// the tests run.
QDateTime onDay(const QTime& time)
{
    return QDateTime(BoardFixture::kToday, time);
}

// Turns box indexes into cnpjs by taking the first line of each box's hint, so it relies on the
// hint beginning with the cnpj. The order of the indexes is kept, which lets a comparison with the
// result check the board order too.
QStringList cnpjsOf(BoardFixture& f, const QVector<int>& items)
{
    QStringList cnpjs;
    for (const int i : items)
        cnpjs << f.board().boardView()->hint(i).section(QLatin1Char('\n'), 0, 0);
    return cnpjs;
}
} // namespace

void TestBoardWall::firstTickWithinInterval()
{
    // The program's own timer: its first tick falls within the interval, and
    // the title line counts down to that tick; after it, the interval.
    BoardFixture f(QStringLiteral("wall_spread"));
    QDateTime now = onDay(QTime(9, 0));
    // The lambda holds now by reference, so assigning to now moves the board's time without any
    // waiting.
    f.board().setClock([&now] { return now; });
    f.board().startRefreshTimer();
    f.board().controls.autoRefreshBox->setChecked(true);
    QTimer* timer = f.form().boardPage->refreshTimer();
    QVERIFY(timer->isActive());
    QVERIFY2(timer->interval() < 120000, qPrintable(QString::number(timer->interval())));
    // Milliseconds are rounded up to whole seconds: 45001 ms gives (45001 + 999) / 1000 = 46,
    // while 45000 ms gives 45. The countdown therefore does not show 0 while part of a second is
    // left.
    QCOMPARE(f.board().refreshSchedule().secondsLeft(now), (timer->interval() + 999) / 1000);
    // The tick is made with the box unchecked, and the timer must still be active afterwards with
    // the full interval. Keeping the timer going does not depend on automatic refreshing being on.
    f.board().controls.autoRefreshBox->setChecked(false);
    // Moves the clock to the moment the first tick was due, so the 120 s compared below are
    // counted from the tick itself.
    now = now.addMSecs(timer->interval());
    f.board().refreshOnTimer();
    QCOMPARE(timer->interval(), 120000);
    QVERIFY(timer->isActive());
    QCOMPARE(f.board().refreshSchedule().secondsLeft(now), 120);
}

// Takes one board through a good refresh at 10:00, four failed ticks and a recovery at 10:05:45.
// The stale text holds two times that must not move during the four tries: 10:02, when the first
// attempt failed, and 10:00, when the data on the screen was read.
void TestBoardWall::staleWhileServerAwayThenLive()
{
    BoardFixture f(QStringLiteral("wall_stale"));
    QDateTime now = onDay(QTime(10, 0));
    f.board().setClock([&now] { return now; });
    f.insertClient(QStringLiteral("1"));
    f.insertClient(QStringLiteral("2"), {{QStringLiteral("ult_sped"), BoardFixture::nullDate()}});
    f.board().controls.autoRefreshBox->setChecked(true);
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 2);
    QCOMPARE(f.board().freshnessText(), QStringLiteral(" - Atualizado às 10:00:00 - Próxima em 120 s"));
    QVERIFY(!f.board().titleBand->autoFillBackground());
    QVERIFY(!f.board().legend()->isStale());
    // Taken while the server still answers. Each failed attempt must leave the boxes with exactly
    // these texts, so this has to come before the halt.
    const QStringList liveBoxes = f.boxTexts();
    f.board().showCountsAndAlert();
    // The count from the good refresh, compared again after the failed attempts to show that the
    // legend does not fall back to zero or to nothing.
    const QString okCount = f.board().legend()->okBox->text();

    QVERIFY(TestDatabase::serverCommand(QStringLiteral("halt")));
    // Whatever happens below, the later tests get their server back.
    auto back = qScopeGuard([] { TestDatabase::serverCommand(QStringLiteral("resume")); });

    // The timer's ticks come sooner, and the boxes of the last good refresh stay, marked.
    const struct {
        // The clock at the attempt, which is the time before it plus the delay set by the failure
        // before it: 10:02:00 + 15 s = 10:02:15, + 30 s = 10:02:45, + 60 s = 10:03:45.
        QTime time;
        // Milliseconds the timer must wait after this failure. The delay doubles from 15000 and
        // ends at 120000, which is also the interval after a good refresh.
        int nextDelay;
        // The end of the freshness text. It has to name the same delay as nextDelay, in seconds.
        QString countdown;
    } tries[] = {
        {QTime(10, 2, 0), 15000, QStringLiteral("Nova tentativa em 15 s")},
        {QTime(10, 2, 15), 30000, QStringLiteral("Nova tentativa em 30 s")},
        {QTime(10, 2, 45), 60000, QStringLiteral("Nova tentativa em 60 s")},
        {QTime(10, 3, 45), 120000, QStringLiteral("Nova tentativa em 120 s")},
    };
    for (const auto& attempt : tries) {
        now = onDay(attempt.time);
        // Emptied before the tick, so that the error found afterwards belongs to this attempt and
        // not to the one before it.
        f.board().statusPanel(1)->clear();
        f.board().refreshOnTimer();
        f.waitForRefresh();
        QVERIFY2(f.board().statusPanel(1)->text().startsWith(QStringLiteral("Erro: ")),
                 qPrintable(f.board().statusPanel(1)->text()));
        QCOMPARE(f.boxTexts(), liveBoxes);
        // A failed attempt is over, so there is nothing left to cancel and the button must not
        // stay on the wall.
        QVERIFY(f.board().controls.cancelRefreshButton->isHidden());
        QCOMPARE(f.form().boardPage->refreshTimer()->interval(), attempt.nextDelay);
        QVERIFY(f.form().boardPage->refreshTimer()->isActive());
        QCOMPARE(f.board().freshnessText(),
                 QStringLiteral(" - Sem atualização desde 10:02 — dados de 10:00 - ") + attempt.countdown);
        // A palette colour is painted only while the fill is on, so the stale mark needs both this
        // flag and the colour on the next line. On a live board the fill is off.
        QVERIFY(f.board().titleBand->autoFillBackground());
        QCOMPARE(f.board().titleBand->palette().color(QPalette::Window), LegendStrip::kStaleBackground);
        QVERIFY(f.board().legend()->isStale());
        QVERIFY(f.board().legend()->okBox->font().italic());
        QCOMPARE(f.board().legend()->toolTip(), QStringLiteral("Sem atualização desde 10:02 — dados de 10:00"));
    }
    // The legend's timer goes on with the counts of the last good refresh.
    f.board().showCountsAndAlert();
    QCOMPARE(f.board().legend()->okBox->text(), okCount);

    // The resume is sent by hand from here, with its result checked. Dismissing the guard keeps
    // the command from being sent a second time at the end of the test.
    back.dismiss();
    QVERIFY(TestDatabase::serverCommand(QStringLiteral("resume")));
    // Only the fixture's own connection is renewed here, since insertClient() needs it. The board
    // gets no such help and has to reach the server through its own tick.
    f.db().reconnect();
    // A third client, so that a box count of 3 proves the rows were read again and are not the two
    // kept during the outage.
    f.insertClient(QStringLiteral("3"));

    // The next tick finds the server and the board is live again, with no person involved.
    now = onDay(QTime(10, 5, 45));
    f.board().statusPanel(1)->clear();
    f.board().refreshOnTimer();
    f.waitForRefresh();
    QCOMPARE(f.board().statusPanel(1)->text(), QString());
    QCOMPARE(f.board().boardView()->boxCount(), 3);
    // The last failed attempt also left 120000 here, so the interval alone does not prove the
    // recovery. The freshness text and the missing stale marks do.
    QCOMPARE(f.form().boardPage->refreshTimer()->interval(), 120000);
    QCOMPARE(f.board().freshnessText(), QStringLiteral(" - Atualizado às 10:05:45 - Próxima em 120 s"));
    QVERIFY(!f.board().titleBand->autoFillBackground());
    QVERIFY(!f.board().legend()->isStale());
    QVERIFY(!f.board().legend()->okBox->font().italic());
    QCOMPARE(f.board().legend()->toolTip(), QString());
}

// Each row gives the typed text, the stored text and whether they match. A match may start in the
// middle of the stored text: 345678 is found in 12.345.678/0001-90 once the marks are left out and
// the digits read 12345678000190.
void TestBoardWall::searchFolding_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("accents and case") << "sao joao"
                                      << "Mercado São João" << true;
    QTest::newRow("accents typed, none stored") << "AÇAÍ"
                                                << "ACAI TROPICAL" << true;
    // With accents, marks and blanks ignored, both sides read paocia, so the ampersand between the
    // two words does not get in the way.
    QTest::newRow("punctuation and spaces") << "pao cia"
                                            << "Pão & Cia." << true;
    QTest::newRow("cnpj digits") << "345678"
                                 << "12.345.678/0001-90" << true;
    QTest::newRow("cnpj typed with its marks") << "345.678/0001"
                                               << "12.345.678/0001-90" << true;
    QTest::newRow("quote and backslash") << "obrien filial"
                                         << "O'Brien\\Filial" << true;
    QTest::newRow("4-byte characters kept") << "cafe"
                                            << "Café 🍕" << true;
    QTest::newRow("not there") << "padaria"
                               << "Pão & Cia." << false;
    // Marks alone leave nothing to search for. An empty text is contained in any text, so without
    // a rule for this case such input would mark the whole board.
    QTest::newRow("nothing typed matches nothing") << " .-/ "
                                                   << "Pão & Cia." << false;
}

// Tests ClientSearch by itself, with no fixture, so these rows need neither a window nor the
// server.
void TestBoardWall::searchFolding()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QCOMPARE(ClientSearch(typed).matches(text), matches);
}

// The found cnpjs stand in board order, because the first of them is also the one Enter must
// select first. An empty list means that no box is marked and Enter selects nothing.
void TestBoardWall::searchOnBoard_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("trade name, accents and punctuation") << "pao cia" << QStringList{"11.111.111/0001-11"};
    QTest::newRow("company name") << "padaria do ze" << QStringList{"11.111.111/0001-11"};
    QTest::newRow("cnpj digits") << "22222222" << QStringList{"22.222.222/0001-22"};
    QTest::newRow("name written with markup") << "açaí" << QStringList{"22.222.222/0001-22"};
    QTest::newRow("several, in board order") << "mercado" << QStringList{"33.333.333/0001-33", "44.444.444/0001-44"};
    QTest::newRow("none") << "farmacia" << QStringList{};
}

// Takes one search from Ctrl+F to Esc over four clients, typing into the box as a user would. The
// window is shown first because shortcuts and keyboard focus need a visible window.
void TestBoardWall::searchOnBoard()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    BoardFixture f(QStringLiteral("wall_search"));
    const auto client = [&](const QString& cnpj, const QString& trade, const QString& company, const QString& city) {
        f.insertClient(cnpj, {{QStringLiteral("nomefantasia"), trade},
                              {QStringLiteral("razaosocial"), company},
                              {QStringLiteral("cidade"), city}});
    };
    client(QStringLiteral("11.111.111/0001-11"), QStringLiteral("Pão & Cia."), QStringLiteral("PADARIA DO ZÉ LTDA"),
           QStringLiteral("Curitiba"));
    // The tags are part of the stored name. The row that types açaí checks that they do not keep
    // the client from being found.
    client(QStringLiteral("22.222.222/0001-22"), QStringLiteral("<b>Açaí</b> Tropical"), QStringLiteral("TROPICAL ME"),
           QStringLiteral("Curitiba"));
    client(QStringLiteral("33.333.333/0001-33"), QStringLiteral("Mercado O'Brien\\Filial"),
           QStringLiteral("OBRIEN LTDA"), QStringLiteral("Londrina"));
    client(QStringLiteral("44.444.444/0001-44"), QStringLiteral("Mercado Central"), QStringLiteral("CENTRAL SA"),
           QStringLiteral("Maringá"));
    QVERIFY(f.showBoard());
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 4);

    QTest::keyClick(&f.form(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* box = f.board().searchBox();
    QVERIFY(box->isVisible());
    QVERIFY(box->hasFocus());
    // Each character is sent as text with an unknown key, so that letters such as ç and í reach
    // the box without needing a key code.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(cnpjsOf(f, f.board().searchMatches()), found);
    const BoardView* view = f.board().boardView();
    // Goes through all boxes, not only the found ones, so a mark on a box that does not match
    // fails as well as a missing mark.
    for (int i = 0; i < view->count(); ++i)
        QCOMPARE(view->isMarked(i), f.board().searchMatches().contains(i));

    // Enter selects the first match as a click would; the next Enter the next one.
    QTest::keyClick(box, Qt::Key_Return);
    if (found.isEmpty()) {
        QCOMPARE(f.board().selectedCnpj(), QString());
    } else {
        QCOMPARE(f.board().selectedCnpj(), found.first());
        QVERIFY(f.board().statusPanel(0)->text().startsWith(QStringLiteral("Cnpj Selecionado: ") + found.first()));
        // The Enter that the error recovery sends after an error is not the user's.
        ErrorRecovery::guard(&f.board(), [] { throw std::runtime_error("servidor fora do ar"); });
        // Delivers the events that are waiting before the selection is compared. Otherwise the
        // check could pass just because the recovery's Enter had not arrived yet.
        QCoreApplication::processEvents();
        QCOMPARE(f.board().selectedCnpj(), found.first());
        QTest::keyClick(box, Qt::Key_Return);
        // With two matches the next Enter goes to the second, so mercado moves from
        // 33.333.333/0001-33 to 44.444.444/0001-44. With one match value() falls back to the
        // first, so pao cia stays on the same client.
        QCOMPARE(f.board().selectedCnpj(), found.value(1, found.first()));
    }

    // Esc closes the search and takes the marks away; the refresh is not touched.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    for (int i = 0; i < view->count(); ++i)
        QVERIFY(!view->isMarked(i));
    QCOMPARE(f.board().boardView()->boxCount(), 4);
}

void TestBoardWall::searchAfterOutage()
{
    // A wall refreshing by itself; the server goes away, F6 fails, the server
    // comes back and the next tick recovers. The search then works as before,
    // and the error is gone from the status line.
    BoardFixture f(QStringLiteral("wall_outage_search"));
    QDateTime now = onDay(QTime(10, 0));
    f.board().setClock([&now] { return now; });
    f.insertClient(QStringLiteral("11.111.111/0001-11"),
                   {{QStringLiteral("nomefantasia"), QStringLiteral("Mercado Um")}});
    f.insertClient(QStringLiteral("22.222.222/0001-22"),
                   {{QStringLiteral("nomefantasia"), QStringLiteral("Açougue Dois")}});
    QVERIFY(f.showBoard());
    f.board().controls.autoRefreshBox->setChecked(true);
    f.refresh();
    // Selects the first client with a click in the middle of its box. The search after the outage
    // has to move the selection to the other client, so the final check cannot pass on an old
    // selection.
    QTest::mouseClick(f.board().boardView(), Qt::LeftButton, {},
                      f.board().boardView()->item(f.boxOf(QStringLiteral("11.111.111/0001-11"))).rect.center());
    QCOMPARE(f.board().selectedCnpj(), QStringLiteral("11.111.111/0001-11"));

    QVERIFY(TestDatabase::serverCommand(QStringLiteral("halt")));
    auto back = qScopeGuard([] { TestDatabase::serverCommand(QStringLiteral("resume")); });
    // The two failures come from F6 and not from the timer. The tick that recovers the board
    // follows at 10:02:45.
    for (const QTime& at : {QTime(10, 2), QTime(10, 2, 15)}) {
        now = onDay(at);
        QTest::keyClick(&f.form(), Qt::Key_F6);
        f.waitForRefresh();
        // Lets whatever the error handling has posted arrive now, so that it cannot end up in the
        // search box later in the test.
        QCoreApplication::processEvents();
        QVERIFY2(f.board().statusPanel(1)->text().startsWith(QStringLiteral("Erro: ")),
                 qPrintable(f.board().statusPanel(1)->text()));
    }
    back.dismiss();
    QVERIFY(TestDatabase::serverCommand(QStringLiteral("resume")));
    f.db().reconnect();
    now = onDay(QTime(10, 2, 45));
    f.board().refreshOnTimer();
    f.waitForRefresh();
    QCoreApplication::processEvents();
    QVERIFY(!f.board().legend()->isStale());
    QCOMPARE(f.board().statusPanel(1)->text(), QString());

    QTest::keyClick(&f.form(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* box = f.board().searchBox();
    QVERIFY(box->hasFocus());
    // The typed text is plain ASCII and still has to find Açougue Dois, so this also shows that
    // folding works after the outage.
    QTest::keyClicks(box, QStringLiteral("acougue"));
    QCOMPARE(f.board().searchMatches().size(), 1);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(f.board().selectedCnpj(), QStringLiteral("22.222.222/0001-22"));
    QVERIFY(f.board().statusPanel(0)->text().startsWith(QStringLiteral("Cnpj Selecionado: 22.222.222/0001-22")));
}

void TestBoardWall::fullScreenKey()
{
    BoardFixture f(QStringLiteral("wall_fullscreen"));
    QVERIFY(f.showBoard());
    // Starts from the page at index 0 and not from the one showBoard() left in front, so the later
    // check of the current page says something about F11.
    f.form().pageTabs->setCurrentIndex(0);
    QTabBar* tabs = f.form().pageTabs->tabBar();

    QTest::keyClick(&f.form(), Qt::Key_F11);
    QVERIFY(f.form().isBoardFullScreen());
    // The form's own answer must be right at once, but the window state passes through the window
    // system and can change later. That is why only the state is waited for.
    QTRY_VERIFY(f.form().windowState() & Qt::WindowFullScreen);
    QCOMPARE(f.form().pageTabs->currentWidget(), &f.board());
    QVERIFY(!tabs->isVisible());

    QTest::keyClick(&f.form(), Qt::Key_F11);
    QVERIFY(!f.form().isBoardFullScreen());
    QTRY_VERIFY(!(f.form().windowState() & Qt::WindowFullScreen));
    QVERIFY(tabs->isVisible());

    // Going to another page brings the tabs back.
    QTest::keyClick(&f.form(), Qt::Key_F11);
    QVERIFY(f.form().isBoardFullScreen());
    QTest::keyClick(&f.form(), Qt::Key_F7);
    QVERIFY(!f.form().isBoardFullScreen());
    QVERIFY(tabs->isVisible());
}

void TestBoardWall::fullScreenFromStart_data()
{
    QTest::addColumn<bool>("option"); // --tela-cheia
    QTest::newRow("maximized") << false;
    QTest::newRow("board on the whole screen") << true;
}

void TestBoardWall::fullScreenFromStart()
{
    QFETCH(bool, option);
    BoardFixture f(QStringLiteral("wall_start"));
    f.form().showAtStart(option);
    // Children of a window that is not shown count as not visible, so the tab bar can be checked
    // only after the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&f.form()));
    QCOMPARE(f.form().isBoardFullScreen(), option);
    // The flag test is turned into a bool because QCOMPARE needs both sides to have the same type.
    QCOMPARE(bool(f.form().windowState() & Qt::WindowFullScreen), option);
    QCOMPARE(f.form().pageTabs->tabBar()->isVisible(), !option);
    if (option)
        QCOMPARE(f.form().pageTabs->currentWidget(), &f.board());
}

void TestBoardWall::pagesTurnOnWideTv()
{
    BoardFixture f(QStringLiteral("wall_pages"));
    // seq_1_to_300 is a table of MariaDB's sequence engine holding the numbers 1 to 300, so one
    // statement inserts all the clients. The padding gives cnpjs from 0001 to 0300, all of the
    // same length.
    f.db().exec(QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia, cidade, estado) "
                               "select lpad(seq, 4, '0'), concat('R', seq), concat('Loja ', lpad(seq, 4, '0')), "
                               "'Curitiba', 'PR' from seq_1_to_300"));
    QVERIFY(f.showBoard());
    f.form().showNormal();
    f.form().resize(1920, 1080);
    // The profile follows the size of the window, and the resize takes effect through events, so
    // the test waits for the Tv profile before it fills the board.
    QTRY_COMPARE(f.board().profileIndex(), int(BoardProfile::Tv));
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 300);

    // Three screens of columns: the page timer runs and the title line says where the wall is.
    const BoardProfile& tv = BoardProfile::forIndex(BoardProfile::Tv);
    const BoardView* view = f.board().boardView();
    // Boxes of one column share their left edge, so the size of this set is the number of columns.
    QSet<int> columnLefts;
    for (int i = 0; i < view->count(); ++i)
        columnLefts.insert(view->item(i).rect.left());
    const BoardPage::Paging paging = f.board().paging();
    // Checked before the next line divides by it.
    QVERIFY(paging.columnsPerPage >= 1);
    // Rounds up, so a last page that is only partly filled still counts: 7 columns at 3 a page
    // give (7 + 2) / 3 = 3 pages.
    QCOMPARE(paging.pages, int((columnLefts.size() + paging.columnsPerPage - 1) / paging.columnsPerPage));
    QCOMPARE(paging.pages, 3);
    QVERIFY(f.board().pageTimer()->isActive());
    QCOMPARE(f.board().pageTimer()->interval(), 15000);
    QVERIFY(f.board().freshnessText().endsWith(QStringLiteral(" - página 1 de 3")));
    // The clock's line shows all of it, above the board and clear of the info column.
    f.form().boardPage->showClock();
    QLabel* band = f.board().titleBand;
    QVERIFY(band->text().endsWith(QStringLiteral(" - página 1 de 3")));
    // Wrapped where it is longer than the band, in lines the band holds.
    const QRect needed =
        QFontMetrics(band->font())
            .boundingRect(QRect(0, 0, band->width(), 100000), Qt::AlignHCenter | Qt::TextWordWrap, band->text());
    QVERIFY(needed.width() <= band->width() && needed.height() <= band->height());
    QVERIFY(band->geometry().right() < f.board().findChild<QWidget*>(QStringLiteral("GroupInfo"))->x());

    auto* scroll = f.board().findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
    QVERIFY(scroll);
    // Pages count from 0 in the code and from 1 in the text. Three turns from page 0 go to 1, 2
    // and back to 0, shown as página 2, 3 and 1.
    for (const int page : {1, 2, 0}) {
        f.board().turnPage();
        QCOMPARE(f.board().paging().current, page);
        QVERIFY(f.board().freshnessText().endsWith(QStringLiteral(" - página %1 de 3").arg(page + 1)));
        const int left = scroll->horizontalScrollBar()->value();
        // Every column of the page is whole on the screen, and none of the
        // columns before it shows at all.
        const QRect shown(left, 0, scroll->viewport()->width(), view->height());
        // The left edge of the page's first column: the columns of all pages before it are
        // skipped. With 5 columns a page, page 2 begins 10 column steps after firstLeft.
        const int firstColumn = tv.firstLeft + page * paging.columnsPerPage * tv.columnStep;
        for (int i = 0; i < view->count(); ++i) {
            const QRect box = view->item(i).rect;
            // A box belongs to the page if its left edge lies from firstColumn up to, but not
            // including, the first column of the next page.
            if (box.left() >= firstColumn && box.left() < firstColumn + paging.columnsPerPage * tv.columnStep)
                QVERIFY2(shown.contains(box), qPrintable(QStringLiteral("%1 not in view").arg(view->item(i).text)));
            // Nor any of the columns after it: no half box at the edge.
            if (box.left() < firstColumn || box.left() >= firstColumn + paging.columnsPerPage * tv.columnStep)
                QVERIFY2(!shown.intersects(box),
                         qPrintable(QStringLiteral("%1 in view (page %2 at %3, %4 wide; box at %5)")
                                        .arg(view->item(i).text)
                                        .arg(page)
                                        .arg(left)
                                        .arg(shown.width())
                                        .arg(box.left())));
        }
    }

    // While the search box is open, the wall stays where the search took it.
    f.board().openSearch();
    f.board().turnPage();
    // The loop above ended on page 0, so a turn that was not held back would show 1 here. The same
    // call does give 1 once the search is closed.
    QCOMPARE(f.board().paging().current, 0);
    f.board().closeSearch();
    f.board().turnPage();
    QCOMPARE(f.board().paging().current, 1);

    // On a desk's screen the board scrolls as before: no pages.
    f.form().resize(1360, 749);
    QTRY_COMPARE(f.board().profileIndex(), int(BoardProfile::Computer));
    QVERIFY(!f.board().pageTimer()->isActive());
    QVERIFY(!f.board().freshnessText().contains(QStringLiteral("página")));
}

QTEST_MAIN(TestBoardWall)
#include "TestBoardWall.moc"
