// The board as the support staff handle it on the real window: picking a
// client with the mouse, the detail view its double click fills, the box
// tooltips, client texts that look like markup, and what assistive
// technology sees of the board.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardProfile.h"
#include "BoardView.h"
#include "ClientActions.h"
#include "ClientEvaluator.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "MainWindow.h"
#include "PageServices.h"
#include "SelectedClient.h"
#include "Settle.h"
#include "ShownText.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolTip>
#include <QWidgetAction>
#include <QtTest>
#include <algorithm>
#include <stdexcept>

namespace {
// The cnpj is the key by which the tests find a box, its row in the database and the selected
// client.
const QString kAzul = QStringLiteral("11.111.111/0001-11");
const QString kVerde = QStringLiteral("22.222.222/0001-22");

// Two clients of one city; Loja Azul comes first by either name.
void insertTwoClients(BoardFixture& f)
{
    // Columns not named here get the fixture's own values. The rows only reach the board with the
    // next refresh().
    f.insertClient(kAzul, {{"razaosocial", "AZUL COMERCIO DE ALIMENTOS LTDA"}, {"nomefantasia", "Loja Azul"}});
    f.insertClient(kVerde, {{"razaosocial", "VERDE MERCADO LTDA"}, {"nomefantasia", "Loja Verde"}});
}

QPoint centreOf(BoardFixture& f, const QString& cnpj)
{
    // Looks the box up anew on each call, because index and rectangle hold only until the next
    // refresh. The point is in the view's own coordinates, which is what the mouse functions of Qt
    // Test expect.
    return f.board().boardView()->item(f.boxOf(cnpj)).rect.center();
}

// A point of the widget that no child covers.
QPoint bareSpot(QWidget* widget)
{
    // Tries a grid of points 8 apart across and 2 down, so a free area at least that large is
    // found. When children cover every point tried, the result is (-1, -1), which callers reject
    // by testing it against the widget's rectangle.
    for (int y = 0; y < widget->height(); y += 2) {
        for (int x = 0; x < widget->width(); x += 8) {
            if (!widget->childAt(x, y))
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

QColor textColour(const QLabel* label)
{
    // QLabel draws its plain text in the WindowText role, so this is the colour seen on screen.
    return label->palette().color(QPalette::WindowText);
}

bool showTooltipAt(BoardView* view, const QPoint& pos)
{
    // Sends the event straight to the view, with no waiting for the hover delay. The global
    // position is needed as well, because tooltips are placed in screen coordinates. The result
    // tells whether the view handled the event.
    QHelpEvent event(QEvent::ToolTip, pos, view->mapToGlobal(pos));
    return QApplication::sendEvent(view, &event);
}

// Client texts as the installations might store them, each of which markup would change; the cnpj leads the
// box's hint, so markup there is what decides how the whole tooltip is read.
void addMarkupClients()
{
    // Adds the columns and rows to the table of whichever _data slot calls it, so the labels and
    // the tooltip are tested with the same clients.
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QVariantMap>("columns");

    QTest::newRow("bold, italic, underline and an entity")
        << QStringLiteral("33.333.333/0001-33")
        << QVariantMap{{"razaosocial", "<b>NEGRITO</b> <i>italico</i> &amp; <u>x</u>"},
                       {"nomefantasia", "<h1>Grande</h1>"}};
    // An unclosed tag, a stray ampersand and an image are spread over several columns, so that
    // each label of the detail view gets its own markup.
    QTest::newRow("tags, ampersand and an image") << QStringLiteral("44.444.444/0001-44")
                                                  << QVariantMap{{"razaosocial", "Loja <br>Quebrada LTDA"},
                                                                 {"nomefantasia", "<b>Loja</b> & <img src=x>"},
                                                                 {"cidade", "<i>Cambé</i>"},
                                                                 {"estado", "<b>PR"},
                                                                 {"telefone", "<a href=\"tel:43\">43 3321</a>"}};
    // Entities already escaped must appear letter for letter: &amp;amp; handling aside, a text
    // escaped once too often or too seldom differs here. The run of three spaces would shrink to
    // one if it were laid out as HTML.
    QTest::newRow("escaped entities and runs of spaces")
        << QStringLiteral("55.555.555/0001-55")
        << QVariantMap{{"razaosocial", "A &amp; B &#65; &copy;   LTDA"},
                       {"nomefantasia", "&lt;b&gt;Loja&lt;/b&gt;"},
                       {"data_hora_ult_acesso", "<font color=red>ontem</font>"},
                       {"data_ult_backup", QDate(2024, 3, 15)},
                       {"hora_ult_backup", "<s>10:30</s>"}};
    // The cnpj is the first line of the hint, and Qt decides between plain and rich text by
    // looking at the beginning of a tooltip.
    QTest::newRow("markup in the cnpj") << QStringLiteral("<b>66.666.666</b>/0001-66")
                                        << QVariantMap{{"nomefantasia", "<i>Loja</i>  Seis"}, {"cidade", "<p>Pato"}};
    // No tag in the cnpj this time: an escaped less-than sign in the first line is enough for Qt
    // to take a text as rich.
    QTest::newRow("entity in the cnpj") << QStringLiteral("&lt;77&gt; 777")
                                        << QVariantMap{{"nomefantasia", "Loja & <u>Sete</u>"}};
}
} // namespace

// Drives the real main window through mouse, keyboard, tooltip and accessibility calls and reads
// back what the board shows. Most slots go the same way: build a BoardFixture on a database of its
// own, insert clients, call showBoard(), then refresh(), and only then ask for boxes, since
// indexes and rectangles come from that refresh. Input goes to the BoardView; the results are read
// from the selected client, the status panels, the detail view or the database. Only the last test
// draws a BoardView without fixture or window.
class TestBoardView : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and each data row. With scripted dialogs a
    // test can read what was shown through Dialogs::takeShown() instead of being held up by a
    // message box.
    void init() { Dialogs::setScripted(true); }
    void clickSelectsClient_data();
    void clickSelectsClient();
    void mouseMoveReselectsFocusedBox();
    void boxSelectsItsOwnRow();
    void backgroundClickAcknowledgesAlert_data();
    void backgroundClickAcknowledgesAlert();
    void doubleClickFillsDetail();
    void keyboardWalksTheBoard();
    void detailLineColours_data();
    void detailLineColours();
    void tooltipShowsHint();
    void clientTextShownAsIs_data();
    void clientTextShownAsIs();
    void tooltipShowsClientTextAsIs_data();
    void tooltipShowsClientTextAsIs();
    void accessibleChildren();
    void accessibleChildrenFollowRefresh();
    void everyBoxOnScreen_data();
    void everyBoxOnScreen();
    void boxComesIntoView_data();
    void boxComesIntoView();
    void searchFrameReadsOnEveryColour_data();
    void searchFrameReadsOnEveryColour();
};

void TestBoardView::clickSelectsClient_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("azulText");

    // The index of the order combo decides which of the two names the boxes show. The status panel
    // keeps to the nome fantasia in both cases.
    QTest::newRow("boxes show the nome fantasia") << 1 << QStringLiteral("*Loja Azul");
    QTest::newRow("boxes show the razao social") << 0 << QStringLiteral("*AZUL COMERCIO DE ALIMENTOS LTDA");
}

void TestBoardView::clickSelectsClient()
{
    QFETCH(int, order);
    QFETCH(QString, azulText);

    BoardFixture f(QStringLiteral("view_click"));
    insertTwoClients(f);
    QVERIFY(f.showBoard());
    // The combo is set before refresh(), so the boxes examined below are built with the chosen
    // name.
    f.board().controls.orderCombo->setCurrentIndex(order);
    f.refresh();
    BoardView* view = f.board().boardView();
    QCOMPARE(view->item(f.boxOf(kAzul)).text, azulText);
    // Nothing is selected yet, so the text found after the click can only come from the click.
    QVERIFY(f.board().statusPanel(0)->text().isEmpty());

    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(f, kAzul));
    QCOMPARE(f.board().statusPanel(0)->text(), QStringLiteral("Cnpj Selecionado: 11.111.111/0001-11 - Loja Azul"));
    QCOMPARE(f.board().selectedCnpj(), kAzul);
    QCOMPARE(f.board().selectedNomeFantasia(), QStringLiteral("Loja Azul"));
    QCOMPARE(view->focusedIndex(), f.boxOf(kAzul));

