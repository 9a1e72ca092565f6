// The grids of the main window and of the access-log window size their columns
// to what they show: a column is as wide as its title and its values, up to
// forty characters; the widest text column takes the width the others leave; a
// value cut by its column shows whole in a tooltip, as plain text. The ticket
// list keeps "Problema Reclamado" on screen from 1024 × 768 on, the console
// titles its columns with their names, and a column the user widened keeps its
// width when the result is read again.
#include "AccessLogPage.h"
#include "BoardFixture.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "DbGrid.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "MessagesPage.h"
#include "MonitorPage.h"
#include "Settle.h"
#include "ShownText.h"
#include "SqlConsolePage.h"
#include "TicketsPage.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolTip>
#include <QtTest>

namespace {
// The client that carries the long texts. The ticket numbered 100, the access and the message
// added in initTestCase all belong to it, so each grid under test has a row with a value its
// column has to cut.
const QString kCnpj = QStringLiteral("01.277.983/0001-00");
// Values as client installations write them: long, with markup, accents and line breaks.
const QString kLongName =
    QStringLiteral("IRMÃOS FERREIRA COMÉRCIO DE MATERIAIS DE CONSTRUÇÃO E FERRAGENS <b>LTDA</b> & CIA - ME");
const QString kLongProblem =
    QStringLiteral("Prezado cliente, <i>o sistema</i> trava ao emitir a NFC-e & não imprime o cupom <img src=x>; "
                   "já reiniciamos o computador duas vezes e o erro continua na estação do caixa 2.");
// Besides tags and an ampersand, this value holds a line break. rowHolding and the tooltip check
// compare it in full, so a grid that stored or showed a flattened copy would not match.
const QString kLongMessage = QStringLiteral("<h1>Atualização</h1> Prezado cliente, a versão 2024.03.01.1 do "
                                            "sistema está disponível;\n<a href=\"x\">baixe</a> & instale hoje.");
// A title shows whole, and a column is at most forty characters wide (with its margins).
constexpr int kCapChars = 40;
// What a column may have beyond its title's or its widest value's width.
constexpr int kSlack = 16;

// Gives the upper width limit in pixels, worked out from the grid's own font. With an average
// character of 7 pixels it is 40 * 7 + 16 = 296.
int capOf(const QTableView* grid)
{
    return kCapChars * grid->fontMetrics().averageCharWidth() + kSlack;
}

// Finds a column by the title on show, not by a field name, so callers pass "UF" for one grid and
// "estado" for another. The first match wins; -1 means no such title, and callers check for it
// before using the index.
int columnTitled(const QTableView* grid, const QString& title)
{
    const QAbstractItemModel* model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    }
    return -1;
}

// Looks for the exact display text of a cell, so the model has to hand out the whole value even
// when the column paints only part of it. Returns -1 when no row matches.
int rowHolding(const QTableView* grid, int column, const QString& value)
{
    const QAbstractItemModel* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, column).data().toString() == value)
            return r;
    }
    return -1;
}

// The width the column's title and its values (the rows in view) ask for, up to the cap.
int naturalWidth(const QTableView* grid, int column)
{
    // QTableView makes sizeHintForColumn protected while QAbstractItemView has it public, hence
    // the cast. The call is virtual, so the table's own measurement still runs.
    const int wanted = std::max(grid->horizontalHeader()->sectionSizeHint(column),
                                static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(column));
    return std::min(wanted, capOf(grid));
}

// QToolTip offers the text but not the widget, so the tip is found among the top-level windows by
// the class name Qt gives it internally. Returns null when no tip is visible.
QWidget* shownToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    }
    return nullptr;
}

// Builds the text that failed checks print, such as "viewport 900: cnpj=130, estado=50", so that a
// failure shows all the widths at once and not just the one that broke the rule.
QString describeColumns(const QTableView* grid)
{
    QStringList parts;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        parts << QStringLiteral("%1=%2")
                     .arg(grid->model()->headerData(c, Qt::Horizontal).toString())
                     .arg(grid->columnWidth(c));
    return QStringLiteral("viewport %1: %2").arg(grid->viewport()->width()).arg(parts.join(QLatin1String(", ")));
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and each slot ending in _data
// feeds the rows of the test it is named after. All tests share one window and one database, so
// each sets its own window size and reads its grid again. The test that widens a column by hand
// comes last, so its width reaches no other test.
class TestGridColumns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void columnsSizedToContent_data();
    void columnsSizedToContent();
    void spareWidthGoesToWidestText_data();
    void spareWidthGoesToWidestText();
    void consoleTitlesAreColumnNames();
    void ticketListKeepsProblemInView_data();
    void ticketListKeepsProblemInView();
    void widenedColumnKeepsItsWidth();

private:
    // Valid only between initTestCase and cleanupTestCase, while m_f holds the fixture.
    MainWindow& form() { return m_f->form(); }
    void resizeWindow(const QSize& size);
    // Returns null for a name it does not know. The names are the strings in the "grid" column of
    // the data tables, and fill has to know the same ones.
    DbGrid* gridNamed(const QString& grid);
    // Fills the grid as its page does, with the grid in view.
    void fill(const QString& grid);
    void openConsole(const QString& sql);

    std::unique_ptr<BoardFixture> m_f;
};

