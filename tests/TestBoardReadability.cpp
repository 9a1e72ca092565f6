// The board page read from across the room: on a TV every text of the page
// has capitals at least 14 pixels high at 1920 × 1080, on either profile
// every text reads against its background (WCAG contrast 4.5:1), the detail
// panel shows each line whole and the legend shows all six counts, from a
// 1024-pixel window up, before and after the first refresh.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardProfile.h"
#include "BoardView.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "LegendStrip.h"
#include "MainWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QtTest>
#include <cmath>
#include <stdexcept>

namespace {
// Capitals a TV's texts reach at 1920 × 1080.
constexpr int kTvCapHeight = 14;
constexpr double kContrast = 4.5;

const QString kLongClient = QStringLiteral("12.345.678/0001-90");
const QString kTitle = QStringLiteral("Brisalto Software - Sistema Auxiliar de Suporte - Reg.: 12345");

double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a widget's text is painted on: its own for a control that
// paints its face, otherwise that of the nearest widget that fills its
// background.
QColor backgroundOf(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return w->palette().color(QPalette::Base);
    if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QComboBox*>(w))
        return w->palette().color(QPalette::Button);
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->autoFillBackground() || p->isWindow())
            return p->palette().color(p->backgroundRole());
    }
    return {};
}

QColor textColourOf(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return w->palette().color(QPalette::Text);
    if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QComboBox*>(w))
        return w->palette().color(QPalette::ButtonText);
    return w->palette().color(w->foregroundRole());
}

QString textOf(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(w))
        return memo->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->currentText();
    if (const auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    return {};
}

QString describe(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
             textOf(w));
}

// Whether the label shows all of its text: the lines it makes at its width
// (wrapped where it wraps) inside its contents.
bool labelShowsAll(const QLabel* label, QString* why)
{
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    // Measured from the top: centring in the tall measuring box would round a pixel in.
    const int flags =
        int(label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text());
    *why = QStringLiteral("needs %1x%2, has %3x%4")
               .arg(needed.width())
               .arg(needed.height())
               .arg(room.width())
               .arg(room.height());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

bool editShowsAll(const QLineEdit* edit, QString* why)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // The line edit keeps a 2-pixel margin on either side of its text.
    const int needed = edit->fontMetrics().horizontalAdvance(edit->text()) + 4;
    *why = QStringLiteral("needs %1, has %2").arg(needed).arg(room.width());
    return needed <= room.width();
}

// Whether the widget lies whole inside every parent up to the window.
bool insideParents(const QWidget* w, QString* why)
{
    for (const QWidget* c = w; c && !c->isWindow(); c = c->parentWidget()) {
        if (!c->parentWidget()->rect().contains(c->geometry())) {
            *why = QStringLiteral("%1 cut by %2").arg(describe(c), describe(c->parentWidget()));
            return false;
        }
    }
    return true;
}

// Every shown widget of the page with a text of its own.
QList<QWidget*> textWidgets(QWidget* page)
{
    QList<QWidget*> found;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || textOf(w).trimmed().isEmpty())
            continue;
        // A line edit's or combo box's inner parts are not texts of their own.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        found << w;
    }
    return found;
}
} // namespace

class TestBoardReadability : public QObject {
    Q_OBJECT
private slots:
    void init() { Dialogs::setScripted(true); }
    void boardPage_data();
    void boardPage();
};

void TestBoardReadability::boardPage_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("refreshed");
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)}) {
        for (const bool refreshed : {false, true}) {
            QTest::addRow("%dx%d, %s", size.width(), size.height(),
                          refreshed ? "after a refresh" : "before the first refresh")
                << size << refreshed;
        }
    }
}