    // The second click must replace the panel text, the cnpj and the name together; a mixture of
    // both clients would fail one of the three comparisons.
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(f, kVerde));
    QCOMPARE(f.board().statusPanel(0)->text(), QStringLiteral("Cnpj Selecionado: 22.222.222/0001-22 - Loja Verde"));
    QCOMPARE(f.board().selectedCnpj(), kVerde);
    QCOMPARE(f.board().selectedNomeFantasia(), QStringLiteral("Loja Verde"));
}

void TestBoardView::mouseMoveReselectsFocusedBox()
{
    BoardFixture f(QStringLiteral("view_move"));
    insertTwoClients(f);
    QVERIFY(f.showBoard());
    f.refresh();
    BoardView* view = f.board().boardView();
    QLabel* panel0 = f.board().statusPanel(0);

    // Before any click no box has the focus: passing over one selects nothing.
    QTest::mouseMove(view, centreOf(f, kAzul));
    // Both the panel and the selection are checked, since either could change without the other.
    QVERIFY(panel0->text().isEmpty());
    QVERIFY(f.board().selectedCnpj().isEmpty());

    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(f, kAzul));
    QCOMPARE(f.board().selectedCnpj(), kAzul);
    QVERIFY(view->hasFocus());
    // The cnpj is already selected and would look the same after a second selection. Emptying the
    // panel makes that second selection visible: the text comes back only if the box is selected
    // again.
    panel0->clear();

    // The focus is still on Loja Azul, so passing over Loja Verde neither writes to the panel nor
    // changes the selection.
    QTest::mouseMove(view, centreOf(f, kVerde));
    QVERIFY(panel0->text().isEmpty());
    QCOMPARE(f.board().selectedCnpj(), kAzul);

    // The pointer returns to the focused box at a point off its centre, and the selection is
    // written again.
    QTest::mouseMove(view, centreOf(f, kAzul) + QPoint(3, 2));
    QCOMPARE(panel0->text(), QStringLiteral("Cnpj Selecionado: 11.111.111/0001-11 - Loja Azul"));
    QCOMPARE(f.board().selectedCnpj(), kAzul);
}

void TestBoardView::boxSelectsItsOwnRow()
{
    // A cnpj with a line break reads, line by line, like another client's cnpj
    // followed by a name.
    const QString broken = QStringLiteral("77.000.000/0001-77\nX");
    // Equal to the first line of the other cnpj. A board that kept the selected client as lines of
    // text and split them again would confuse the two.
    const QString plain = QStringLiteral("77.000.000/0001-77");
    BoardFixture f(QStringLiteral("view_own_row"));
    f.insertClient(broken, {{"nomefantasia", "Loja Quebrada"}});
    f.insertClient(plain, {{"nomefantasia", "Loja Inteira"}});
    QVERIFY(f.showBoard());
    f.refresh();
    BoardView* view = f.board().boardView();
    // Searches by the drawn name, which differs between the two clients, and leaves headers out.
    // The result is -1 when no box has the text, and this is checked before item() is called with
    // it.
    auto boxWithText = [view](const QString& text) {
        for (int i = 0; i < view->count(); ++i) {
            if (!view->item(i).header && view->item(i).text == text)
                return i;
        }
        return -1;
    };
    const int brokenBox = boxWithText(QStringLiteral("*Loja Quebrada"));
    const int plainBox = boxWithText(QStringLiteral("*Loja Inteira"));
    QVERIFY(brokenBox >= 0 && plainBox >= 0);
    // The points are taken once and used to the end, which works because the board is not
    // refreshed between these steps.
    const QPoint brokenAt = view->item(brokenBox).rect.center();
    const QPoint plainAt = view->item(plainBox).rect.center();

    QTest::mouseClick(view, Qt::LeftButton, {}, brokenAt);
    QCOMPARE(f.board().selectedCnpj(), broken);
    QCOMPARE(f.board().selectedNomeFantasia(), QStringLiteral("Loja Quebrada"));
    QCOMPARE(f.board().statusPanel(0)->text(),
             QStringLiteral("Cnpj Selecionado: ") + broken + QStringLiteral(" - Loja Quebrada"));

    // Passing over the focused box selects it again.
    f.form().services()->selectedClient()->select(plain, QStringLiteral("Loja Inteira"));
    // The other client was selected through the service, not the view, so focus and selection now
    // disagree. The move over the focused box has to bring back that box's own row, line break
    // included.
    QTest::mouseMove(view, brokenAt + QPoint(2, 1));
    QCOMPARE(f.board().selectedCnpj(), broken);

    // A double click fills the detail of its own client.
    QTest::mouseClick(view, Qt::LeftButton, {}, plainAt);
    QCOMPARE(f.board().selectedCnpj(), plain);
    // The pointer comes from the other client's box, so the double click has to select its own
    // client before it fills the detail view.
    QTest::mouseDClick(view, Qt::LeftButton, {}, brokenAt);
    QCOMPARE(f.board().selectedCnpj(), broken);
    QCOMPARE(ShownText::of(f.board().detailView()->findChild<QLabel*>(QStringLiteral("DBText2"))),
             QStringLiteral("Loja Quebrada"));

    // The context menu selects the box it opens on, and its record actions
    // change that client's row only.
    QTest::mouseClick(view, Qt::LeftButton, {}, plainAt);
    QCOMPARE(f.board().selectedCnpj(), plain);
    // Built by hand with the Mouse reason, so the box under the given point counts and not the one
    // with the focus, which is the plain client's.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, brokenAt, view->mapToGlobal(brokenAt));
    QApplication::sendEvent(view, &menuEvent);
    QMenu* menu = f.board().popupMenu();
    QVERIFY(menu->isVisible());
    QCOMPARE(f.board().selectedCnpj(), broken);
    // Empties the list of recorded dialogs, so that the count of one further down covers only what
    // the action shows.
    Dialogs::takeShown();
    // Triggers the action by its name, as the menu entry would, while the menu is still open on
    // the box it was opened for.
    f.form().boardPage->clientActions()->item(QStringLiteral("MarcarclientecomoNOEMITENTEDESPED1"))->trigger();
    menu->close();
    // The action's statement runs on the program's session; "PRONTO" comes with its outcome.
    QVERIFY(settle(f.form().data()));
    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("PRONTO"));
    // Reads the flag straight from the database, past the board. A missing row gives -1 and so
    // cannot be taken for a flag of 0.
    auto sped = [&f](const QString& cnpj) {
        QSqlQuery q = f.db().execBound(QStringLiteral("select desobrigado_sped from clientes where cnpj = ?"), {cnpj});
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Only the row with the full cnpj may change. A statement that used just its first line would
    // have set the flag of the plain client instead.
    QCOMPARE(sped(broken), 1);
    QCOMPARE(sped(plain), 0);
}

