// What the board does on its own between refreshes: the legend counts, the
// automatic refresh, the alert for newly waiting clients and its sound.
#include "AppConfig.h"
#include "AudioLibrary.h"
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardView.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "LegendStrip.h"
#include "MainWindow.h"
#include "SoundPlayer.h"

#include <QAudioSink>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMediaDevices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Must match the label's initial text exactly, because legendBeforeFirstRefresh() compares the
// untouched label with it. soundedSinceLastLook() counts any other text as an attempt to sound.
const QString kIdle = QStringLiteral("Status SND");
const QString kPlaying = QStringLiteral("Playing: som.mp3");

// The path hangs on MONITOR_BUILD_DIR. When that variable is unset, qEnvironmentVariable() gives
// an empty string, the path starts at the root folder, and the QFile::copy() checks in the tests
// fail.
QString toneFixture()
{
    return qEnvironmentVariable("MONITOR_BUILD_DIR") + QStringLiteral("/tests/fixtures/tone440_mono44100.mp3");
}

bool haveOutputDevice()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

// A client that lands in one legend box: ok, waiting, movement (due), unload
// (balance sheet to unload) or balance (balance sheet due).
void insertKind(BoardFixture& f, const QString& cnpj, const QString& kind)
{
    // This one date makes both balance kinds. Set in ultimo_balanco_ok alone it gives a balance
    // sheet to unload; set in ultimo_balanco as well it gives a balance sheet due. The other
    // columns keep what insertClient() fills in by itself.
    const QDate old(2015, 12, 31);
    if (kind == QLatin1String("movement")) {
        f.insertClient(cnpj, {{"ult_sped", BoardFixture::nullDate()}});
    } else if (kind == QLatin1String("unload")) {
        f.insertClient(cnpj, {{"ultimo_balanco_ok", old}});
    } else if (kind == QLatin1String("balance")) {
        f.insertClient(cnpj, {{"ultimo_balanco", old}, {"ultimo_balanco_ok", old}});
    } else {
        f.insertClient(cnpj);
        // A waiting client is an ok client plus a ticket, so it counts in two legend boxes. A word
        // that matches none of the kinds also ends here and quietly becomes an ok client, so a
        // typing slip in a test row shows up only as wrong counts.
        if (kind == QLatin1String("waiting"))
            f.insertTicket(cnpj, 0);
    }
}

QStringList legendCaptions(BoardFixture& f)
{
    const LegendStrip* legend = f.board().legend();
    // The order is the one in which legendCounts_data() lists its expected captions, with the
    // backup box last because legendCounts() appends that caption itself. Changing the order here
    // means changing both.
    return {legend->okBox->text(),         legend->presentBalanceBox->text(), legend->unloadBalanceBox->text(),
            legend->accountingBox->text(), legend->waitingBox->text(),        legend->backupBox->text()};
}

// Whether the alert tried to sound since the last call (it may have failed for
// want of an output device); the status line goes back to idle.
bool soundedSinceLastLook(BoardFixture& f)
{
    // The text has to be read before the reset below. An error text counts as sounded just like a
    // playing one, so the tests that use this work without a sound file or an output device.
    const bool sounded = f.form().boardPage->soundStatusLabel()->text() != kIdle;
    f.form().boardPage->soundStatusLabel()->setText(kIdle);
    return sounded;
}

// The alert is checked here by hand, not by the five-second timer.
void stopAlertTimer(BoardFixture& f)
{
    // Called right after the fixture is built. A tick that came in while a test runs the event
    // loop could change the status label between two looks and spoil the result.
    f.form().boardPage->alertTimer()->stop();
}
} // namespace

