// What assistive technology reads of every page, through Qt's accessibility
// interfaces, on the real main window over a real server: each grid gives the
// columns the screen shows (only those, left to right, under their shown
// titles).
#include "BoardFixture.h"
#include "BoardPage.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "FirstPage.h"
#include "MessagesPage.h"
#include "MonitorPage.h"
#include "SqlConsolePage.h"
#include "TForm1.h"
#include "TFrmAcessos.h"
#include "TicketsPage.h"

#include <QAccessible>
#include <QDateEdit>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

namespace {
const QString kAzul = QStringLiteral("11.111.111/0001-11");

// The grid's columns as the screen shows them: the sections not hidden, left
// to right, with the header's titles.
QStringList shownTitles(const QTableView* grid)
{
    const QHeaderView* header = grid->horizontalHeader();
    QStringList titles;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << header->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

// A row's cells as the screen shows them, in the same order.
QStringList shownCells(const QTableView* grid, int row)
{
    const QHeaderView* header = grid->horizontalHeader();
    QStringList cells;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            cells << grid->model()->index(row, logical).data().toString();
    }
    return cells;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void gridColumns_data();
    void gridColumns();

private:
    // Loads the grid the way its page does and returns it.
    DbGrid* loadGrid(const QString& name);

    std::unique_ptr<BoardFixture> m_f;
};

void TestAccessibility::initTestCase()
{
    m_f = std::make_unique<BoardFixture>(QStringLiteral("accessibility"));
    m_f->insertClient(kAzul, {{QStringLiteral("nomefantasia"), QStringLiteral("Loja Azul")}});
    m_f->insertTicket(kAzul, 0);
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

DbGrid* TestAccessibility::loadGrid(const QString& name)
{
    TForm1& form = m_f->form();
    DbGrid* grid = nullptr;
    if (name == QLatin1String("first")) {
        form.firstPage->BitBtn6->click();
        grid = form.firstPage->DBGrid1;
    } else if (name == QLatin1String("console")) {
        form.consolePage->Memo1->setPlainText(QStringLiteral("select nomefantasia, cnpj, cidade from clientes"));
        form.consolePage->BitBtn8->click();
        grid = form.consolePage->DBGrid2;
    } else if (name == QLatin1String("monitor")) {
        m_f->refresh();
        grid = form.monitorPage->DBGrid3;
    } else if (name == QLatin1String("tickets")) {
        form.PageControl1->setCurrentWidget(form.ticketsPage);
        form.ticketsPage->setFilterPosition(8);
        form.ticketsPage->BtnAtualizar1->click();
        grid = form.ticketsPage->DBGrid4;
    } else if (name == QLatin1String("messages")) {
        form.messagesPage->BitBtn11->click();
        grid = form.messagesPage->recipients;
    } else if (name == QLatin1String("accesslog")) {
        form.FrmAcessos->radiocliTodos->setChecked(true);
        form.FrmAcessos->DateEdit1->setDate(QDate(2024, 3, 1));
        form.FrmAcessos->DateEdit2->setDate(QDate(2024, 3, 31));
        form.FrmAcessos->BitBtn1->click();
        grid = form.FrmAcessos->DBGrid3;
    }
    Dialogs::takeShown();
    return grid;
}

void TestAccessibility::gridColumns_data()
{
    QTest::addColumn<QString>("grid");
    // Empty: one column per field of the result, under the field's name.
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("first page: stored messages")
        << "first" << QStringList{"id_msg",    "cnpj",  "mensagem",   "leu",        "tipo",
                                  "nomeanexo", "anexo", "data_envio", "hora_envio", "cnpj_origem"};
    QTest::newRow("console: the statement's columns") << "console" << QStringList{"nomefantasia", "cnpj", "cidade"};
    QTest::newRow("activity monitor: every client column") << "monitor" << QStringList{};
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
    QVERIFY(view->dataset()->recordCount() > 0);
    if (titles.isEmpty())
        titles = view->dataset()->fieldNames();
    // What the screen shows, and the user cannot reorder it behind the reader's back.
    QCOMPARE(shownTitles(view), titles);
    QVERIFY(!view->horizontalHeader()->sectionsMovable());

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    QVERIFY(iface);
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), titles.size());
    QStringList described;
    for (int c = 0; c < table->columnCount(); ++c)
        described << table->columnDescription(c);
    QCOMPARE(described, titles);
    // The header cells, as a reader walks the table's children.
    QStringList headerCells;
    for (int i = 0; i < iface->childCount() && i <= table->columnCount() + 1; ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child && child->role() == QAccessible::ColumnHeader)
            headerCells << child->text(QAccessible::Name);
    }
    QCOMPARE(headerCells, titles);
    // The first row's cells under those titles.
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c) {
        QAccessibleInterface* cell = table->cellAt(0, c);
        QVERIFY(cell);
        cells << cell->text(QAccessible::Name);
    }
    QCOMPARE(cells, shownCells(view, 0));
}

QTEST_MAIN(TestAccessibility)
#include "TestAccessibility.moc"