void TestBoardView::backgroundClickAcknowledgesAlert_data()
{
    QTest::addColumn<bool>("onBoard");

    // The gap between boxes belongs to the BoardView, the surroundings to another widget, so the
    // click takes a different way in each row and must end in the same acknowledgement.
    QTest::newRow("board between the boxes") << true;
    QTest::newRow("panel around the board") << false;
}

void TestBoardView::backgroundClickAcknowledgesAlert()
{
    QFETCH(bool, onBoard);

    BoardFixture f(QStringLiteral("view_background"));
    insertTwoClients(f);
    // One open ticket makes the waiting count exceed the previous one, which is what makes the
    // alert due.
    f.insertTicket(kVerde, 0);
    QVERIFY(f.showBoard());
    f.refresh();
    BoardView* view = f.board().boardView();
    QVERIFY(f.board().counters().alertDue());

    // Picking a client is no acknowledgement.
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(f, kAzul));
    QCOMPARE(f.board().selectedCnpj(), kAzul);
    QVERIFY(f.board().counters().alertDue());
    // Kept for comparison after the background click, which must leave the selection alone.
    const QString selected = f.board().statusPanel(0)->text();

    QWidget* target = onBoard ? static_cast<QWidget*>(view) : f.board().boxArea();
    // Point (5, 5) lies left of the first column, which starts at x = 20 or 40 depending on the
    // profile. The panel around the board has no such fixed free point, so one is searched for.
    const QPoint spot = onBoard ? QPoint(5, 5) : bareSpot(target);
    // Also catches the (-1, -1) that bareSpot() returns when it finds nothing.
    QVERIFY(target->rect().contains(spot));
    if (onBoard)
        QCOMPARE(view->itemAt(spot), -1);
    QTest::mouseClick(target, Qt::LeftButton, {}, spot);

    // Acknowledging raises previousWaiting to the waiting count and leaves that count as it is: 1
    // and 1, so there is no rise left to warn about.
    QVERIFY(!f.board().counters().alertDue());
    QCOMPARE(f.board().counters().previousWaiting, 1);
    QCOMPARE(f.board().counters().waiting, 1);
    QCOMPARE(f.board().statusPanel(0)->text(), selected);
    QCOMPARE(f.board().selectedCnpj(), kAzul);
    QCOMPARE(f.board().selectedNomeFantasia(), QStringLiteral("Loja Azul"));
}