void TestGridColumns::initTestCase()
{
    m_f = std::make_unique<BoardFixture>(QStringLiteral("grid_columns"));
    m_f->insertClient(kCnpj, {{"razaosocial", kLongName},
                              {"nomefantasia", QStringLiteral("<b>Loja</b> Irmãos")},
                              {"cidade", QStringLiteral("São José dos Pinhais")},
                              {"estado", QStringLiteral("SP")},
                              {"ag_atend_texto", kLongProblem}});
    m_f->insertClient(QStringLiteral("10"), {{"razaosocial", QStringLiteral("Loja Dez")}});
    // The bound values follow the order of the question marks: client, date, problem, company
    // name. The time and the status are written into the statement itself.
    m_f->db().execBound(QStringLiteral("insert into tickets (codigo, cnpj, data, hora, problema, status, nome_empresa) "
                                       "values (100, ?, ?, '10:00:00', ?, 0, ?)"),
                        {kCnpj, BoardFixture::kToday, kLongProblem, kLongName});
    m_f->insertTicket(QStringLiteral("10"), 0);
    m_f->insertAccess(kCnpj, BoardFixture::kToday, QStringLiteral("10:00:00"), QStringLiteral("2024.01.10.1"));
    m_f->db().execBound(QStringLiteral("insert into mensagem (id_msg, cnpj, mensagem, leu, tipo, data_envio, "
                                       "hora_envio) values (1, ?, ?, 0, 1, ?, '09:00:00')"),
                        {kCnpj, kLongMessage, BoardFixture::kToday});
    // The window must really be on screen: viewport widths, visible rows and tooltips are measured
    // on it, and a window never shown has no settled layout.
    form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&form()));
}

void TestGridColumns::cleanupTestCase()
{
    // Must come before the reset, because form() goes through m_f.
    form().accessLogPage->hide();
    m_f.reset();
}

void TestGridColumns::resizeWindow(const QSize& size)
{
    form().resize(size);
    // The window system may apply a new size later, so this waits for it. It fails if the size is
    // never reached, for instance when the window's minimum size is larger. The events processed
    // next let the layouts and grids follow.
    QTRY_COMPARE(form().size(), size);
    QCoreApplication::processEvents();
}

// Brings the console to the front, runs the statement through its button and waits for the data to
// settle. A failed check here returns from this helper only; the calling test goes on unless it
// asks QTest::currentTestFailed().
void TestGridColumns::openConsole(const QString& sql)
{
    form().pageTabs->setCurrentWidget(form().consolePage);
    form().consolePage->statementBox->setPlainText(sql);
    form().consolePage->openButton->click();
    QVERIFY(settle(form().data()));
}

DbGrid* TestGridColumns::gridNamed(const QString& grid)
{
    if (grid == QLatin1String("console"))
        return form().consolePage->resultGrid;
    if (grid == QLatin1String("first page"))
        return form().firstPage->queryGrid;
    if (grid == QLatin1String("activity monitor"))
        return form().monitorPage->clientGrid;
    if (grid == QLatin1String("access log"))
        return form().accessLogPage->accessGrid;
    if (grid == QLatin1String("recipients"))
        return form().messagesPage->recipients;
    if (grid == QLatin1String("ticket list"))
        return form().ticketsPage->ticketGrid;
    return nullptr;
}