// Qt Test runs the private slots, feeding a test from the _data() slot of the same name, and calls
// init() before each data row. The tests build their own BoardFixture, so what they share is the
// working folder and the sound file in it.
class TestBoardAlert : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void legendBeforeFirstRefresh();
    void legendCounts_data();
    void legendCounts();
    void alertSequence_data();
    void alertSequence();
    void alertWithoutSomIsSilent();
    void errorText_data();
    void errorText();
    void playStatus_data();
    void playStatus();
    void playsOverlap();
    void repeatedAlertsHoldOnlySoundingStreams();
    void automaticRefresh_data();
    void automaticRefresh();
    void focusingMessagePausesAutoRefresh();

private:
    // The player looks for its file in the current folder: a folder of our own.
    QTemporaryDir m_workDir;
    // Kept so that cleanupTestCase() can leave the temporary folder before m_workDir is destroyed
    // and removes it; some platforms refuse to delete the current folder of a process.
    QString m_previousDir;
};

void TestBoardAlert::initTestCase()
{
    QVERIFY(m_workDir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_workDir.path()));
}

void TestBoardAlert::cleanupTestCase()
{
    QDir::setCurrent(m_previousDir);
}

void TestBoardAlert::init()
{
    Dialogs::setScripted(true);
    // Removes the copy an earlier row left behind. QFile::copy() does not overwrite, so a leftover
    // would make the next copy fail, and the tests that count on a missing file would find one.
    // The result is ignored because the file is often absent.
    QFile::remove(SoundPlayer::kFileName);
}

void TestBoardAlert::legendBeforeFirstRefresh()
{
    BoardFixture f(QStringLiteral("alert_before"));
    stopAlertTimer(f);
    insertKind(f, QStringLiteral("1"), QStringLiteral("waiting"));
    // With the sound ticked and a waiting client in the database, only the lack of a refresh can
    // explain why captions and status stay as they were.
    f.board().controls.soundBox->setChecked(true);
    const QStringList design = legendCaptions(f);
    QCOMPARE(design.first(), QStringLiteral("Clientes OK"));

    f.board().showCountsAndAlert();
    QCOMPARE(legendCaptions(f), design);
    QCOMPARE(f.form().boardPage->soundStatusLabel()->text(), kIdle);
}

void TestBoardAlert::legendCounts_data()
{
    QTest::addColumn<QString>("kinds"); // one word a client, as insertKind() takes it
    QTest::addColumn<QStringList>("captions");

    // Eleven clients: 1 ok, 2 waiting, 3 movement, 1 unload and 4 balance. Waiting and balance
    // clients also count as OK, hence 1 + 2 + 4 = 7 and 7 / 11 = 63,64 %. The percentages
    // therefore add up to more than 100; only OK, unload and movement together make the 11.
    QTest::newRow("mixed board")
        << "ok waiting waiting movement movement movement unload balance balance balance balance"
        << QStringList{"Clientes OK (7) 63,64 %", "Apresentar Bal. Fiscal (4) 36,36 %",
                       "Descarregar Bal. Fiscal (1) 9,09 %", "Apresentar mov. contábil (3) 27,27 %",
                       "Aguardando Atendimento (2) 18,18 %"};
    QTest::newRow("two of three in order")
        << "ok ok movement"
        << QStringList{"Clientes OK (2) 66,67 %", "Apresentar Bal. Fiscal (0) 0,00 %",
                       "Descarregar Bal. Fiscal (0) 0,00 %", "Apresentar mov. contábil (1) 33,33 %",
                       "Aguardando Atendimento (0) 0,00 %"};
    // The single client appears in both the OK and the waiting box, each at 100 %.
    QTest::newRow("one client, waiting") << "waiting"
                                         << QStringList{"Clientes OK (1) 100,00 %", "Apresentar Bal. Fiscal (0) 0,00 %",
                                                        "Descarregar Bal. Fiscal (0) 0,00 %",
                                                        "Apresentar mov. contábil (0) 0,00 %",
                                                        "Aguardando Atendimento (1) 100,00 %"};
    // With no clients the share must come out as 0,00 % instead of the result of a division by
    // zero.
    QTest::newRow("no clients") << ""
                                << QStringList{"Clientes OK (0) 0,00 %", "Apresentar Bal. Fiscal (0) 0,00 %",
                                               "Descarregar Bal. Fiscal (0) 0,00 %",
                                               "Apresentar mov. contábil (0) 0,00 %",
                                               "Aguardando Atendimento (0) 0,00 %"};
}