void TestBoardView::doubleClickFillsDetail()
{
    BoardFixture f(QStringLiteral("view_detail"));
    // Gives each line of the detail view a value of its own, so that a label filled from the wrong
    // column shows up.
    f.insertClient(kAzul, {{"razaosocial", "AZUL COMERCIO DE ALIMENTOS LTDA"},
                           {"nomefantasia", "Loja Azul"},
                           {"cidade", "Londrina"},
                           {"telefone", "(43) 3321-4455"},
                           {"email_contador", "contador@azul.com.br"},
                           {"ag_atend_texto", "Impressora fiscal não imprime"},
                           {"data_hora_ult_acesso", "14/03/2024 - 08:15:02"},
                           {"data_ult_acesso", QDate(2024, 3, 14)},
                           {"data_ult_backup", QDate(2024, 3, 15)},
                           {"hora_ult_backup", "10:30:00"}});
    // The last row of the board, where the refresh leaves the result set.
    f.insertClient(kVerde, {{"razaosocial", "VERDE MERCADO LTDA"},
                            {"nomefantasia", "Loja Verde"},
                            {"cidade", "Maringá"},
                            {"telefone", "(44) 3025-0000"}});
    QVERIFY(f.showBoard());
    f.refresh();
    DetailView* detail = f.board().detailView();
    // The widgets are found by object name, so renaming one in the detail view breaks these
    // lookups, and a name that is not found gives a null pointer.
    auto label = [detail](const char* name) {
        return detail->findChild<QLabel*>(QLatin1String(name));
    };
    auto edit = [detail](const char* name) {
        return detail->findChild<QLineEdit*>(QLatin1String(name));
    };
    auto* memo = detail->findChild<QPlainTextEdit*>(QStringLiteral("Memo2"));
    QVERIFY(memo);
    // Before a double click the panel names nobody, whatever row the board's result set stands on.
    QVERIFY(label("DBText1")->text().isEmpty());
    // The panel says that it has no client instead of showing the row on which the result set
    // happens to stand.
    QCOMPARE(label("lblClientePainel")->text(), QStringLiteral("Nenhum cliente: dê duplo clique num quadro."));

    // The first client is opened while the result set was left on the last row, so the detail has
    // to be filled from the row of the box that was clicked.
    QTest::mouseDClick(f.board().boardView(), Qt::LeftButton, {}, centreOf(f, kAzul));
    QCOMPARE(f.board().selectedCnpj(), kAzul);
    QCOMPARE(label("paneldados")->text(), QStringLiteral("Informações Detalhadas: 11.111.111/0001-11"));
    QCOMPARE(label("lbltelefone")->text(), QStringLiteral("Telefone Comercial: (43) 3321-4455"));
    // The state is not among the inserted columns; PR comes from the fixture's default row.
    QCOMPARE(label("lblcidade")->text(), QStringLiteral("Cidade: Londrina - PR"));
    QCOMPARE(edit("EditTelefone")->text(), QStringLiteral("(43) 3321-4455"));
    QCOMPARE(edit("editemailcontador")->text(), QStringLiteral("contador@azul.com.br"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Impressora fiscal não imprime"));
    // A single block means that the message was set without an extra line break at its end.
    QCOMPARE(memo->blockCount(), 1);
    QCOMPARE(label("DBText1")->text(), QStringLiteral("AZUL COMERCIO DE ALIMENTOS LTDA"));
    QCOMPARE(label("DBText2")->text(), QStringLiteral("Loja Azul"));
    QCOMPARE(label("lblClientePainel")->text(), QStringLiteral("Loja Azul — 11.111.111/0001-11"));
    QCOMPARE(label("panelultimoacesso")->text(), QStringLiteral("Último Acesso ao sistema: 14/03/2024 - 08:15:02"));
    // Put together from two columns, date and time, while the access line above shows one text
    // column as it is stored.
    QCOMPARE(label("panelultimoBackup")->text(), QStringLiteral("Último Backup: 15/03/2024 - 10:30:00"));

    // The next client replaces every line, the message included.
    QTest::mouseDClick(f.board().boardView(), Qt::LeftButton, {}, centreOf(f, kVerde));
    QCOMPARE(label("paneldados")->text(), QStringLiteral("Informações Detalhadas: 22.222.222/0001-22"));
    QCOMPARE(label("lblcidade")->text(), QStringLiteral("Cidade: Maringá - PR"));
    QCOMPARE(edit("EditTelefone")->text(), QStringLiteral("(44) 3025-0000"));
    // Loja Verde has neither an accountant's e-mail nor a message, so both fields must be emptied;
    // otherwise the values of Loja Azul would stay and be read as hers.
    QVERIFY(edit("editemailcontador")->text().isEmpty());
    QVERIFY(memo->toPlainText().isEmpty());
    QCOMPARE(memo->blockCount(), 1);
    QCOMPARE(label("DBText1")->text(), QStringLiteral("VERDE MERCADO LTDA"));
    QCOMPARE(label("DBText2")->text(), QStringLiteral("Loja Verde"));
}

void TestBoardView::keyboardWalksTheBoard()
{
    // One city, one column: the arrow keys go from box to box, each selected
    // as a click selects it; Enter fills the panel; the menu keys open the
    // menu of the selected box, wherever the pointer is.
    BoardFixture f(QStringLiteral("view_keys"));
    const QStringList clients = {kAzul, kVerde, QStringLiteral("33.333.333/0001-33")};
    // Each name gets the first two digits of its cnpj, which keeps the three apart. One shared
    // city puts them under a single header.
    for (const QString& cnpj : clients)
        f.insertClient(cnpj, {{"cidade", "Londrina"}, {"nomefantasia", QStringLiteral("Loja ") + cnpj.left(2)}});
    QVERIFY(f.showBoard());
    f.refresh();
    BoardView* view = f.board().boardView();
    // The boxes from top to bottom.
    QStringList column = clients;
    // Sorts by the position on the board instead of assuming an order, so the test follows the
    // arrow keys whatever the board sorts by.
    std::sort(column.begin(), column.end(), [&](const QString& a, const QString& b) {
        return view->item(f.boxOf(a)).rect.top() < view->item(f.boxOf(b)).rect.top();
    });
    // Equal left edges prove that the boxes stand in one column. Without that, the Left and Right
    // keys below could find a neighbour.
    QCOMPARE(view->item(f.boxOf(column.first())).rect.left(), view->item(f.boxOf(column.last())).rect.left());
    view->setFocus();
    // Focus arrives through the event loop, so the test waits for it before sending keys.
    QTRY_VERIFY(view->hasFocus());

    // With no box focused yet, the first Down goes to the top box and skips the city header above
    // it.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(f.board().selectedCnpj(), column.at(0));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(f.board().selectedCnpj(), column.at(1));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(f.board().selectedCnpj(), column.at(2));
    // Nothing further down, and nothing to either side: the selection stays.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
        QTest::keyClick(view, key);
    QCOMPARE(f.board().selectedCnpj(), column.at(2));
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(f.board().selectedCnpj(), column.at(1));
    // Focus and selection have to move together, because the menu keys and Enter act on the
    // focused box.
    QCOMPARE(view->focusedIndex(), f.boxOf(column.at(1)));

    // The detail view reports the client it was filled for, which must be the selected one in the
    // middle and not the last one in the column.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(f.board().detailView()->cnpj(), column.at(1));

    // The Menu key, with the pointer over another box; then Shift+F10.
    const auto heading = [&f] {
        // The first entry of the menu is a widget action holding a label that names the client.
        // The menu is closed here so that the next key has to open it again; the label can still
        // be read afterwards, as the actions stay in the menu.
        QMenu* menu = f.board().popupMenu();
        const auto* line = qobject_cast<QWidgetAction*>(menu->actions().value(0));
        const QString text = line ? qobject_cast<QLabel*>(line->defaultWidget())->text() : QString();
        menu->close();
        return text;
    };
    const QPoint elsewhere = view->item(f.boxOf(column.at(0))).rect.center();
    // The Keyboard reason goes with a position over the first box, while the second is selected.
    // The heading must name the second, so the position has to be ignored for this reason.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, elsewhere, view->mapToGlobal(elsewhere));
    QApplication::sendEvent(view, &menuKey);
    QTRY_VERIFY(f.board().popupMenu()->isVisible());
    QVERIFY2(heading().endsWith(column.at(1)), qPrintable(heading()));
    // The same menu by the other key. It was closed by heading(), so being visible now is the
    // result of this key press.
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(f.board().popupMenu()->isVisible());
    QVERIFY2(heading().endsWith(column.at(1)), qPrintable(heading()));
}

void TestBoardView::detailLineColours_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour"); // white, red or button face

    // The text is read as UTF-8 because it carries accents; the other two are plain Latin names.
    auto row = [](const char* name, const QVariantMap& columns, const char* panel, const char* text,
                  const char* colour) {
        QTest::newRow(name) << columns << QString::fromLatin1(panel) << QString::fromUtf8(text)
                            << QString::fromLatin1(colour);
    };
    // Passed where a column must be NULL in the database, which is not the same as leaving it out:
    // an omitted column gets the fixture's value.
    const QVariant null = BoardFixture::nullDate();
    const QDate early(2024, 1, 31);

    // Deliveries against the movement reference 29/02/2024.
    row("SPED of the reference month", {}, "panelultimosped", "Último SPED apresentado: 29/02/2024", "white");
    // A late line differs from one in time only in the date, so the colour must come from the
    // comparison with the reference.
    row("SPED a month behind", {{"ult_sped", early}}, "panelultimosped", "Último SPED apresentado: 31/01/2024", "red");
    // The SPED line is white on the reference date itself and red on a later one too: 31/03/2024
    // lies past 29/02/2024 and is still red.
    row("SPED dated past the reference", {{"ult_sped", QDate(2024, 3, 31)}}, "panelultimosped",
        "Último SPED apresentado: 31/03/2024", "red");
    // Without a date the label keeps its caption with nothing after it, and counts as late.
    row("SPED never sent", {{"ult_sped", null}}, "panelultimosped", "Último SPED apresentado: ", "red");
    row("SPED exempt", {{"desobrigado_sped", 1}, {"ult_sped", null}}, "panelultimosped", "Não apresenta SPED", "white");
    // Only the value 1 exempts a client; with 2 the missing date is judged as usual and turns the
    // line red.
    row("SPED flag other than 1", {{"desobrigado_sped", 2}, {"ult_sped", null}}, "panelultimosped",
        "Último SPED apresentado: ", "red");
    row("NF-e XML a month behind", {{"ult_xml_nfe", early}}, "panelultimoXMLNFE",
        "Último XML das NFEs apresentado: 31/01/2024", "red");
    row("NF-e exempt, XML behind", {{"desobrigado_nfe", 1}, {"ult_xml_nfe", early}}, "panelultimoXMLNFE",
        "XML - Não emite NFE", "white");
    // The exemption is looked at before the date, so a date that was never set does not matter.
    // The same flag covers both the XML line and the report line.
    row("NF-e exempt, report never sent", {{"desobrigado_nfe", 1}, {"ult_gerencial_nfe", null}},
        "panelultimogerencialnfe", "Gerencial - Não emite NFE", "white");
    row("NFC-e report of the reference month", {}, "panelultimogerencialnfce",
        "Último Gerencial NFCEs apresentado: 29/02/2024", "white");
    row("NFC-e exempt", {{"desobrigado_nfce", 1}, {"ult_xml_nfce", null}}, "panelultimoXMLNFCE", "XML - Não emite NFCE",
        "white");
    // The balance sheet against the balance reference 31/12/2016.
    row("balance of the reference year", {}, "PanelUltimoBalanco", "Último Balanço Fiscal apresentado: 31/12/2016",
        "white");
    // One year behind the balance reference is enough for red.
    row("balance a year behind", {{"ultimo_balanco", QDate(2015, 12, 31)}}, "PanelUltimoBalanco",
        "Último Balanço Fiscal apresentado: 31/12/2015", "red");
    row("balance exempt", {{"desobrigado_balanco", 1}, {"ultimo_balanco", null}}, "PanelUltimoBalanco",
        "Balanço Fiscal - Não Emite", "white");
    // Access and backup against today, 15/03/2024.
    row("access two days ago",
        {{"data_ult_acesso", QDate(2024, 3, 13)}, {"data_hora_ult_acesso", "13/03/2024 - 17:40:00"}},
        "panelultimoacesso", "Último Acesso ao sistema: 13/03/2024 - 17:40:00", "button face");
    // Access may lie two days back: 15 - 13 = 2 keeps the normal colour, 15 - 12 = 3 turns red.
    row("access three days ago",
        {{"data_ult_acesso", QDate(2024, 3, 12)}, {"data_hora_ult_acesso", "12/03/2024 - 09:00:00"}},
        "panelultimoacesso", "Último Acesso ao sistema: 12/03/2024 - 09:00:00", "red");
    // With no access recorded the text consists of the separator alone, and the line counts as
    // late.
    row("access never seen", {}, "panelultimoacesso", "Último Acesso ao sistema:  - ", "red");
    row("backup today", {{"data_ult_backup", QDate(2024, 3, 15)}, {"hora_ult_backup", "07:00:00"}}, "panelultimoBackup",
        "Último Backup: 15/03/2024 - 07:00:00", "button face");
    row("backup yesterday", {{"data_ult_backup", QDate(2024, 3, 14)}, {"hora_ult_backup", "22:10:00"}},
        "panelultimoBackup", "Último Backup: 14/03/2024 - 22:10:00", "button face");
    // Backups get one day less than access: the 14th is still in time, the 13th is late.
    row("backup two days ago", {{"data_ult_backup", QDate(2024, 3, 13)}, {"hora_ult_backup", "22:10:00"}},
        "panelultimoBackup", "Último Backup: 13/03/2024 - 22:10:00", "red");
    // Date and time are both missing, so only the separator between them is left, in red.
    row("backup never made", {}, "panelultimoBackup", "Último Backup:  - ", "red");
}

void TestBoardView::detailLineColours()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QString, panel);
    QFETCH(QString, text);
    QFETCH(QString, colour);

    BoardFixture f(QStringLiteral("view_colours"));
    f.insertClient(kAzul, columns);
    QVERIFY(f.showBoard());
    f.refresh();
    // The colours are set when the detail view is filled, so a double click is needed before a
    // label can be judged.
    QTest::mouseDClick(f.board().boardView(), Qt::LeftButton, {}, centreOf(f, kAzul));

    const auto* label = f.board().detailView()->findChild<QLabel*>(panel);
    // Stops here when a panel name in the table matches no label, before the pointer is used.
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // The button face is taken from the application's palette, as it depends on the style and is
    // not a fixed colour.
    const QColor expected = colour == QLatin1String("white") ? DetailView::kWhite
                            : colour == QLatin1String("red") ? DetailView::kRed
                                                             : QPalette().color(QPalette::Button);
    if (colour == QLatin1String("button face"))
        QVERIFY(expected != DetailView::kRed); // or the row could not tell the two apart
    // A late line is white on red; the others keep the panel's blue.
    const QColor background = label->palette().color(QPalette::Window);
    // For a late line the word in the table names the background; the text is then white. For the
    // other lines it names the text colour.
    if (colour == QLatin1String("red")) {
        QCOMPARE(background, DetailView::kRed);
        QCOMPARE(textColour(label), DetailView::kWhite);
    } else {
        QCOMPARE(background, DetailView::kPanelBackground);
        QCOMPARE(textColour(label), expected);
    }
}