void TestGridColumns::fill(const QString& grid)
{
    // The access log is a window of its own and stays open after its row, so it is closed before
    // another grid is filled.
    form().accessLogPage->hide();
    if (grid == QLatin1String("console")) {
        openConsole(QStringLiteral("select * from clientes order by cnpj"));
    } else if (grid == QLatin1String("first page")) {
        form().pageTabs->setCurrentWidget(form().firstPage);
        form().firstPage->showMessagesButton->click();
        QTRY_VERIFY(!form().firstPage->isLoading());
    } else if (grid == QLatin1String("activity monitor")) {
        m_f->refresh();
        form().pageTabs->setCurrentWidget(form().monitorPage);
    } else if (grid == QLatin1String("access log")) {
        AccessLogPage* w = form().accessLogPage;
        w->allClientsChoice->setChecked(true);
        // From the day before up to the fixture's today, a range that includes the access inserted
        // in initTestCase.
        w->fromDateEdit->setDate(BoardFixture::kToday.addDays(-1));
        w->untilDateEdit->setDate(BoardFixture::kToday);
        w->listButton->click();
        // The list is read while this window may still be hidden and the window is shown
        // afterwards, so its columns must come out right in that order too.
        QTRY_VERIFY(!w->isLoading());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    } else if (grid == QLatin1String("recipients")) {
        form().pageTabs->setCurrentWidget(form().messagesPage);
        form().messagesPage->loadClientsButton->click();
        QTRY_VERIFY(!form().messagesPage->isLoading());
    } else if (grid == QLatin1String("ticket list")) {
        TicketsPage* page = form().ticketsPage;
        form().pageTabs->setCurrentWidget(page);
        page->setFilterPosition(8);
        page->listButton->click();
        QTRY_VERIFY(!page->isLoading());
    }
    QVERIFY(settle(form().data()));
}

void TestGridColumns::columnsSizedToContent_data()
{
    // The column names and types here must match the QFETCH lines of the test, which looks them up
    // by name while running.
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("narrow");    // a column of short values (a state's two letters, a number)
    QTest::addColumn<QString>("wide");      // a column holding a long value
    QTest::addColumn<QString>("longValue"); // that value
    QTest::addColumn<QStringList>("whole"); // columns of short values, which show whole

    QTest::newRow("console") << "console"
                             << "estado"
                             << "razaosocial" << kLongName
                             << QStringList{"cnpj", "estado", "ult_sped", "telefone", "versao"};
    QTest::newRow("first page's message list")
        << "first page"
        << "leu"
        << "mensagem" << kLongMessage << QStringList{"id_msg", "cnpj", "data_envio", "hora_envio"};
    QTest::newRow("activity monitor") << "activity monitor"
                                      << "estado"
                                      << "ag_atend_texto" << kLongProblem
                                      << QStringList{"cnpj", "estado", "ult_sped", "data_hora_ult_acesso"};
    // The access log has titles of its own, so the columns are named by those and not by field
    // names: "UF" here is what "estado" is for the console.
    QTest::newRow("access log") << "access log"
                                << "UF"
                                << "Nome da Empresa" << kLongName
                                << QStringList{"CNPJ", "Data", "Hora", "Nome do Computador", "Telefone", "versao"};
    QTest::newRow("recipients' list") << "recipients"
                                      << "estado"
                                      << "razaosocial" << kLongName
                                      << QStringList{"sel_msg", "cnpj", "estado", "telefone"};
    QTest::newRow("ticket list") << "ticket list"
                                 << "Ticket"
                                 << "Problema Reclamado" << kLongProblem
                                 << QStringList{"Ticket", "cnpj", "Data", "Hora"};
}