void TestBoardAlert::legendCounts()
{
    QFETCH(QString, kinds);
    QFETCH(QStringList, captions);

    BoardFixture f(QStringLiteral("alert_legend"));
    stopAlertTimer(f);
    // SkipEmptyParts matters for the "no clients" row: without it the split would give one empty
    // word, and insertKind() would turn that into an ok client.
    const QStringList clients = kinds.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < clients.size(); ++i)
        insertKind(f, QString::number(100 + i), clients.at(i));
    // The refresh reads the clients; the captions are compared after showCountsAndAlert() has put
    // the counts into them.
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), clients.size());

    f.board().showCountsAndAlert();
    // The backup caption carries no count, so it is the same for every row and is added here
    // instead of in the data.
    captions << QStringLiteral("Problema com Backup");
    QCOMPARE(legendCaptions(f), captions);
}

void TestBoardAlert::alertSequence_data()
{
    QTest::addColumn<bool>("byKey");

    QTest::newRow("stopped with F5") << true;
    QTest::newRow("stopped with the Parar Som button") << false;
}

// The waiting count after the five refreshes is 1, 2, 2, 1, 2. The alert must sound after the
// first, second and last of them, where the count has risen, and stay quiet after the other two.
// No som.mp3 is copied here, so an attempt leaves an error text, which soundedSinceLastLook()
// accepts.
void TestBoardAlert::alertSequence()
{
    QFETCH(bool, byKey);

    BoardFixture f(QStringLiteral("alert_sequence"));
    stopAlertTimer(f);
    QVERIFY(f.showBoard());
    f.board().controls.soundBox->setChecked(true);
    insertKind(f, QStringLiteral("1"), QStringLiteral("waiting"));
    insertKind(f, QStringLiteral("2"), QStringLiteral("ok"));
    insertKind(f, QStringLiteral("3"), QStringLiteral("movement"));

    // One client starts waiting: the alert sounds on every tick until stopped.
    f.refresh();
    f.board().showCountsAndAlert();
    QVERIFY(soundedSinceLastLook(f));
    // No refresh lies between the two calls: an alert that nobody stopped must sound again from
    // the same counters.
    f.board().showCountsAndAlert();
    QVERIFY(soundedSinceLastLook(f));
    if (byKey) {
        // The key goes to the widget that has the focus, as a real key press would. If nothing has
        // the focus, or the focus is in another window, the form itself receives it.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused && focused->window() == &f.form() ? focused : &f.form(), Qt::Key_F5);
    } else {
        QTest::mouseClick(f.board().controls.stopSoundButton, Qt::LeftButton);
    }
    f.board().showCountsAndAlert();
    QVERIFY(!soundedSinceLastLook(f));

    // A second one: sounds again until the board's background is clicked.
    f.insertTicket(QStringLiteral("2"), 0);
    f.refresh();
    // Makes sure the new ticket was really counted, so that the sound below comes from the rise
    // from 1 to 2.
    QCOMPARE(f.board().counters().waiting, 2);
    f.board().showCountsAndAlert();
    QVERIFY(soundedSinceLastLook(f));
    f.board().showCountsAndAlert();
    QVERIFY(soundedSinceLastLook(f));
    QTest::mouseClick(f.board().boardView(), Qt::LeftButton, {}, QPoint(5, 5));
    f.board().showCountsAndAlert();
    QVERIFY(!soundedSinceLastLook(f));

    // The same two still waiting at the next refresh: nothing new.
    f.refresh();
    f.board().showCountsAndAlert();
    QVERIFY(!soundedSinceLastLook(f));

    // One is served: fewer waiting never sounds.
    f.db().exec(QStringLiteral("update tickets set status = 3 where cnpj = '1'"));
    // After this refresh the count to beat is 1, no longer 2. That is why the return to 2 further
    // down is new again, although an alert for two waiting clients had already been stopped.
    f.refresh();
    QCOMPARE(f.board().counters().waiting, 1);
    f.board().showCountsAndAlert();
    QVERIFY(!soundedSinceLastLook(f));

    // Back up from there: that is new again.
    f.insertTicket(QStringLiteral("3"), 0);
    f.refresh();
    f.board().showCountsAndAlert();
    QVERIFY(soundedSinceLastLook(f));
}