void TestBoardView::tooltipShowsHint()
{
    BoardFixture f(QStringLiteral("view_tooltip"));
    f.insertClient(kAzul, {{"nomefantasia", "Loja Azul"}, {"cidade", "Londrina"}});
    f.insertClient(kVerde, {{"nomefantasia", "Loja Verde"}, {"cidade", "Maringá"}});
    QVERIFY(f.showBoard());
    f.refresh();
    BoardView* view = f.board().boardView();
    // boxCount() counts clients only, count() the headers as well: two cities with one client each
    // give 2 boxes and 4 items.
    QCOMPARE(view->boxCount(), 2);
    QCOMPARE(view->count(), 4);
    QVERIFY(view->item(0).header);
    QToolTip::hideText();
    // QToolTip hides with a delay, so the test waits until the tooltip is really gone; one left
    // over would spoil the next check.
    QTRY_VERIFY(!QToolTip::isVisible());

    // A header has no hint, so the event over it must leave no tooltip and no text behind.
    showTooltipAt(view, view->item(0).rect.center());
    QVERIFY(!QToolTip::isVisible());
    QVERIFY(QToolTip::text().isEmpty());

    for (const QString& cnpj : {kAzul, kVerde}) {
        const BoardView::Item& box = view->item(f.boxOf(cnpj));
        // Moves directly from one box to the next, so the second round also shows that the text of
        // an open tooltip is replaced.
        QVERIFY(showTooltipAt(view, box.rect.center()));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), view->hint(f.boxOf(cnpj)));
        const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
        // Beyond the cnpj and the name, which are compared below, the hint must carry further
        // lines.
        QVERIFY(lines.size() > 2);
        QCOMPARE(lines.at(0), cnpj);
        QCOMPARE(lines.at(1), cnpj == kAzul ? QStringLiteral("Loja Azul") : QStringLiteral("Loja Verde"));
    }

    // Over a city header the box's tooltip goes away.
    const int maringa = f.boxOf(kVerde) - 1;
    // With one client in the city, the item just before its box is the city's header. This check
    // keeps the index honest if the order of items changes.
    QVERIFY(view->item(maringa).header);
    showTooltipAt(view, view->item(maringa).rect.center());
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestBoardView::clientTextShownAsIs_data()
{
    addMarkupClients();
}