void TestGridColumns::columnsSizedToContent()
{
    QFETCH(QString, grid);
    QFETCH(QString, narrow);
    QFETCH(QString, wide);
    QFETCH(QString, longValue);
    QFETCH(QStringList, whole);

    // One size for all rows, wide enough for some grids to have room left and still able to make
    // others scroll. The checks below accept both cases.
    resizeWindow(QSize(1366, 768));
    fill(grid);
    // The QVERIFY calls inside fill leave only fill. Without this check the test would go on to
    // measure a grid that was not filled.
    if (QTest::currentTestFailed())
        return;
    DbGrid* view = gridNamed(grid);
    QVERIFY(view->isVisible());
    QCoreApplication::processEvents();
    const QHeaderView* header = view->horizontalHeader();
    const QString columns = describeColumns(view);

    // Every title shows whole, up to the cap.
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        // The slack is taken off the cap here, so a long title is asked for forty characters'
        // width and no more. With 7-pixel characters, a title that wants 310 pixels passes from
        // 280 on, and one that wants 90 needs its 90.
        QVERIFY2(view->columnWidth(c) >= std::min(header->sectionSizeHint(c), capOf(view) - kSlack),
                 qPrintable(QStringLiteral("title \"%1\" cut: %2")
                                .arg(view->model()->headerData(c, Qt::Horizontal).toString(), columns)));
    }

    // Short values show whole.
    for (const QString& title : whole) {
        const int c = columnTitled(view, title);
        QVERIFY2(c >= 0, qPrintable(title));
        QVERIFY2(view->columnWidth(c) >= static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c),
                 qPrintable(QStringLiteral("values of \"%1\" cut: %2").arg(title, columns)));
    }

    // Short values and a short title: a narrow column.
    const int narrowColumn = columnTitled(view, narrow);
    QVERIFY2(narrowColumn >= 0, qPrintable(narrow));
    // The upper bound matters here: a column whose title and values need 45 pixels may be at most
    // 61 wide, so room wasted on short values fails.
    QVERIFY2(view->columnWidth(narrowColumn) <= naturalWidth(view, narrowColumn) + kSlack, qPrintable(columns));

    // A long value: the column stops at the cap, unless it takes the width
    // the others leave on a grid that needs no scrolling.
    const int wideColumn = columnTitled(view, wide);
    QVERIFY2(wideColumn >= 0, qPrintable(wide));
    // Above the cap is accepted only if all the sections together fit in the viewport. A column of
    // 500 pixels in a grid that scrolls sideways fails.
    if (view->columnWidth(wideColumn) > capOf(view))
        QVERIFY2(header->length() <= view->viewport()->width(), qPrintable(columns));

    // Cut, it shows whole in its tooltip, as plain text, on the screen.
    const int row = rowHolding(view, wideColumn, longValue);
    QVERIFY(row >= 0);
    const QModelIndex cell = view->model()->index(row, wideColumn);
    // The tooltip is asked for at a point of the viewport, so the cell has to be scrolled into
    // view before its rectangle is taken.
    view->scrollTo(cell);
    QCoreApplication::processEvents();
    const QRect rect = view->visualRect(cell);
    // Makes sure the value really is cut. If it fitted in the cell, the tooltip check below would
    // prove nothing about cut values.
    QVERIFY2(rect.width() < view->fontMetrics().horizontalAdvance(longValue), qPrintable(columns));
    // A tip from an earlier row could pass for the new one. Qt hides tips with a short delay,
    // hence the wait.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    const QPoint spot = rect.center();
    // The event is built by hand and sent directly to the viewport, where item views handle it, so
    // no mouse has to rest over the cell. It is handled before sendEvent returns, and the next
    // check needs no wait.
    QHelpEvent event(QEvent::ToolTip, spot, view->viewport()->mapToGlobal(spot));
    QApplication::sendEvent(view->viewport(), &event);
    QVERIFY(QToolTip::isVisible());
    // The text as shown must equal the raw value, tags included. If "<b>LTDA</b>" were taken as
    // markup, the tags would vanish and the comparison would fail.
    QCOMPARE(ShownText::ofToolTip(QToolTip::text()), longValue);
    QWidget* tip = shownToolTip();
    QVERIFY(tip);
    // A long value on a single line could run past the screen's edge, so the tip may not be wider
    // than the screen it is on.
    QVERIFY2(tip->width() <= tip->screen()->availableGeometry().width(),
             qPrintable(QStringLiteral("tooltip %1 wide").arg(tip->width())));
    QToolTip::hideText();
}

void TestGridColumns::spareWidthGoesToWidestText_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("widest"); // the text column of the widest values

    QTest::newRow("recipients' list") << "recipients"
                                      << "razaosocial";
    QTest::newRow("ticket list") << "ticket list"
                                 << "Problema Reclamado";
    QTest::newRow("access log") << "access log"
                                << "Nome da Empresa";
}

void TestGridColumns::spareWidthGoesToWidestText()
{
    QFETCH(QString, grid);
    QFETCH(QString, widest);

    resizeWindow(QSize(1920, 1080));
    fill(grid);
    if (QTest::currentTestFailed())
        return;
    DbGrid* view = gridNamed(grid);
    // Resizing the main window does not touch this separate window, so it gets its own width,
    // after fill has shown it. Its columns must then take up the new room.
    if (grid == QLatin1String("access log"))
        form().accessLogPage->resize(1800, 700);
    QCoreApplication::processEvents();
    const QString columns = describeColumns(view);

    // The columns fill the grid, and no more.
    const int length = view->horizontalHeader()->length();
    // One pixel short is accepted, one pixel over is not: for a viewport of 1880 the sections must
    // add up to 1879 or 1880, since more would bring in sideways scrolling.
    QVERIFY2(length >= view->viewport()->width() - 1 && length <= view->viewport()->width(), qPrintable(columns));
    // The room left goes to the one column; the others keep their widths.
    const int stretched = columnTitled(view, widest);
    QVERIFY2(stretched >= 0, qPrintable(widest));
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (c != stretched)
            QVERIFY2(view->columnWidth(c) <= naturalWidth(view, c) + kSlack, qPrintable(columns));
    }
    // naturalWidth stops at the cap, so with a cap of 296 a value that wants 900 pixels counts as
    // 296. The column passes only if it has grown beyond that.
    QVERIFY2(view->columnWidth(stretched) > naturalWidth(view, stretched), qPrintable(columns));
}

