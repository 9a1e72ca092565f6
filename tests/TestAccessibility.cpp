// What assistive technology reads of every page, through Qt's accessibility
// interfaces, on the real main window over a real server: each grid gives the
// columns the screen shows (only those, left to right, under their shown
// titles) and each data field is announced by its caption.
#include "AccessLogPage.h"
#include "BoardFixture.h"
#include "BoardPage.h"
#include "CommandPath.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "MessagesPage.h"
#include "MonitorPage.h"
#include "PageServices.h"
#include "SqlConsolePage.h"
#include "TicketsPage.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {
// The fixture's client, ticket, access and message rows are all stored under this CNPJ, so the
// grids that need a first row to read have one belonging to a known client.
const QString kAzul = QStringLiteral("11.111.111/0001-11");

// A data field and the caption it is shown under.
struct Field {
    // One of the names TestAccessibility::page() understands; it is compared as plain text, so a
    // misspelt page gives a null root and a failed row.
    QString page;
    // The widget's objectName, which findChild() looks up and everyFieldHasACaption() collects
    // from the page.
    QString name;
    // Compared whole, so a final colon counts: "Último Movimento:" has one and "Último Balanço"
    // has none.
    QString caption;
};

// Every data field of every page, with its caption as the screen shows it.
const QList<Field>& fields()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid. A
    // caption need not be unique ("Hora:" belongs to both DBEdit4 and DBEdit8 on the tickets
    // page); page and name together identify an entry.
    static const QList<Field> fields = {
        {QStringLiteral("tickets"), QStringLiteral("editcnpjfiltro"), QStringLiteral("CNPJ do Cliente:")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit1"), QStringLiteral("Razão Social:")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit2"), QStringLiteral("CNPJ:")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit3"), QStringLiteral("Data Solicitação:")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit4"), QStringLiteral("Hora:")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit5"), QStringLiteral("Nome Solicitante:")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit6"), QStringLiteral("Telefone:")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit7"), QStringLiteral("Email:")},
        {QStringLiteral("tickets"), QStringLiteral("DBMemo1"), QStringLiteral("Mensagem do Cliente")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit9"), QStringLiteral("ID do Atendente")},
        {QStringLiteral("tickets"), QStringLiteral("DBMemo2"),
         QStringLiteral("Mensagem do Atendente (Parecer técnico)")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit10"), QStringLiteral("Data Finalização:")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit8"), QStringLiteral("Hora:")},
        {QStringLiteral("tickets"), QStringLiteral("DBEdit11"), QStringLiteral("Nota Atendimento:")},
        {QStringLiteral("tickets"), QStringLiteral("ComboBox1"), QStringLiteral("Status:")},
        {QStringLiteral("messages"), QStringLiteral("LabeledEdit11"),
         QStringLiteral("Localize o cliente pelo nome fantasia:")},
        {QStringLiteral("messages"), QStringLiteral("EditMsgIdentificacao"), QStringLiteral("Sua Identificação:")},
        {QStringLiteral("messages"), QStringLiteral("EditMsgDestino"), QStringLiteral("Destino:")},
        {QStringLiteral("messages"), QStringLiteral("MemoMensagemEnviar"),
         QStringLiteral("Envie um texto para o cliente")},
        {QStringLiteral("messages"), QStringLiteral("EditEndanexo"), QStringLiteral("Anexar arquivo:")},
        {QStringLiteral("messages"), QStringLiteral("MemoHistoricoMensagens"), QStringLiteral("Histórico:")},
        {QStringLiteral("console"), QStringLiteral("Memo1"), QStringLiteral("Executar Comandos SQL no Banco")},
        {QStringLiteral("accesslog"), QStringLiteral("Edit1"), QStringLiteral("Versão Mínima:")},
        {QStringLiteral("accesslog"), QStringLiteral("DateEdit1"), QStringLiteral("De:")},
        {QStringLiteral("accesslog"), QStringLiteral("DateEdit2"), QStringLiteral("Até:")},
        {QStringLiteral("monitor"), QStringLiteral("DateEditUltMovimento"), QStringLiteral("Último Movimento:")},
        {QStringLiteral("monitor"), QStringLiteral("dataultbalanco1"), QStringLiteral("Último Balanço")},
        {QStringLiteral("detail"), QStringLiteral("editemailcontador"), QStringLiteral("Email Contador:")},
        {QStringLiteral("detail"), QStringLiteral("EditTelefone"), QStringLiteral("Telefone:")},
        {QStringLiteral("detail"), QStringLiteral("Memo2"), QStringLiteral("Mensagem do Cliente:")},
    };
    return fields;
}