void TestBoardView::clientTextShownAsIs()
{
    QFETCH(QString, cnpj);
    QFETCH(QVariantMap, columns);

    BoardFixture f(QStringLiteral("view_markup"));
    // The test covers the way from the database to the screen, so the markup is stored first and
    // reaches the labels through an ordinary refresh.
    f.insertClient(cnpj, columns);
    QVERIFY(f.showBoard());
    f.refresh();
    // The texts as stored.
    QSqlQuery stored = f.db().execBound(QStringLiteral("select * from clientes where cnpj = ?"), {cnpj});
    QVERIFY(stored.next());
    // Expected values are read back from the row and not from the table of cases, so columns that
    // the fixture fills in are covered too.
    auto column = [&stored](const char* name) {
        return stored.value(QLatin1String(name)).toString();
    };
    const QDate backup = stored.value(QStringLiteral("data_ult_backup")).toDate();
    const QString nome = column("nomefantasia");

    QTest::mouseClick(f.board().boardView(), Qt::LeftButton, {}, centreOf(f, cnpj));
    // Compared through ShownText and not through text(), so a label is free to hold an escaped
    // form as long as the stored text is what appears.
    QCOMPARE(ShownText::of(f.board().statusPanel(0)), QStringLiteral("Cnpj Selecionado: ") + cnpj + " - " + nome);

    QTest::mouseDClick(f.board().boardView(), Qt::LeftButton, {}, centreOf(f, cnpj));
    DetailView* detail = f.board().detailView();
    auto shown = [detail](const char* name) {
        const auto* label = detail->findChild<QLabel*>(QLatin1String(name));
        // A missing label gives a readable text, which fails the comparison and names the label,
        // where a null pointer would end the whole run.
        return label ? ShownText::of(label) : QStringLiteral("(no label %1)").arg(QLatin1String(name));
    };
    QCOMPARE(shown("DBText1"), column("razaosocial"));
    QCOMPARE(shown("DBText2"), nome);
    QCOMPARE(shown("lbltelefone"), QStringLiteral("Telefone Comercial: ") + column("telefone"));
    QCOMPARE(shown("lblcidade"), QStringLiteral("Cidade: ") + column("cidade") + " - " + column("estado"));
    QCOMPARE(shown("paneldados"), QStringLiteral("Informações Detalhadas: ") + cnpj);
    QCOMPARE(shown("panelultimoacesso"), QStringLiteral("Último Acesso ao sistema: ") + column("data_hora_ult_acesso"));
    // Most cases have no backup date; an invalid date must appear as nothing before the separator.
    QCOMPARE(shown("panelultimoBackup"), QStringLiteral("Último Backup: ") +
                                             (backup.isValid() ? backup.toString(QStringLiteral("dd/MM/yyyy")) : "") +
                                             " - " + column("hora_ult_backup"));

    // An error whose message quotes such a text ends in the other status panel and its tooltip.
    const QString message = QStringLiteral("Duplicate entry '") + nome + QStringLiteral("' for key 'PRIMARY'");
    // guard() catches the exception and puts its message into the second status panel. The quoted
    // name brings the client's markup along a path that does not pass through the detail view.
    ErrorRecovery::guard(f.board().boardView(), [&] { throw std::runtime_error(message.toStdString()); });
    QLabel* errorPanel = f.board().statusPanel(1);
    QCOMPARE(ShownText::of(errorPanel), QStringLiteral("Erro: ") + message);
    // The tooltip is checked apart from the label, because Qt decides separately for each whether
    // it holds rich text.
    QCOMPARE(ShownText::ofToolTip(errorPanel->toolTip()), QStringLiteral("Erro: ") + message);
}

void TestBoardView::tooltipShowsClientTextAsIs_data()
{
    addMarkupClients();
}

void TestBoardView::tooltipShowsClientTextAsIs()
{
    QFETCH(QString, cnpj);
    QFETCH(QVariantMap, columns);

    BoardFixture f(QStringLiteral("view_markup_tooltip"));
    f.insertClient(cnpj, columns);
    QVERIFY(f.showBoard());
    f.refresh();
    const BoardView::Item& box = f.board().boardView()->item(f.boxOf(cnpj));
    const QString hint = f.board().boardView()->hint(f.boxOf(cnpj));
    const QStringList lines = hint.split(QLatin1Char('\n'));
    // The hint kept by the view is the raw text. Escaping belongs to the moment of showing it, or
    // assistive technology, which reads the same hint, would get the entities.
    QCOMPARE(lines.value(0), cnpj);
    QCOMPARE(lines.value(1), columns.value(QStringLiteral("nomefantasia")).toString());

    QToolTip::hideText();
    // Makes sure that the tooltip read below is the one opened by this test and not an earlier
    // one.
    QTRY_VERIFY(!QToolTip::isVisible());
    QVERIFY(showTooltipAt(f.board().boardView(), box.rect.center()));
    QVERIFY(QToolTip::isVisible());
    // Compares the whole hint, line breaks included, so markup in any column must leave every
    // later line in place.
    QCOMPARE(ShownText::ofToolTip(QToolTip::text()), hint);
}