void TestGridColumns::consoleTitlesAreColumnNames()
{
    resizeWindow(QSize(1024, 768));
    // The statement mixes a short name, a long one and an alias: the column read from razaosocial
    // must be titled "nome".
    const QString sql = QStringLiteral("select estado, data_hora_ult_gerencial_compras, cnpj, razaosocial as nome, "
                                       "ag_atend_texto from clientes order by cnpj");
    openConsole(sql);
    DbGrid* view = form().consolePage->resultGrid;
    // The same statement is run directly on the database, so the expected names come from the
    // query's result and not from the grid being tested.
    const QSqlRecord record = m_f->db().exec(sql).record();
    QCOMPARE(view->model()->columnCount(), record.count());
    const QString columns = describeColumns(view);
    for (int c = 0; c < record.count(); ++c) {
        QCOMPARE(view->model()->headerData(c, Qt::Horizontal).toString(), record.fieldName(c));
        // No cap is applied here because the longest title, data_hora_ult_gerencial_compras, has
        // 31 characters and stays below the forty allowed.
        QVERIFY2(view->columnWidth(c) >= view->horizontalHeader()->sectionSizeHint(c), qPrintable(columns));
    }
}

void TestGridColumns::ticketListKeepsProblemInView_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestGridColumns::ticketListKeepsProblemInView()
{
    QFETCH(QSize, window);

    // The list read while another page is in front (F8), then shown.
    form().accessLogPage->hide();
    // With the board in front, the ticket grid is hidden while its rows arrive and while the
    // window changes size. Its widths must still be right once the page is shown.
    form().pageTabs->setCurrentWidget(form().boardPage);
    resizeWindow(window);
    TicketsPage* page = form().ticketsPage;
    page->setFilterPosition(8);
    page->listTickets();
    QTRY_VERIFY(!page->isLoading());
    form().pageTabs->setCurrentWidget(page);
    QCoreApplication::processEvents();

    DbGrid* view = page->ticketGrid;
    const QHeaderView* header = view->horizontalHeader();
    const int problem = columnTitled(view, QStringLiteral("Problema Reclamado"));
    QVERIFY(problem >= 0);
    // The position read below depends on the scroll offset, so the grid must stand at its left
    // end, as the user first sees it.
    QCOMPARE(view->horizontalScrollBar()->value(), 0);
    const QString columns = describeColumns(view);
    const int left = header->sectionViewportPosition(problem);
    QVERIFY2(left >= 0, qPrintable(columns));
    // Only the title's width has to fit, not the whole column. With the column starting at 700 and
    // a title 140 wide, the viewport must reach 840; the values may go on past the edge.
    QVERIFY2(left + header->sectionSizeHint(problem) <= view->viewport()->width(), qPrintable(columns));
    QVERIFY2(view->columnWidth(problem) >= header->sectionSizeHint(problem), qPrintable(columns));
}

void TestGridColumns::widenedColumnKeepsItsWidth()
{
    resizeWindow(QSize(1366, 768));
    openConsole(QStringLiteral("select * from clientes order by cnpj"));
    DbGrid* view = form().consolePage->resultGrid;
    const int column = columnTitled(view, QStringLiteral("nomefantasia"));
    QVERIFY(column >= 0);
    // Adding 150 pixels takes the column clearly away from its automatic width, so a grid that
    // sized it afresh would not reach the same number by chance.
    const int widened = view->columnWidth(column) + 150;
    // Dragging the header's divider resizes the section.
    view->horizontalHeader()->resizeSection(column, widened);

    // The reversed order makes it a different statement with the same columns, so the rows are
    // read again while the column index found above still points to nomefantasia.
    openConsole(QStringLiteral("select * from clientes order by cnpj desc"));
    QCOMPARE(view->columnWidth(column), widened);
    // A smaller window makes the grid share out its width again, and this too must leave the
    // user's width alone.
    resizeWindow(QSize(1024, 768));
    QCOMPARE(view->columnWidth(column), widened);
}

// Supplies main with a QApplication and runs the class above. As the class is declared in a source
// file, its moc output has to be included here, after the declaration.
QTEST_MAIN(TestGridColumns)
#include "TestGridColumns.moc"