// The grid's columns as the screen shows them: the sections not hidden, left
// to right, with the header's titles.
QStringList shownTitles(const QTableView* grid)
{
    // Titles are read from the header's model by position on screen, not by position in the model.
    // They are therefore an independent measure to hold the accessible table against.
    const QHeaderView* header = grid->horizontalHeader();
    QStringList titles;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Hiding and titles both go by the logical index, while the loop counts visual places. If
        // model column 2 had been dragged to the front, logicalIndex(0) would give 2 and its title
        // would come first.
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << header->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

// A row's cells as the screen shows them, in the same order.
QStringList shownCells(const QTableView* grid, int row)
{
    // Must walk the header exactly as shownTitles() does: gridColumns() compares titles and cells
    // with the same accessible columns, so a different order or filter here would pair values with
    // the wrong titles.
    const QHeaderView* header = grid->horizontalHeader();
    QStringList cells;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            cells << grid->model()->index(row, logical).data().toString();
    }
    return cells;
}

// The caption a reader announces a field by. On Linux Qt names a combo box by
// its current item and ties the caption to it through the label relation.
QString announcedCaption(QAccessibleInterface* field)
{
    // Roles other than a combo box carry their caption as the accessible name, so that name is the
    // answer as it stands.
    if (field->role() != QAccessible::ComboBox)
        return field->text(QAccessible::Name);
    // Each relation is a pair of the related interface and the kind of relation; the first label's
    // own name is the caption. With no label the result is an empty string, so the caller's
    // comparison fails and shows the caption it wanted.
    const auto labels = field->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// A control that takes or shows a value; the line edit inside a date box or a
// combo box belongs to it.
bool isDataField(const QWidget* widget, const QWidget* root)
{
    // A date box passes as a QAbstractSpinBox, from which QDateEdit descends. QTextEdit and
    // QPlainTextEdit are unrelated classes, so both have to be asked for.
    if (!qobject_cast<const QLineEdit*>(widget) && !qobject_cast<const QAbstractSpinBox*>(widget) &&
        !qobject_cast<const QComboBox*>(widget) && !qobject_cast<const QPlainTextEdit*>(widget) &&
        !qobject_cast<const QTextEdit*>(widget))
        return false;
    // The climb starts at the parent, so a spin box or combo box does not rule itself out, and it
    // stops before root. For the line edit inside a date box it meets the date box and answers
    // false, which leaves one entry for the pair.
    for (const QWidget* w = widget->parentWidget(); w && w != root; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w))
            return false;
    }
    return true;
}
} // namespace

// Qt Test calls the private slots as tests, and runs each one once per row that the slot of the
// same name ending in _data adds. All of them work on one window, so what loadGrid() leaves on a
// page is still there for the tests after it.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void gridColumns_data();
    void gridColumns();
    void fieldCaptions_data();
    void fieldCaptions();
    void everyFieldHasACaption_data();
    void everyFieldHasACaption();

private:
    // Gives null for a name it does not know; callers check this before they search the page.
    QWidget* page(const QString& name);
    // Loads the grid the way its page does and returns it.
    DbGrid* loadGrid(const QString& name);

    // Owns the window and the data behind it from initTestCase() to cleanupTestCase(). The page
    // and grid pointers handed out by the helpers are borrowed from it.
    std::unique_ptr<BoardFixture> m_f;
};

void TestAccessibility::initTestCase()
{
    // The rows go in before the board is shown and refreshed. gridColumns() insists on at least
    // one record in each grid, so a page whose table stayed empty here would fail there.
    m_f = std::make_unique<BoardFixture>(QStringLiteral("accessibility"));
    m_f->insertClient(kAzul, {{QStringLiteral("nomefantasia"), QStringLiteral("Loja Azul")}});
    m_f->insertTicket(kAzul, 0);
    // The date lies inside the range 1 to 31 March 2024 that loadGrid() asks the access log for;
    // moving one without the other empties that grid.
    m_f->insertAccess(kAzul, QDate(2024, 3, 10), QStringLiteral("08:15:00"), QStringLiteral("2024.01.10.1"));
    m_f->db().execBound(
        QStringLiteral("insert into mensagem (id_msg, cnpj, mensagem, leu, tipo) values (1, ?, 'Oi', 0, 0)"), {kAzul});
    QVERIFY(m_f->showBoard());
    m_f->refresh();
    Dialogs::takeShown();
}

void TestAccessibility::cleanupTestCase()
{
    m_f.reset();
}