void TestBoardView::accessibleChildren()
{
    BoardFixture f(QStringLiteral("view_accessible"));
    f.insertClient(kAzul, {{"nomefantasia", "Loja Azul"}, {"cidade", "Londrina"}});
    f.insertClient(kVerde, {{"nomefantasia", "Loja Verde"}, {"cidade", "Londrina"}});
    f.insertClient(QStringLiteral("33.333.333/0001-33"), {{"nomefantasia", "Bazar"}, {"cidade", "Maringá"}});
    QVERIFY(f.showBoard());
    f.refresh();
    BoardView* view = f.board().boardView();
    // Two cities and three clients: 2 headers plus 3 boxes.
    QCOMPARE(view->count(), 5);

    // Boxes are drawn items and not widgets, so a screen reader can reach them only through the
    // children that this interface offers.
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(view);
    QVERIFY(board);
    QCOMPARE(board->childCount(), view->count());
    for (int i = 0; i < view->count(); ++i) {
        const BoardView::Item& item = view->item(i);
        QAccessibleInterface* child = board->child(i);
        QVERIFY(child);
        QVERIFY(child->isValid());
        QCOMPARE(child->text(QAccessible::Name), item.text);
        QCOMPARE(child->text(QAccessible::Description), view->hint(i));
        QCOMPARE(child->role(), item.header ? QAccessible::Heading : QAccessible::ListItem);
        // child() and indexOfChild() must undo each other, and asking twice for the same index
        // must return the same object; screen readers hold on to these pointers while they move
        // about.
        QCOMPARE(board->indexOfChild(child), i);
        QCOMPARE(child->parent(), board);
        QCOMPARE(board->child(i), child);
    }
    // City headers show the folded key in upper case, followed by the state.
    QCOMPARE(view->item(0).text, QStringLiteral("LONDRINA - PR"));
    QCOMPARE(board->child(0)->text(QAccessible::Name), QStringLiteral("LONDRINA - PR"));

    for (const QString& cnpj : {kAzul, kVerde}) {
        const int index = f.boxOf(cnpj);
        // childAt() and rect() of the accessibility interface work in screen coordinates, while
        // the item's rectangle is in the view's, hence the conversion.
        const QPoint global = view->mapToGlobal(view->item(index).rect.center());
        QAccessibleInterface* hit = board->childAt(global.x(), global.y());
        QCOMPARE(hit, board->child(index));
        QCOMPARE(hit->rect().center(), global);
    }
    const QPoint outside = view->mapToGlobal(QPoint(5, 5));
    // A point between the boxes belongs to no child, and the answer is null, not the nearest box.
    QCOMPARE(board->childAt(outside.x(), outside.y()), nullptr);
}

void TestBoardView::accessibleChildrenFollowRefresh()
{
    BoardFixture f(QStringLiteral("view_accessible_refresh"));
    f.insertClient(kAzul, {{"nomefantasia", "Loja Azul"}, {"cidade", "Londrina"}});
    f.insertClient(kVerde, {{"nomefantasia", "Loja Verde"}, {"cidade", "Maringá"}});
    QVERIFY(f.showBoard());
    f.refresh();
    BoardView* view = f.board().boardView();
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(view);
    QVERIFY(board);
    QCOMPARE(board->childCount(), 4);
    // Ids are kept instead of pointers, because the refresh may delete the interfaces. An id can
    // still be looked up afterwards; it gives null once its interface is gone.
    QList<QAccessible::Id> ids;
    for (int i = 0; i < board->childCount(); ++i)
        ids << QAccessible::uniqueId(board->child(i));

    // Changes the database behind the board. The children must follow with the refresh, not before
    // it.
    f.db().exec(QStringLiteral("delete from clientes where cnpj = '%1'").arg(kAzul));
    f.refresh();
    QCOMPARE(view->count(), 2);
    // Asked for again after the refresh, so the test does not depend on the earlier pointer.
    board = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(board->childCount(), 2);
    // An index just past the end must give null, although it was valid before the refresh.
    QCOMPARE(board->child(2), nullptr);
    // All four old children must be gone or invalid, including those of Loja Verde, whose client
    // still exists: the refresh builds its items anew.
    for (const QAccessible::Id id : std::as_const(ids)) {
        QAccessibleInterface* old = QAccessible::accessibleInterface(id);
        QVERIFY(!old || !old->isValid());
    }
    // The remaining client has moved from indexes 2 and 3 to 0 and 1, so name, description and
    // role are checked at the new places.
    QCOMPARE(board->child(0)->text(QAccessible::Name), QStringLiteral("MARINGA - PR"));
    QCOMPARE(board->child(1)->text(QAccessible::Name), QStringLiteral("*Loja Verde"));
    QCOMPARE(board->child(1)->text(QAccessible::Description), view->hint(1));
    QCOMPARE(board->child(1)->role(), QAccessible::ListItem);
}

void TestBoardView::everyBoxOnScreen_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("clients");
    // Three window sizes with three client counts give nine rows, from a board that hardly fills
    // the window to one that is far wider.
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)}) {
        for (const int clients : {30, 300, 1000})
            QTest::addRow("%dx%d, %d clients", size.width(), size.height(), clients) << size << clients;
    }
}

void TestBoardView::everyBoxOnScreen()
{
    QFETCH(QSize, window);
    QFETCH(int, clients);
    BoardFixture f(QStringLiteral("view_fit"));
    // Cities of one to twelve clients, so that headers fall anywhere in a column.
    f.db().exec(QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia, cidade, estado) "
                               "select lpad(seq, 5, '0'), concat('R', seq), concat('Loja ', seq), "
                               "concat('Cidade ', lpad(floor(sqrt(seq * 7)), 4, '0')), 'PR' from seq_1_to_%1")
                    .arg(clients));
    QVERIFY(f.showBoard());
    // A maximised window would not take the size asked for, so it is put back to normal first.
    f.form().showNormal();
    f.form().resize(window);
    QTRY_COMPARE(f.form().size(), window);
    // The profile follows the width of the box area, not of the window. The test waits until the
    // board has switched, because the refresh lays the boxes out with the current profile.
    const int profile = BoardProfile::forWidth(f.board().boxArea()->width());
    QTRY_COMPARE(f.board().profileIndex(), profile);
    f.refresh();
    const BoardView* view = f.board().boardView();
    // No client may be dropped for lack of room; the layout adds columns instead.
    QCOMPARE(view->boxCount(), clients);

    // The board's area lies inside the window, and the columns inside the area.
    auto* scroll = f.board().findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
    const QWidget* area = scroll->viewport();
    // Translated into the window's coordinates, so it can be compared with the window's own
    // rectangle.
    const QRect onWindow(area->mapTo(&f.form(), QPoint(0, 0)), area->size());
    QVERIFY2(QRect(QPoint(0, 0), f.form().size()).contains(onWindow), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                                     .arg(onWindow.x())
                                                                                     .arg(onWindow.y())
                                                                                     .arg(onWindow.width())
                                                                                     .arg(onWindow.height())));
    // Columns break at the height of the area, so there is never anything to reach by scrolling
    // down.
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    // The places the area shows: every page on a TV, the scrolled width on a desk.
    QList<int> lefts;
    if (profile == BoardProfile::Tv) {
        // Notes the scroll position of each page before turning to the next, so the list holds one
        // left edge per page, the page shown at the start included.
        for (int page = 0; page < f.board().paging().pages; ++page) {
            lefts << scroll->horizontalScrollBar()->value();
            f.board().turnPage();
        }
    }
    for (int i = 0; i < view->count(); ++i) {
        const QRect box = view->item(i).rect;
        // bottom() of a QRect is the last row inside it, so it must be less than the height, not
        // equal to it.
        QVERIFY2(box.top() >= 0 && box.bottom() < area->height(),
                 qPrintable(QStringLiteral("%1 at %2 below the area's %3")
                                .arg(view->item(i).text)
                                .arg(box.bottom())
                                .arg(area->height())));
        // On the computer profile the user can scroll sideways to any column, so only the vertical
        // check matters there.
        if (profile != BoardProfile::Tv)
            continue;
        // The whole box has to lie on a single page. One cut by a page edge, with half of it on
        // each side, would not count.
        bool onSomePage = false;
        for (const int left : std::as_const(lefts))
            onSomePage = onSomePage || QRect(left, 0, area->width(), area->height()).contains(box);
        QVERIFY2(onSomePage, qPrintable(view->item(i).text));
    }
    // The first column starts just under the title band.
    QVERIFY(view->item(0).rect.top() <= 6);

    // A lower window lays the same boxes out again.
    if (profile == BoardProfile::Computer) {
        // No refresh() follows: the resize alone must lay the boxes out again for the lower area.
        f.form().resize(window.width(), window.height() - 150);
        // The area is read live through its pointer, while onWindow still holds the old size, so
        // this waits until the resize has reached it.
        QTRY_VERIFY(area->height() < onWindow.height());
        for (int i = 0; i < view->count(); ++i)
            QVERIFY2(view->item(i).rect.bottom() < area->height(), qPrintable(view->item(i).text));
    }
}