void TestBoardAlert::alertWithoutSomIsSilent()
{
    BoardFixture f(QStringLiteral("alert_no_sound"));
    stopAlertTimer(f);
    QVERIFY(QFile::copy(toneFixture(), SoundPlayer::kFileName));
    insertKind(f, QStringLiteral("1"), QStringLiteral("waiting"));
    f.refresh();
    // Proves that an alert is pending, so the silence that follows can only come from the unticked
    // box.
    QVERIFY(f.board().counters().alertDue());

    f.board().showCountsAndAlert();
    f.board().showCountsAndAlert();
    QCOMPARE(f.form().boardPage->soundStatusLabel()->text(), kIdle);

    // The alert was due all along: ticking "Som" lets it be heard.
    f.board().controls.soundBox->setChecked(true);
    // No refresh comes before this call. The two silent calls above must not have used up the
    // alert, or it would be lost to a user who ticks the box late.
    f.board().showCountsAndAlert();
    QVERIFY(soundedSinceLastLook(f));
}

void TestBoardAlert::errorText_data()
{
    QTest::addColumn<bool>("playFirst");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("after loading") << false << QStringLiteral("Error initializing audio.")
                                   << QStringLiteral("Error initializing audio.\n(Error code: 0)");
    // The failed play leaves its code behind, and the reported message then shows that code, even
    // though the message itself is unrelated. The number is taken from the enum, so the row
    // follows if the enum changes.
    QTest::newRow("after a play without the file")
        << true << QStringLiteral("x") << QStringLiteral("x\n(Error code: %1)").arg(int(AudioLibrary::ErrorFileOpen));
}

void TestBoardAlert::errorText()
{
    QFETCH(bool, playFirst);
    QFETCH(QString, message);
    QFETCH(QString, text);

    BoardFixture f(QStringLiteral("alert_error"));
    stopAlertTimer(f);
    f.board().controls.soundBox->setChecked(true);
    // init() has removed the sound file, so this play fails on opening it. Without the play the
    // code is still 0, as in the first row.
    if (playFirst)
        f.form().boardPage->soundPlayer()->play();
    f.form().boardPage->soundPlayer()->reportError(message);
    QCOMPARE(f.form().boardPage->soundStatusLabel()->text(), text);
}

void TestBoardAlert::playStatus_data()
{
    QTest::addColumn<bool>("withFile");

    QTest::newRow("som.mp3 present") << true;
    QTest::newRow("som.mp3 missing") << false;
}