QWidget* TestAccessibility::page(const QString& name)
{
    // The names are the ones used in fields() and in the test rows. Most pages are members of the
    // window, but the detail view is reached through the board.
    MainWindow& form = m_f->form();
    if (name == QLatin1String("first"))
        return form.firstPage;
    if (name == QLatin1String("console"))
        return form.consolePage;
    if (name == QLatin1String("monitor"))
        return form.monitorPage;
    if (name == QLatin1String("detail"))
        return m_f->board().detailView();
    if (name == QLatin1String("tickets"))
        return form.ticketsPage;
    if (name == QLatin1String("messages"))
        return form.messagesPage;
    if (name == QLatin1String("accesslog"))
        return form.accessLogPage;
    // An unknown name ends here, and QVERIFY(root) in the caller turns it into a failed test
    // instead of a crash.
    return nullptr;
}

DbGrid* TestAccessibility::loadGrid(const QString& name)
{
    // Each branch sets up its page, starts the load through the page's own control where there is
    // one, and picks the grid only after the load is over. A load that takes longer than ten
    // seconds returns null, which gridColumns() reports as a failure.
    MainWindow& form = m_f->form();
    DbGrid* grid = nullptr;
    if (name == QLatin1String("first")) {
        form.firstPage->showMessagesButton->click();
        // qWaitFor() keeps processing events while it waits. A plain sleep would hold up the
        // window's thread, and with it anything the load has to deliver there.
        if (!QTest::qWaitFor([&form] { return !form.firstPage->isLoading(); }, 10000))
            return nullptr;
        grid = form.firstPage->queryGrid;
    } else if (name == QLatin1String("console")) {
        // The three columns are named in the order that the console row of gridColumns_data()
        // expects, so the two lists have to change together.
        form.consolePage->statementBox->setPlainText(QStringLiteral("select nomefantasia, cnpj, cidade from clientes"));
        form.consolePage->openButton->click();
        // The console reads off the window's thread.
        if (!QTest::qWaitFor([&form] { return !form.services()->commands()->isRunning(); }, 10000))
            return nullptr;
        grid = form.consolePage->resultGrid;
    } else if (name == QLatin1String("monitor")) {
        m_f->refresh();
        grid = form.monitorPage->clientGrid;
    } else if (name == QLatin1String("tickets")) {
        // The tickets page is brought to the front before its filter is set and its list button
        // clicked.
        form.pageTabs->setCurrentWidget(form.ticketsPage);
        form.ticketsPage->setFilterPosition(8);
        form.ticketsPage->listButton->click();
        if (!QTest::qWaitFor([&form] { return !form.ticketsPage->isLoading(); }, 10000))
            return nullptr;
        grid = form.ticketsPage->ticketGrid;
    } else if (name == QLatin1String("messages")) {
        form.messagesPage->loadClientsButton->click();
        if (!QTest::qWaitFor([&form] { return !form.messagesPage->isLoading(); }, 10000))
            return nullptr;
        grid = form.messagesPage->recipients;
    } else if (name == QLatin1String("accesslog")) {
        form.accessLogPage->allClientsChoice->setChecked(true);
        // Both ends are set explicitly, so the result does not depend on the dates the page starts
        // with; the stored access of 10 March falls between them.
        form.accessLogPage->fromDateEdit->setDate(QDate(2024, 3, 1));
        form.accessLogPage->untilDateEdit->setDate(QDate(2024, 3, 31));
        form.accessLogPage->listButton->click();
        if (!QTest::qWaitFor([&form] { return !form.accessLogPage->isLoading(); }, 10000))
            return nullptr;
        grid = form.accessLogPage->accessGrid;
    }
    Dialogs::takeShown();
    // Still null when the name matched no branch, which the caller treats like a load that timed
    // out.
    return grid;
}

void TestAccessibility::gridColumns_data()
{
    QTest::addColumn<QString>("grid");
    // Empty: one column per field of the result, under the field's name.
    QTest::addColumn<QStringList>("titles");
    // The titles are in screen order. A column that is shown but not listed, listed but hidden, or
    // out of place fails the comparison.
    QTest::newRow("first page: stored messages")
        << "first" << QStringList{"id_msg",    "cnpj",  "mensagem",   "leu",        "tipo",
                                  "nomeanexo", "anexo", "data_envio", "hora_envio", "cnpj_origem"};
    QTest::newRow("console: the statement's columns") << "console" << QStringList{"nomefantasia", "cnpj", "cidade"};
    // The empty list stands for the field names of the open dataset, which gridColumns() fills in
    // after loading.
    QTest::newRow("activity monitor: every client column") << "monitor" << QStringList{};
    // Here the expected titles are the header's wording, such as "Nome da Empresa", and a column
    // left with a plain name like "cnpj" is expected under just that name.
    QTest::newRow("ticket list") << "tickets" << QStringList{"Ticket", "cnpj", "Nome da Empresa",
                                                             "Data",   "Hora", "Problema Reclamado"};
    QTest::newRow("message recipients") << "messages" << QStringList{"sel_msg", "cnpj",   "razaosocial", "nomefantasia",
                                                                     "cidade",  "estado", "telefone"};
    QTest::newRow("access log") << "accesslog"
                                << QStringList{"Nome da Empresa", "CNPJ",   "Data", "Hora",  "Nome do Computador",
                                               "Telefone",        "Cidade", "UF",   "versao"};
}

