// monitor-bench-messages: the message list and the access log over large
// data, on a database that scripts/bench has made (schema only); it seeds its
// own rows.
//
//   monitor-bench-messages --config FILE --password TEXT --messages 200 --attachment-mb 10
//     messages rows=N attachment_mb=M fetch_ms=… list_ms=… sizes_ms=… stall_ms=… rss_mb=…
//   monitor-bench-messages --config FILE --password TEXT --accesses 1000000
//     accesslog rows=N fetch_ms=… open_ms=… ratio=… rss_mb=… stall_ms=…
// For the messages, list_ms runs from pressing "Mostrar Mensagens" until the
// grid paints every message row, sizes_ms until it paints them with their
// attachment sizes too; fetch_ms is the bare fetch of the listing's statement
// without its attachment column. For the access log, open_ms is a press of
// "Listar" until the window is painted, fetch_ms the bare fetch of its
// statement. Every figure is the median of three; stall_ms is the longest the
// window's thread went without handling events during a press.
#include "AccessLogPage.h"
#include "AccessLogQueries.h"
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "CentralData.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "MessageList.h"
#include "SqlQuote.h"
#include "StallProbe.h"

#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextStream>

using namespace BenchSupport;

namespace {
void run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql.left(80)), qPrintable(q.lastError().text()));
}

// When a grid first paints a listing's rows, and when it first paints them
// with their attachment sizes, counted from begin(): at each paint of its
// viewport it reads what its model holds for the grid.
class GridWatch : public QObject {
public:
    GridWatch(QAbstractItemView* grid, int rows)
        : m_grid(grid)
        , m_rows(rows)
    {
        grid->viewport()->installEventFilter(this);
    }

    void begin()
    {
        m_listMs = -1;
        m_sizesMs = -1;
        m_clock.start();
    }
    bool listed() const { return m_listMs >= 0; }
    bool sized() const { return m_sizesMs >= 0; }
    double listMs() const { return m_listMs; }
    double sizesMs() const { return m_sizesMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_clock.isValid())
            look();
        return QObject::eventFilter(watched, event);
    }

private:
    // The model's column titled `name`; -1 when there is none.
    int column(const QString& name) const
    {
        const QAbstractItemModel* model = m_grid->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString() == name)
                return c;
        }
        return -1;
    }
    // Whether every row's text in the column passes.
    bool everyRow(const QString& name, const std::function<bool(const QString&)>& passes) const
    {
        const QAbstractItemModel* model = m_grid->model();
        const int c = column(name);
        if (c < 0 || model->rowCount() != m_rows)
            return false;
        for (int r = 0; r < m_rows; ++r) {
            if (!passes(model->data(model->index(r, c)).toString()))
                return false;
        }
        return true;
    }
    void look()
    {
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        if (!listed() && everyRow(QStringLiteral("mensagem"), [](const QString& text) { return !text.isEmpty(); }))
            m_listMs = now;
        if (!sized() && everyRow(QStringLiteral("anexo"),
                                 [](const QString& text) { return text.startsWith(QStringLiteral("(anexo, ")); }))
            m_sizesMs = now;
    }

    QAbstractItemView* m_grid;
    int m_rows;
    QElapsedTimer m_clock;
    double m_listMs = -1;
    double m_sizesMs = -1;
};

struct Listing {
    double list = 0;
    double sizes = 0;
    double stall = 0;
};

// One press of "Mostrar Mensagens" on an empty grid, until the grid has
// painted the rows and their attachment sizes.
Listing listMessages(MainWindow& form, GridWatch& watch)
{
    form.data()->sharedQuery->close();
    QCoreApplication::processEvents();
    // Done when the grid has painted both, whichever way the listing gets them there.
    const Waited waited = runAndWait(
        [&] {
            watch.begin();
            form.firstPage->showMessagesButton->click();
        },
        [&] { return watch.listed() && watch.sized(); }, {}, 10 * 60 * 1000);
    return {watch.listMs(), watch.sizesMs(), waited.stallMs};
}

// The messages, each with its attachment made by the server, one row per statement.
void seedMessages(QSqlDatabase& direct, int messages, int attachmentMb)
{
    for (int i = 1; i <= messages; ++i)
        run(direct, QStringLiteral("insert into mensagem values (%1, '12.345.678/0001-90', 'Segue o instalador', "
                                   "0, 0, 'instalador.exe', repeat(char(%2), %3), curdate(), '10:00:00', "
                                   "'31.742.865/0001-09')")
                        .arg(i)
                        .arg(i % 256)
                        .arg(qint64(attachmentMb) * 1024 * 1024));
}

// 2,000 clients and the accesses, some of them of clients the table does not hold.
void seedAccesses(QSqlDatabase& direct, int accesses)
{
    run(direct, QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia, cidade, estado, telefone) "
                               "select concat('CNPJ', seq), concat('Mercado ', seq), concat('Fantasia ', seq), "
                               "'Curitiba', 'PR', '(41) 3333-0000' from seq_1_to_2000"));
    run(direct, QStringLiteral("insert into acessos (cnpj, data, hora, nome_pc, versao) "
                               "select concat('CNPJ', 1 + seq % 2100), curdate() - interval (seq % 1500) day, "
                               "sec_to_time(seq % 86400), concat('CAIXA-', seq % 7), '2024.01.10.1' "
                               "from seq_1_to_%1")
                    .arg(accesses));
}