void TestBoardReadability::boardPage()
{
    QFETCH(QSize, window);
    QFETCH(bool, refreshed);
    BoardFixture f(QStringLiteral("readability"));
    // A box of every colour the board gives: in order, waiting (also with a
    // balance sheet due), movement due, to unload, balance due, an outdated
    // version (also waiting), and a client with long texts throughout.
    const QDate old(2015, 12, 31);
    const QVariant null = BoardFixture::nullDate();
    const QString outdated = QStringLiteral("2019.12.31.9");
    const QString current = QStringLiteral("2024.03.01.1");
    f.insertClient(QStringLiteral("01"), {{"versao", current}});
    f.insertClient(QStringLiteral("02"), {{"versao", current}});
    f.insertTicket(QStringLiteral("02"), 0);
    f.insertClient(QStringLiteral("03"), {{"versao", current}, {"ultimo_balanco", old}, {"ultimo_balanco_ok", old}});
    f.insertTicket(QStringLiteral("03"), 0);
    f.insertClient(QStringLiteral("04"), {{"versao", current}, {"ult_sped", null}});
    f.insertClient(QStringLiteral("05"), {{"versao", current}, {"ultimo_balanco_ok", old}});
    f.insertClient(QStringLiteral("06"), {{"versao", current}, {"ultimo_balanco", old}, {"ultimo_balanco_ok", old}});
    f.insertClient(QStringLiteral("07"), {{"versao", outdated}});
    f.insertClient(QStringLiteral("08"), {{"versao", outdated}});
    f.insertTicket(QStringLiteral("08"), 0);
    f.insertClient(QStringLiteral("09"), {{"versao", outdated}, {"ult_sped", null}});
    f.insertClient(QStringLiteral("10"), {{"versao", outdated}, {"ultimo_balanco_ok", old}});
    f.insertClient(kLongClient,
                   {{"razaosocial", "ESCRITORIO CONTABIL RIO BRANCO COMERCIO DE ALIMENTOS E BEBIDAS LTDA - EPP"},
                    {"nomefantasia", "Supermercado Rio Branco Filial Centro"},
                    {"cidade", "São José dos Pinhais"},
                    {"versao", current},
                    {"telefone", "(41) 3282-4455 / (41) 99876-5432"},
                    {"email_contador", "escritorio.contabil@escritorioriobranco.com.br"},
                    {"ag_atend_texto", "Impressora fiscal não imprime o cupom desde a troca da bobina"},
                    {"ult_gerencial_nfce", QDate(2024, 1, 31)},
                    {"ult_xml_nfce", QDate(2024, 1, 31)},
                    {"data_hora_ult_acesso", "05/11/2026 - 18:14:45"},
                    {"data_ult_acesso", QDate(2024, 3, 11)},
                    {"data_ult_backup", QDate(2024, 3, 10)},
                    {"hora_ult_backup", "18:14:45"}});

    // The version is the one of the client's latest access.
    for (const QString cnpj : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"})
        f.insertAccess(cnpj, QDate(2024, 3, 15), QStringLiteral("10:00:00"), cnpj.toInt() >= 7 ? outdated : current);
    f.insertAccess(kLongClient, QDate(2024, 3, 11), QStringLiteral("18:14:45"), current);

    QVERIFY(f.showBoard());
    f.form().showNormal();
    f.form().resize(window);
    QTRY_COMPARE(f.form().size(), window);
    BoardPage& board = f.board();
    const int profile = BoardProfile::forWidth(board.boxArea()->width());
    QTRY_COMPARE(board.profileIndex(), profile);
    const bool tv = profile == BoardProfile::Tv;
    if (refreshed) {
        board.controls.versionCheckBox->setChecked(true);
        f.refresh();
        QCOMPARE(board.boardView()->boxCount(), 11);
        QTest::mouseDClick(board.boardView(), Qt::LeftButton, {},
                           board.boardView()->item(f.boxOf(kLongClient)).rect.center());
        QCOMPARE(board.detailView()->cnpj(), kLongClient);
        board.showCountsAndAlert();
        // An error in the status line, as the recovery puts it there.
        ErrorRecovery::guard(&board, [] { throw std::runtime_error("Falha ao ler o servidor de dados"); });
        QCoreApplication::processEvents();
        QVERIFY(board.statusPanel(1)->text().startsWith(QStringLiteral("Erro: ")));
    }
    QCoreApplication::processEvents();
    // Every text of the page's widgets.
    const QList<QWidget*> texts = textWidgets(&board);
    QVERIFY(texts.size() > 20);
    for (const QWidget* w : texts) {
        if (tv) {
            QVERIFY2(
                w->fontMetrics().capHeight() >= kTvCapHeight,
                qPrintable(QStringLiteral("%1: capitals %2 px").arg(describe(w)).arg(w->fontMetrics().capHeight())));
        }
        const double ratio = contrast(textColourOf(w), backgroundOf(w));
        QVERIFY2(ratio >= kContrast, qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                                    .arg(describe(w), textColourOf(w).name(), backgroundOf(w).name())
                                                    .arg(ratio, 0, 'f', 2)));
    }

    // What the board draws itself: its city headers and client boxes.
    const BoardView* view = board.boardView();
    QSet<QString> pairs;
    for (int i = 0; i < view->count(); ++i) {
        const BoardView::Look look = view->look(i);
        const QString what =
            QStringLiteral("%1: %2 on %3").arg(view->item(i).text, look.text.name(), look.background.name());
        pairs.insert(QStringLiteral("%1/%2").arg(look.text.name(), look.background.name()));
        if (tv) {
            QVERIFY2(
                QFontMetrics(look.font).capHeight() >= kTvCapHeight,
                qPrintable(QStringLiteral("%1, capitals %2 px").arg(what).arg(QFontMetrics(look.font).capHeight())));
        }
        QVERIFY2(contrast(look.text, look.background) >= kContrast,
                 qPrintable(QStringLiteral("%1, %2:1").arg(what).arg(contrast(look.text, look.background), 0, 'f', 2)));
    }
    if (refreshed) // the header, and the eight pairs of text and box colours the clients above make
        QVERIFY2(pairs.size() >= 9, qPrintable(QStringList(pairs.values()).join(QLatin1Char(' '))));

    // The legend: all six boxes shown whole inside the window.
    const QRect windowRect(QPoint(0, 0), f.form().size());
    LegendStrip* legend = board.legend();
    for (const QLabel* item : legend->countBoxes()) {
        QString why;
        QVERIFY2(item->isVisible(), qPrintable(describe(item)));
        const QRect onWindow(item->mapTo(&f.form(), QPoint(0, 0)), item->size());
        QVERIFY2(windowRect.contains(onWindow), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                               .arg(describe(item))
                                                               .arg(onWindow.x())
                                                               .arg(onWindow.y())
                                                               .arg(onWindow.width())
                                                               .arg(onWindow.height())));
        QVERIFY2(insideParents(item, &why), qPrintable(why));
        QVERIFY2(labelShowsAll(item, &why), qPrintable(describe(item) + QStringLiteral(": ") + why));
    }

    // The detail panel's lines, the title band: whole texts inside the window.
    QList<QWidget*> whole = board.detailView()->findChildren<QWidget*>();
    whole << board.titleBand;
    for (const QWidget* w : std::as_const(whole)) {
        if (!w->isVisible() || textOf(w).isEmpty())
            continue;
        QString why;
        QVERIFY2(insideParents(w, &why), qPrintable(why));
        const QRect onWindow(w->mapTo(&f.form(), QPoint(0, 0)), w->size());
        QVERIFY2(windowRect.contains(onWindow), qPrintable(describe(w) + QStringLiteral(" outside the window")));
        if (const auto* label = qobject_cast<const QLabel*>(w))
            QVERIFY2(labelShowsAll(label, &why), qPrintable(describe(w) + QStringLiteral(": ") + why));
        else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
            QVERIFY2(editShowsAll(edit, &why), qPrintable(describe(w) + QStringLiteral(": ") + why));
    }

    // A stale board's longer line keeps the band's font: it wraps, whole.
    QLabel* band = board.titleBand;
    const QFont bandFont = band->font();
    board.setBannerText(kTitle + QStringLiteral(" - 15/03/2024 - 10:03:45 - Sem atualização desde 10:02 — dados de "
                                                "10:00 - Nova tentativa em 120 s - página 1 de 3"));
    QCoreApplication::processEvents();
    QCOMPARE(QFontInfo(band->font()).pixelSize(), QFontInfo(bandFont).pixelSize());
    QString why;
    QVERIFY2(labelShowsAll(band, &why), qPrintable(why));
    QVERIFY2(insideParents(band, &why), qPrintable(why));
}

QTEST_MAIN(TestBoardReadability)
#include "TestBoardReadability.moc"