void TestAccessibility::gridColumns()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, titles);
    DbGrid* view = loadGrid(grid);
    QVERIFY(view);
    QVERIFY(view->dataset()->isOpen());
    // A first row is needed further down, where cellAt(0, c) is read; without this check an empty
    // result would fail there with a less telling message.
    QVERIFY(view->dataset()->recordCount() > 0);
    if (titles.isEmpty())
        titles = view->dataset()->fieldNames();
    // What the screen shows, and the user cannot reorder it behind the reader's back.
    QCOMPARE(shownTitles(view), titles);
    QVERIFY(!view->horizontalHeader()->sectionsMovable());

    // Qt keeps and owns the interface, so it is used here without being deleted.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    QVERIFY(iface);
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    // The reader's table must count the shown columns only. If hidden ones were included the count
    // would exceed the titles, and every later index would point at the wrong column.
    QCOMPARE(table->columnCount(), titles.size());
    QStringList described;
    for (int c = 0; c < table->columnCount(); ++c)
        described << table->columnDescription(c);
    QCOMPARE(described, titles);
    // The header cells, as a reader walks the table's children.
    QStringList headerCells;
    // The bound keeps the walk to the start of the child list, where the header cells are
    // expected, instead of going through every cell of a long grid. With 3 columns it looks at
    // children 0 to 4, and the role check drops whatever is not a column header.
    for (int i = 0; i < iface->childCount() && i <= table->columnCount() + 1; ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child && child->role() == QAccessible::ColumnHeader)
            headerCells << child->text(QAccessible::Name);
    }
    QCOMPARE(headerCells, titles);
    // The first row's cells under those titles.
    QStringList cells;
    // Here c counts the columns of the accessible table, while shownCells() goes through the
    // header's visual order. Equal lists show that value and title stay together for the reader.
    for (int c = 0; c < table->columnCount(); ++c) {
        QAccessibleInterface* cell = table->cellAt(0, c);
        QVERIFY(cell);
        cells << cell->text(QAccessible::Name);
    }
    QCOMPARE(cells, shownCells(view, 0));
}

void TestAccessibility::fieldCaptions_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    // Rows are tagged with page and field, for example "tickets DBEdit1", so a failure names the
    // widget at once and a single field can be run by its tag.
    for (const Field& field : fields())
        QTest::addRow("%s %s", qPrintable(field.page), qPrintable(field.name))
            << field.page << field.name << field.caption;
}

void TestAccessibility::fieldCaptions()
{
    QFETCH(QString, page);
    QFETCH(QString, field);
    QFETCH(QString, caption);
    // The fetched variable hides the method of the same name, hence this->.
    QWidget* root = this->page(page);
    QVERIFY(root);
    // The search goes through all levels below the page, so a field may sit in any nested panel as
    // long as its object name is kept.
    auto* widget = root->findChild<QWidget*>(field);
    QVERIFY2(widget, qPrintable(field));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(announcedCaption(iface), caption);
}

void TestAccessibility::everyFieldHasACaption_data()
{
    QTest::addColumn<QString>("page");
    // "first" has no entry in fields(), so its row passes only while the first page shows no data
    // field at all. A new page has to be added here as well as in page().
    for (const char* page : {"first", "console", "monitor", "detail", "tickets", "messages", "accesslog"})
        QTest::newRow(page) << QString::fromLatin1(page);
}

// No data field on a page is left out of the table above.
void TestAccessibility::everyFieldHasACaption()
{
    QFETCH(QString, page);
    QWidget* root = this->page(page);
    QVERIFY(root);
    QStringList onPage;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // isVisibleTo(root) asks whether the widget would show if the page did, so pages behind
        // another tab are checked too. Fields hidden on purpose are left out.
        if (widget->isVisibleTo(root) && isDataField(widget, root))
            onPage << widget->objectName();
    }
    QStringList listed;
    for (const Field& field : fields()) {
        if (field.page == page)
            listed << field.name;
    }
    // The widgets come in tree order and the table in reading order, so both are sorted first.
    // Duplicates stay in, and a field without an object name appears as an empty string, so either
    // one breaks the match.
    onPage.sort();
    listed.sort();
    QCOMPARE(onPage, listed);
}

// The macro creates the application object the widgets need before the tests run. The .moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestAccessibility)
#include "TestAccessibility.moc"