// Three presses of "Mostrar Mensagens" against the bare fetch of the statement
// they ran, less its attachment column; the messages line.
QString messagesLine(MainWindow& form, QSqlDatabase& direct, int messages, int attachmentMb)
{
    form.pageTabs->setCurrentWidget(form.firstPage);
    QCoreApplication::processEvents();
    GridWatch watch(form.firstPage->queryGrid, messages);
    QList<double> lists;
    QList<double> sizes;
    QList<double> stalls;
    for (int i = 0; i < 3; ++i) {
        const Listing listing = listMessages(form, watch);
        lists << listing.list;
        sizes << listing.sizes;
        stalls << listing.stall;
    }
    const Dataset* shared = form.data()->sharedQuery;
    if (shared->recordCount() != messages)
        qFatal("the list shows %d messages of %d", shared->recordCount(), messages);
    // The statement the press ran, less the attachment's size.
    QString sql = shared->sql();
    const QString attachment = QStringLiteral(", ") + MessageList::sizeColumn(QStringLiteral("anexo"));
    if (!sql.contains(attachment))
        qFatal("the listing's statement has no attachment size: %s", qPrintable(sql));
    sql.remove(attachment);
    qint64 fetched = 0;
    const double fetch = medianOfThree([&] { return readAllMs(direct, sql, true, &fetched); });
    if (fetched != messages)
        qFatal("the bare fetch read %lld messages of %d", fetched, messages);
    return QStringLiteral("messages rows=%1 attachment_mb=%2 fetch_ms=%3 list_ms=%4 sizes_ms=%5 stall_ms=%6 "
                          "rss_mb=%7")
        .arg(messages)
        .arg(attachmentMb)
        .arg(fetch, 0, 'f', 0)
        .arg(median(lists), 0, 'f', 0)
        .arg(median(sizes), 0, 'f', 0)
        .arg(median(stalls), 0, 'f', 0)
        .arg(peakRssMb(), 0, 'f', 0);
}

// Three presses of "Listar" in the access-log window over every access
// against the bare fetch of its statement; the access-log line.
QString accessLogLine(MainWindow& form, QSqlDatabase& direct, int accesses)
{
    AccessLogPage* window = form.accessLogPage;
    window->allClientsChoice->setChecked(true);
    window->fromDateEdit->setDate(QDate(2000, 1, 1));
    window->show();
    const QString sql =
        AccessLogQueries::listingLines(QString(), window->oneClientChoice->isChecked(), window->fromDateEdit->date(),
                                       window->untilDateEdit->date(),
                                       [](const QString& text) { return SqlQuote::literal(text, false); })
            .join(QLatin1Char('\n'));
    const double fetch = medianOfThree([&] { return readAllMs(direct, sql); });
    QList<double> stalls;
    const double open = medianOfThree([&] {
        // The listing is read off the window's thread: it is over when
        // the window no longer waits for it.
        const Waited waited = runAndWait([&] { window->listButton->click(); }, [&] { return !window->isLoading(); },
                                         [&] {
                                             window->repaint();
                                             QCoreApplication::processEvents();
                                         });
        stalls << waited.stallMs;
        return waited.ms;
    });
    if (window->query()->recordCount() != accesses)
        qFatal("the log lists %d accesses of %d", window->query()->recordCount(), accesses);
    return QStringLiteral("accesslog rows=%1 fetch_ms=%2 open_ms=%3 ratio=%4 rss_mb=%5 stall_ms=%6")
        .arg(accesses)
        .arg(fetch, 0, 'f', 0)
        .arg(open, 0, 'f', 0)
        .arg(open / fetch, 0, 'f', 2)
        .arg(peakRssMb(), 0, 'f', 0)
        .arg(median(stalls), 0, 'f', 0);
}
} // namespace

int main(int argc, char* argv[])
{
    const BenchProgram program(
        argc, argv, BenchWindow::application,
        {BenchProgram::passwordOption(),
         {QStringLiteral("messages"), QStringLiteral("Messages to seed."), QStringLiteral("n")},
         {QStringLiteral("attachment-mb"), QStringLiteral("Attachment size."), QStringLiteral("mb")},
         {QStringLiteral("accesses"), QStringLiteral("Accesses to seed."), QStringLiteral("n")}});
    QTextStream out(stdout);
    QSqlDatabase direct = openDirect(program.config().database());

    const int messages = program.value(QStringLiteral("messages")).toInt();
    const int attachmentMb = program.value(QStringLiteral("attachment-mb")).toInt();
    const int accesses = program.value(QStringLiteral("accesses")).toInt();
    if (messages > 0)
        seedMessages(direct, messages, attachmentMb);
    if (accesses > 0)
        seedAccesses(direct, accesses);

    BenchWindow window(program.config());
    window.open(nullptr, program.password());
    window.unlock();
    QCoreApplication::processEvents();

    if (messages > 0)
        out << messagesLine(window.form(), direct, messages, attachmentMb) << Qt::endl;
    if (accesses > 0)
        out << accessLogLine(window.form(), direct, accesses) << Qt::endl;
    return 0;
}
