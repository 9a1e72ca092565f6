#include "LegendStrip.h"

#include "BoardCounters.h"
#include "ClientEvaluator.h"

#include <QEvent>

#include <QLabel>
#include <QLocale>

LegendStrip::LegendStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GroupBox2"));
    setFixedHeight(36);
    // The boxes of the board's colours: its green and red, dark enough for white text.
    okBox = box("Panel2", tr("Clientes OK"), 6, 151, ClientEvaluator::kGreen, Qt::white);
    presentBalanceBox = box("Panel3", tr("Apresentar Balanço Fiscal"), 158, 204, QColor(0xFF, 0xFF, 0x00), Qt::black);
    unloadBalanceBox =
        box("Panel4", tr("Descarregar Balanço Fiscal no Cliente"), 363, 229, QColor(0x80, 0x00, 0x80), Qt::white);
    accountingBox =
        box("Panel5", tr("Apresentar movimento na contabilidade"), 593, 248, QColor(0x00, 0x00, 0x00), Qt::white);
    waitingBox = box("Panel6", tr("Cliente Aguardando Atendimento"), 842, 282, ClientEvaluator::kRed, Qt::white);
    backupBox = box("Panel9", tr("Problema com Backup"), 1125, 219, QColor(0xFF, 0xFF, 0xFF), QColor(0x00, 0x00, 0xFF));
}

QLabel* LegendStrip::box(const char* name, const QString& caption, int x, int width, const QColor& background,
                         const QColor& text)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, 7, width, 22);
    label->setProperty("designWidth", width);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
    // Bold only: the size is the page's.
    QFont bold;
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QString LegendStrip::caption(const QString& prefix, int count, int total)
{
    const QLocale locale;
    // An empty board has no share to divide: it shows 0.
    const double share = total > 0 ? static_cast<double>(count) / total * 100.0 : 0.0;
    return prefix + QString::number(count) + QStringLiteral(") ") + locale.toString(share, 'f', 2) +
           QStringLiteral(" %");
}

void LegendStrip::showCounts(const BoardCounters& c, int total)
{
    okBox->setText(caption(QStringLiteral("Clientes OK ("), c.ok, total));
    presentBalanceBox->setText(caption(QStringLiteral("Apresentar Bal. Fiscal ("), c.balanceDue, total));
    unloadBalanceBox->setText(caption(QStringLiteral("Descarregar Bal. Fiscal ("), c.toUnload, total));
    accountingBox->setText(caption(QStringLiteral("Apresentar mov. contábil ("), c.movementDue, total));
    waitingBox->setText(caption(QStringLiteral("Aguardando Atendimento ("), c.waiting, total));
    arrange();
}

void LegendStrip::setStale(const QString& text)
{
    if (text == m_staleText)
        return;
    m_staleText = text;
    // The strip around the boxes takes the stale band's colour, and the
    // counts turn italic; the boxes keep their colours.
    setAutoFillBackground(!text.isEmpty());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kStaleBackground);
    setPalette(palette);
    setToolTip(text);
    for (QLabel* label : countBoxes()) {
        QFont font;
        font.setBold(true);
        font.setItalic(!text.isEmpty());
        label->setFont(font);
        label->setToolTip(text);
    }
    arrange();
}

void LegendStrip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        arrange();
}

namespace {
// The widest a box's caption gets: its design caption, or its counts at
// their widest; the boxes keep their places while the counts change.
int widestCaption(const QLabel* label, const QFontMetrics& metrics)
{
    QString counted = label->text();
    if (const qsizetype open = counted.indexOf(QLatin1Char('(')); open >= 0)
        counted = counted.left(open + 1) + LegendStrip::caption(QString(), 88888, 88888);
    return std::max(metrics.horizontalAdvance(label->text()), metrics.horizontalAdvance(counted));
}
} // namespace

void LegendStrip::arrange(int width)
{
    // Rows of boxes, each at least its design width (grown where its
    // caption needs it); a row that is full goes on in the next one, and
    // every row is widened to the strip's width.
    constexpr int kMargin = 6;
    constexpr int kGap = 2;
    const QList<QLabel*> boxes = countBoxes();
    const QFontMetrics metrics(boxes.first()->font());
    const int rowHeight = metrics.height() + 8;
    const int room = std::max(1, width - 2 * kMargin);
    QList<QList<QPair<QLabel*, int>>> rows(1);
    int used = 0;
    for (QLabel* label : boxes) {
        const int natural = std::min(room, std::max(label->property("designWidth").toInt(),
                                                    widestCaption(label, metrics) + 2 * metrics.height()));
        if (!rows.last().isEmpty() && used + kGap + natural > room) {
            rows.append(QList<QPair<QLabel*, int>>());
            used = 0;
        }
        used += (rows.last().isEmpty() ? 0 : kGap) + natural;
        rows.last().append({label, natural});
    }
    int y = 5;
    for (const auto& row : std::as_const(rows)) {
        int natural = 0;
        for (const auto& [label, w] : row)
            natural += w;
        const int spare = room - natural - kGap * (int(row.size()) - 1);
        int x = kMargin;
        int given = 0;
        for (int i = 0; i < row.size(); ++i) {
            const auto& [label, w] = row.at(i);
            // The row's spare room shared in proportion; the last box takes what rounding leaves.
            const int extra = i + 1 == row.size() ? spare - given : spare * w / std::max(1, natural);
            given += extra;
            label->setWordWrap(true);
            label->setGeometry(x, y, w + extra, rowHeight);
            x += w + extra + kGap;
        }
        y += rowHeight + kGap;
    }
    setFixedHeight(y + 3);
}