void TestBoardAlert::playStatus()
{
    QFETCH(bool, withFile);

    BoardFixture f(QStringLiteral("alert_status"));
    stopAlertTimer(f);
    if (withFile)
        QVERIFY(QFile::copy(toneFixture(), SoundPlayer::kFileName));
    f.board().controls.soundBox->setChecked(true);
    // "Playing" only when the sound started; otherwise the error stays, with the library's code.
    const QString expected = !withFile            ? QStringLiteral("Error creating stream.\n(Error code: ")
                             : haveOutputDevice() ? kPlaying
                                                  : QStringLiteral("Error ");
    // The second round shows that a play gives the same status when another came before it. The
    // label is reset each time, so the text of the first round cannot satisfy the second check.
    for (int i = 0; i < 2; ++i) {
        f.form().boardPage->soundStatusLabel()->setText(kIdle);
        f.form().boardPage->soundPlayer()->play();
        // Compared by its start only, since the error texts go on with a code that this test does
        // not fix. The failure message names the device state because the expected text depends on
        // it.
        QVERIFY2(
            f.form().boardPage->soundStatusLabel()->text().startsWith(expected),
            qPrintable(QStringLiteral("%1 (audio output device: %2)")
                           .arg(f.form().boardPage->soundStatusLabel()->text(), haveOutputDevice() ? "yes" : "no")));
    }
}

void TestBoardAlert::playsOverlap()
{
    if (!haveOutputDevice())
        QSKIP("No audio output device: overlapping playbacks need one (scripts/audiosink gives a null sink).");
    // The tone has to end within 15 seconds, the limit of the wait at the end of this test and of
    // repeatedAlertsHoldOnlySoundingStreams().
    QVERIFY(QFile::copy(toneFixture(), SoundPlayer::kFileName));

    BoardFixture f(QStringLiteral("alert_overlap"));
    stopAlertTimer(f);
    f.board().controls.soundBox->setChecked(true);

    f.form().boardPage->soundPlayer()->play();
    QCOMPARE(f.form().boardPage->soundStatusLabel()->text(), kPlaying);
    QCOMPARE(f.audio().activePlaybacks(), 1);
    f.form().boardPage->soundPlayer()->play();
    QCOMPARE(f.form().boardPage->soundStatusLabel()->text(), kPlaying);
    // Two playbacks at once: the second play must neither stop the first nor be dropped because of
    // it.
    QCOMPARE(f.audio().activePlaybacks(), 2);
    // Both play to their end and let go of the output.
    QTRY_COMPARE_WITH_TIMEOUT(f.audio().activePlaybacks(), 0, 15000);
}

void TestBoardAlert::repeatedAlertsHoldOnlySoundingStreams()
{
    QVERIFY(QFile::copy(toneFixture(), SoundPlayer::kFileName));

    BoardFixture f(QStringLiteral("alert_repeat"));
    stopAlertTimer(f);
    f.board().controls.soundBox->setChecked(true);
    insertKind(f, QStringLiteral("1"), QStringLiteral("waiting"));
    f.refresh();

    // Nobody reacts: the alert sounds on tick after tick. Without an output device no playback starts, and then
    // no stream may stay behind either.
    const AudioLibrary& audio = f.audio();
    // The second round repeats the alerts after the first has drained completely, to show that
    // playing still works then and again leaves nothing behind.
    for (int round = 0; round < 2; ++round) {
        for (int tick = 0; tick < 25; ++tick) {
            f.board().showCountsAndAlert();
            QVERIFY(soundedSinceLastLook(f));
            // Checked on every tick, so a leak shows at once and not only at the end. Playbacks
            // may finish while the loop runs, but then their streams must go too. Without a device
            // the right side is 0 and no stream may be held.
            QVERIFY2(audio.liveStreams() <= audio.activePlaybacks(),
                     qPrintable(QStringLiteral("tick %1: %2 streams held, %3 playbacks sounding")
                                    .arg(tick)
                                    .arg(audio.liveStreams())
                                    .arg(audio.activePlaybacks())));
        }
        // Without this, a machine with a device could pass while nothing was playing, as 0 streams
        // against 0 playbacks satisfies the check above.
        if (haveOutputDevice())
            QVERIFY(audio.activePlaybacks() > 0);
        // Once the playbacks are over, nothing of them is left.
        QTRY_COMPARE_WITH_TIMEOUT(audio.activePlaybacks(), 0, 15000);
        QCOMPARE(audio.liveStreams(), 0);
        // Retried because the sink objects may be deleted a little later, through the event loop,
        // than their playbacks are counted out.
        QTRY_VERIFY(f.audio().findChildren<QAudioSink*>().isEmpty());
    }
}

