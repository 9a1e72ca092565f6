// Every page of the main window lays out with the window: from 1024 × 768 to
// 1920 × 1080 and back, the window keeps the size asked for (no page needs
// more), the page's controls reach its right and bottom edges, the main
// controls grow with it, and no control lies outside the page or its parent.
#include "BoardFixture.h"
#include "DbGrid.h"
#include "MainWindow.h"
#include "TicketsPage.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {
// How near the page's right and bottom edges its controls must reach.
constexpr int kEdge = 24;

bool insideScrollArea(const QWidget* widget, const QWidget* page)
{
    for (const QWidget* w = widget->parentWidget(); w && w != page; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    }
    return false;
}

// The page's shown controls, those a scroll area holds left out (it shows
// them scrolled by design; the scroll area itself counts).
QList<QWidget*> shownControls(QWidget* page)
{
    QList<QWidget*> shown;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(page) || insideScrollArea(w, page))
            continue;
        shown << w;
    }
    return shown;
}

QString describe(const QWidget* w)
{
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}
} // namespace

class TestPageLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagesFollowTheWindow_data();
    void pagesFollowTheWindow();

private:
    // Resizes the window and checks the page at that size; the sizes of the
    // named controls go into `sizes`.
    void checkAt(QWidget* page, const QSize& size, const QStringList& names, QHash<QString, QSize>* sizes);

    std::unique_ptr<BoardFixture> m_fixture;
};

void TestPageLayout::initTestCase()
{
    m_fixture = std::make_unique<BoardFixture>(QStringLiteral("pagelayout"));
    m_fixture->form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture->form()));
    // A ticket in the list, so that the list has its columns.
    m_fixture->insertClient(QStringLiteral("11.222.333/0001-81"));
    m_fixture->insertTicket(QStringLiteral("11.222.333/0001-81"), 0);
    TicketsPage* tickets = m_fixture->form().ticketsPage;
    tickets->listTickets();
    QTRY_VERIFY(!tickets->isLoading());
    QCOMPARE(tickets->ticketGrid->model()->rowCount(), 1);
}

void TestPageLayout::cleanupTestCase()
{
    m_fixture.reset();
}

void TestPageLayout::pagesFollowTheWindow_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("growing");  // wider and taller at the larger size
    QTest::addColumn<QStringList>("widening"); // wider at the larger size
    QTest::addColumn<QStringList>("filled");   // grids whose columns reach their right edge at the larger size

    QTest::newRow("first page") << "pgPrincipal" << QStringList{"DBGrid1", "GroupBox1"} << QStringList{}
                                << QStringList{};
    QTest::newRow("SQL console") << "pgsqlbanco" << QStringList{"DBGrid2"} << QStringList{"Memo1"} << QStringList{};
    QTest::newRow("activity monitor") << "pgMonitor" << QStringList{"DBGrid3"} << QStringList{} << QStringList{};
    QTest::newRow("tickets") << "TabTickets" << QStringList{"DBGrid4", "GroupBox7", "DBMemo1", "DBMemo2", "GroupBox8"}
                             << QStringList{"GroupBox6", "DBEdit1", "DBEdit5", "DBEdit7", "ComboBox1"}
                             << QStringList{"DBGrid4"};
    QTest::newRow("messages") << "TabSheet1" << QStringList{"DBGrid5", "MemoMensagemEnviar"}
                              << QStringList{"MemoHistoricoMensagens", "EditEndanexo"} << QStringList{};
}

void TestPageLayout::checkAt(QWidget* page, const QSize& size, const QStringList& names, QHash<QString, QSize>* sizes)
{
    MainWindow& form = m_fixture->form();
    form.resize(size);
    QTRY_COMPARE(form.size(), size);
    QCoreApplication::processEvents();
    const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    // The window is not held larger by a page's minimum.
    QVERIFY2(form.minimumSizeHint().width() <= size.width() && form.minimumSizeHint().height() <= size.height(),
             qPrintable(at));
    QVERIFY2(page->isVisible(), qPrintable(at));

    QRect reach;
    for (QWidget* w : shownControls(page)) {
        const QRect inPage(w->mapTo(page, QPoint(0, 0)), w->size());
        QVERIFY2(page->rect().contains(inPage),
                 qPrintable(QStringLiteral("%1 at %2: %3,%4 %5x%6 outside the page %7x%8")
                                .arg(describe(w), at)
                                .arg(inPage.x())
                                .arg(inPage.y())
                                .arg(inPage.width())
                                .arg(inPage.height())
                                .arg(page->width())
                                .arg(page->height())));
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()),
                 qPrintable(QStringLiteral("%1 at %2: cut by %3").arg(describe(w), at, describe(w->parentWidget()))));
        reach |= inPage;
    }
    QVERIFY2(reach.right() >= page->width() - kEdge,
             qPrintable(QStringLiteral("at %1 the controls end %2 pixels before the page's right edge")
                            .arg(at)
                            .arg(page->width() - 1 - reach.right())));
    QVERIFY2(reach.bottom() >= page->height() - kEdge,
             qPrintable(QStringLiteral("at %1 the controls end %2 pixels above the page's bottom")
                            .arg(at)
                            .arg(page->height() - 1 - reach.bottom())));
    for (const QString& name : names) {
        auto* w = page->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QVERIFY2(w->isVisibleTo(page), qPrintable(name));
        sizes->insert(name, w->size());
    }
}

void TestPageLayout::pagesFollowTheWindow()
{
    QFETCH(QString, page);
    QFETCH(QStringList, growing);
    QFETCH(QStringList, widening);
    QFETCH(QStringList, filled);

    MainWindow& form = m_fixture->form();
    auto* shown = form.pageTabs->findChild<QWidget*>(page);
    QVERIFY(shown);
    form.pageTabs->setCurrentWidget(shown);

    const QStringList names = growing + widening;
    QHash<QString, QSize> small;
    QHash<QString, QSize> large;
    QHash<QString, QSize> smallAgain;
    for (const auto& [size, sizes] : {std::pair{QSize(1024, 768), &small}, std::pair{QSize(1920, 1080), &large},
                                      std::pair{QSize(1024, 768), &smallAgain}}) {
        checkAt(shown, size, names, sizes);
        if (QTest::currentTestFailed())
            return;
    }

    // A list on a wide window leaves no empty band right of its columns.
    form.resize(1920, 1080);
    QTRY_COMPARE(form.size(), QSize(1920, 1080));
    for (const QString& name : filled) {
        auto* grid = shown->findChild<QTableView*>(name);
        QVERIFY2(grid, qPrintable(name));
        QVERIFY2(grid->horizontalHeader()->length() >= grid->viewport()->width(),
                 qPrintable(QStringLiteral("%1: columns %2 wide in %3")
                                .arg(name)
                                .arg(grid->horizontalHeader()->length())
                                .arg(grid->viewport()->width())));
    }

    for (const QString& name : names) {
        const QSize from = small.value(name);
        const QSize to = large.value(name);
        const QString change = QStringLiteral("%1: %2x%3 at 1024x768, %4x%5 at 1920x1080")
                                   .arg(name)
                                   .arg(from.width())
                                   .arg(from.height())
                                   .arg(to.width())
                                   .arg(to.height());
        QVERIFY2(to.width() > from.width(), qPrintable(change));
        if (growing.contains(name))
            QVERIFY2(to.height() > from.height(), qPrintable(change));
        // Back at the smaller size, the same as before.
        QCOMPARE(smallAgain.value(name), from);
    }
}

QTEST_MAIN(TestPageLayout)
#include "TestPageLayout.moc"
