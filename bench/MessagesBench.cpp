// monitor-bench-messages: the message list and the access log over large
// data, on a database that scripts/bench has made (schema only); it seeds its
// own rows.
//
//   monitor-bench-messages --config FILE --password TEXT --messages 200 --attachment-mb 10
//     messages rows=N attachment_mb=M open_ms=… rss_mb=…
//   monitor-bench-messages --config FILE --password TEXT --accesses 1000000
//     accesslog rows=N fetch_ms=… open_ms=… ratio=… rss_mb=… stall_ms=…
// open_ms is the median of three presses of "Mostrar Mensagens" / "Listar";
// fetch_ms the median of three bare fetches of the listing's statement;
// stall_ms the median of the longest the window's thread went without
// handling events during a press of "Listar".
#include "AccessGate.h"
#include "AppConfig.h"
#include "AudioLibrary.h"
#include "BenchSupport.h"
#include "CentralData.h"
#include "Dataset.h"
#include "Dialogs.h"
#include "FirstPage.h"
#include "MonitorApplication.h"
#include "StallProbe.h"
#include "TForm1.h"
#include "TFrmAcessos.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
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

template <typename Action> double timed(Action action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MonitorApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("config"), QStringLiteral("Settings file."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("password"), QStringLiteral("Access password."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("messages"), QStringLiteral("Messages to seed."), QStringLiteral("n")});
    parser.addOption({QStringLiteral("attachment-mb"), QStringLiteral("Attachment size."), QStringLiteral("mb")});
    parser.addOption({QStringLiteral("accesses"), QStringLiteral("Accesses to seed."), QStringLiteral("n")});
    parser.process(app);

    const AppConfig config = loadConfig(parser.value(QStringLiteral("config")));
    QTextStream out(stdout);
    QSqlDatabase direct = openDirect(config.database());

    const int messages = parser.value(QStringLiteral("messages")).toInt();
    const int attachmentMb = parser.value(QStringLiteral("attachment-mb")).toInt();
    const int accesses = parser.value(QStringLiteral("accesses")).toInt();
    if (messages > 0) {
        // The attachments are made by the server, one row per statement.
        for (int i = 1; i <= messages; ++i)
            run(direct, QStringLiteral("insert into mensagem values (%1, '12.345.678/0001-90', 'Segue o instalador', "
                                       "0, 0, 'instalador.exe', repeat(char(%2), %3), curdate(), '10:00:00', "
                                       "'31.742.865/0001-09')")
                            .arg(i)
                            .arg(i % 256)
                            .arg(qint64(attachmentMb) * 1024 * 1024));
    }
    if (accesses > 0) {
        run(direct, QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia, cidade, estado, telefone) "
                                   "select concat('CNPJ', seq), concat('Mercado ', seq), concat('Fantasia ', seq), "
                                   "'Curitiba', 'PR', '(41) 3333-0000' from seq_1_to_2000"));
        run(direct, QStringLiteral("insert into acessos (cnpj, data, hora, nome_pc, versao) "
                                   "select concat('CNPJ', 1 + seq % 2100), curdate() - interval (seq % 1500) day, "
                                   "sec_to_time(seq % 86400), concat('CAIXA-', seq % 7), '2024.01.10.1' "
                                   "from seq_1_to_%1")
                        .arg(accesses));
    }

    Dialogs::setScripted(true);
    AudioLibrary audio;
    TForm1 form(config, &audio);
    form.resize(1600, 900);
    form.show();
    Dialogs::queueAnswer(true, parser.value(QStringLiteral("password")));
    form.FormActivate();
    form.gate().check();
    QCoreApplication::processEvents();

    if (messages > 0) {
        form.PageControl1->setCurrentWidget(form.firstPage);
        const double open = medianOfThree([&] { return timed([&] { form.firstPage->BitBtn6->click(); }); });
        if (form.data()->ZQuery1->recordCount() != messages)
            qFatal("the list shows %d messages of %d", form.data()->ZQuery1->recordCount(), messages);
        out << QStringLiteral("messages rows=%1 attachment_mb=%2 open_ms=%3 rss_mb=%4")
                   .arg(messages)
                   .arg(attachmentMb)
                   .arg(open, 0, 'f', 0)
                   .arg(peakRssMb(), 0, 'f', 0)
            << Qt::endl;
    }

    if (accesses > 0) {
        TFrmAcessos* window = form.FrmAcessos;
        window->radiocliTodos->setChecked(true);
        window->DateEdit1->setDate(QDate(2000, 1, 1));
        window->show();
        const QString sql = window->statementLines(QString()).join(QLatin1Char('\n'));
        const double fetch = medianOfThree([&] { return readAllMs(direct, sql); });
        QList<double> stalls;
        const double open = medianOfThree([&] {
            // The window does not report the end of a listing yet: it is over
            // when the press returns.
            bool finished = false;
            const Waited waited = runAndWait(
                [&] {
                    window->BitBtn1->click();
                    finished = true;
                },
                [&] { return finished; },
                [&] {
                    window->repaint();
                    QCoreApplication::processEvents();
                });
            stalls << waited.stallMs;
            return waited.ms;
        });
        if (window->query()->recordCount() != accesses)
            qFatal("the log lists %d accesses of %d", window->query()->recordCount(), accesses);
        out << QStringLiteral("accesslog rows=%1 fetch_ms=%2 open_ms=%3 ratio=%4 rss_mb=%5 stall_ms=%6")
                   .arg(accesses)
                   .arg(fetch, 0, 'f', 0)
                   .arg(open, 0, 'f', 0)
                   .arg(open / fetch, 0, 'f', 2)
                   .arg(peakRssMb(), 0, 'f', 0)
                   .arg(median(stalls), 0, 'f', 0)
            << Qt::endl;
    }
    return 0;
}