void TestBoardAlert::automaticRefresh_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("refreshes");

    // Page 3 is the board. Only the ticked box together with the board in front leads to a
    // refresh; the other rows take away one of the two conditions.
    QTest::newRow("ticked, board in front") << true << 3 << true;
    QTest::newRow("ticked, tickets in front") << true << 4 << false;
    QTest::newRow("ticked, first page in front") << true << 0 << false;
    QTest::newRow("unticked, board in front") << false << 3 << false;
}

void TestBoardAlert::automaticRefresh()
{
    QFETCH(bool, automatic);
    QFETCH(int, page);
    QFETCH(bool, refreshes);

    BoardFixture f(QStringLiteral("alert_auto"));
    stopAlertTimer(f);
    insertKind(f, QStringLiteral("1"), QStringLiteral("ok"));
    f.refresh();
    QVERIFY(f.form().boardPage->titleText().endsWith(QStringLiteral(": 1")));
    // Added after the manual refresh, so the board still shows one client. A box count of 2 later
    // proves that the automatic refresh read the database again.
    insertKind(f, QStringLiteral("2"), QStringLiteral("ok"));

    f.board().controls.autoRefreshBox->setChecked(automatic);
    f.form().pageTabs->setCurrentIndex(page);
    QCOMPARE(f.form().pageTabs->currentWidget() == &f.board(), page == 3);
    // Stopped by hand so that an active timer at the end can only have been started by the refresh
    // under test.
    f.form().boardPage->refreshTimer()->stop();
    f.board().refreshOnTimer();
    // The refresh runs in the background, so its end has to be awaited. In the rows without a
    // refresh this passes at once.
    QTRY_VERIFY(!f.board().isRefreshing());

    QCOMPARE(f.board().boardView()->boxCount(), refreshes ? 2 : 1);
    QVERIFY(f.form().boardPage->titleText().endsWith(refreshes ? QStringLiteral(": 2") : QStringLiteral(": 1")));
    QCOMPARE(f.form().pageTabs->currentIndex(), page);
    // A refresh starts the two minutes over.
    QCOMPARE(f.form().boardPage->refreshTimer()->isActive(), refreshes);
    if (refreshes) {
        QCOMPARE(f.form().boardPage->refreshTimer()->interval(), 120000);
        // More than 110 of the 120 seconds must be left, which allows a slow machine 10 seconds
        // between the restart and this check.
        QVERIFY2(f.form().boardPage->refreshTimer()->remainingTime() > 110000,
                 qPrintable(QString::number(f.form().boardPage->refreshTimer()->remainingTime())));
    }
}

void TestBoardAlert::focusingMessagePausesAutoRefresh()
{
    BoardFixture f(QStringLiteral("alert_memo"));
    stopAlertTimer(f);
    QVERIFY(f.showBoard());
    f.board().controls.autoRefreshBox->setChecked(true);

    // The counter-check: giving the focus to another control must leave the automatic refresh
    // ticked, so the unticking below is due to the message field.
    f.board().controls.orderCombo->setFocus();
    QTRY_VERIFY(f.board().controls.orderCombo->hasFocus());
    QVERIFY(f.board().controls.autoRefreshBox->isChecked());

    // Found by its object name; renaming the widget makes this null and the next check fail.
    QPlainTextEdit* memo = f.board().detailView()->findChild<QPlainTextEdit*>(QStringLiteral("Memo2"));
    QVERIFY(memo);
    // A text edit receives its mouse events through the viewport, so the click has to go there to
    // move the focus.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTRY_VERIFY(memo->hasFocus());
    QVERIFY(!f.board().controls.autoRefreshBox->isChecked());
}

QTEST_MAIN(TestBoardAlert)
#include "TestBoardAlert.moc"