void TestBoardView::boxComesIntoView_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("search match") << "search";
    QTest::newRow("arrow keys") << "keys";
}

// A box the search finds or the keyboard reaches off the shown part of a
// wide board is scrolled into view, margin and all.
void TestBoardView::boxComesIntoView()
{
    QFETCH(QString, how);
    BoardFixture f(QStringLiteral("view_into_view"));
    // Uses MariaDB's sequence table to create 300 clients. Dividing by 10 puts 9 of them into the
    // first city, 10 into each of the next 29 and only number 300 into the last, which makes the
    // board much wider than the window.
    f.db().exec(QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia, cidade, estado) "
                               "select lpad(seq, 5, '0'), concat('R', seq), concat('Loja ', seq), "
                               "concat('Cidade ', lpad(seq div 10, 4, '0')), 'PR' from seq_1_to_300"));
    QVERIFY(f.showBoard());
    f.form().showNormal();
    f.form().resize(1024, 768);
    QTRY_COMPARE(f.form().size(), QSize(1024, 768));
    f.refresh();
    auto* scroll = f.board().findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
    QScrollBar* bar = scroll->horizontalScrollBar();
    // Without something to scroll to, the test would prove nothing. The bar also has to start at 0
    // for the check further down that the box began outside the shown part.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    BoardView* view = f.board().boardView();
    const QString last = view->item(view->count() - 1).text;
    int target = -1;
    if (how == QLatin1String("search")) {
        QTest::keyClick(&f.form(), Qt::Key_F, Qt::ControlModifier);
        // Types the cnpj of the last client into the search box, character by character. The full
        // five digits leave one match, and its index is the target.
        for (const QChar c : QStringLiteral("00300"))
            QTest::sendKeyEvent(QTest::Click, f.board().searchBox(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(f.board().searchMatches().size(), 1);
        target = f.board().searchMatches().first();
    } else {
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        // Gives the focus to a first box, from which the Right key can move on.
        QTest::keyClick(view, Qt::Key_Down);
        // Column by column to the far right.
        for (int previous = -1; previous != view->focusedIndex();) {
            // Goes on until a key press no longer changes the focus, which is the case in the last
            // column. The start value of -1 is no box, so the loop runs at least once.
            previous = view->focusedIndex();
            QTest::keyClick(view, Qt::Key_Right);
        }
        target = view->focusedIndex();
    }
    QVERIFY(target >= 0);
    const QRect box = view->item(target).rect;
    // Rectangles are in the coordinates of the whole board and the bar started at 0, so a right
    // edge beyond the viewport's width means that the box was hidden at first.
    QVERIFY2(box.right() > scroll->viewport()->width(), "the box started off the shown part");
    // The shown part in board coordinates: it starts at the current scroll value and is as large
    // as the viewport. The box must lie in it completely.
    const QRect shown(QPoint(bar->value(), 0), scroll->viewport()->size());
    QVERIFY2(shown.contains(box), qPrintable(QStringLiteral("box %1..%2, shown %3..%4 (last box %5)")
                                                 .arg(box.left())
                                                 .arg(box.right())
                                                 .arg(shown.left())
                                                 .arg(shown.right())
                                                 .arg(last)));
}

void TestBoardView::searchFrameReadsOnEveryColour_data()
{
    QTest::addColumn<QColor>("background");
    // The backgrounds a box can have in these tests: plain, balance overdue and version outdated.
    // One frame colour has to stand out on each.
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("yellow") << ClientEvaluator::kYellow;
    QTest::newRow("light blue") << ClientEvaluator::kLightBlue;
}

void TestBoardView::searchFrameReadsOnEveryColour()
{
    QFETCH(QColor, background);
    // Relative luminance as WCAG defines it: each channel is made linear first, then weighted by
    // how bright the eye sees it. Black gives 0 and white gives 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    // The lighter colour goes on top, so the order of the arguments does not matter. Black on
    // white gives (1 + 0.05) / (0 + 0.05) = 21, two equal colours give 1.
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // A marked box drawn as the board draws it: its frame's pixels against the box's colour.
    BoardView view;
    // The item is filled in by hand, with no database or layout, so its rectangle is known and
    // single pixels can be named.
    BoardView::Item box;
    box.rect = QRect(10, 10, 200, 20);
    box.text = QStringLiteral("*Loja");
    box.textColor = Qt::black;
    box.background = background;
    const int index = view.addItem(box);
    view.flush();
    // Marks the box as a match and also makes it the current one, as the marker tested at the end
    // is drawn for the current match.
    view.setMarked({index}, index);
    QImage image(view.size(), QImage::Format_RGB32);
    // A pixel that the drawing leaves alone stays grey. On the white row this reaches a contrast
    // of only about 2.6 and fails the test.
    image.fill(Qt::gray);
    view.render(&image);
    // The pixel at x = 109, y = 11: half way along the box and one row below its top edge, so the
    // frame has to cover that second row.
    const QColor frame = image.pixelColor(box.rect.center().x(), box.rect.top() + 1);
    // 3.0 is the least contrast that WCAG asks of graphical parts. The message gives the colour
    // found, which tells a wrong frame from a missing one.
    QVERIFY2(contrast(frame, background) >= 3.0, qPrintable(frame.name()));
    QVERIFY(contrast(frame, background) >= 3.0);
    // The current match has a marker at its left end.
    const QColor marker = image.pixelColor(box.rect.left() + 6, box.rect.center().y());
    QVERIFY2(contrast(marker, background) >= 3.0, qPrintable(marker.name()));
}

// Creates the QApplication that the widgets need before any slot runs. As the class is declared in
// this .cpp file, the moc output has to be included below.
QTEST_MAIN(TestBoardView)
#include "TestBoardView.moc"
