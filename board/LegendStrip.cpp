#include "LegendStrip.h"

#include "BoardCounters.h"

#include <QLabel>
#include <QLocale>

LegendStrip::LegendStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GroupBox2"));
    setFixedHeight(36);
    setMinimumWidth(1350);
    Panel2 = box("Panel2", tr("Clientes OK"), 6, 151, QColor(0x00, 0x80, 0x00), Qt::white);
    Panel3 = box("Panel3", tr("Apresentar Balanço Fiscal"), 158, 204, QColor(0xFF, 0xFF, 0x00), Qt::black);
    Panel4 = box("Panel4", tr("Descarregar Balanço Fiscal no Cliente"), 363, 229, QColor(0x80, 0x00, 0x80), Qt::white);
    Panel5 = box("Panel5", tr("Apresentar movimento na contabilidade"), 593, 248, QColor(0x00, 0x00, 0x00), Qt::white);
    Panel6 = box("Panel6", tr("Cliente Aguardando Atendimento"), 842, 282, QColor(0xFF, 0x00, 0x00), Qt::white);
    Panel9 = box("Panel9", tr("Problema com Backup"), 1125, 219, QColor(0xFF, 0xFF, 0xFF), QColor(0x00, 0x00, 0xFF));
}

QLabel* LegendStrip::box(const char* name, const QString& caption, int x, int width, const QColor& background,
                         const QColor& text)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, 7, width, 22);
    label->setProperty("designX", x);
    label->setProperty("designWidth", width);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
    QFont bold = label->font();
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
    Panel2->setText(caption(QStringLiteral("Clientes OK ("), c.ok, total));
    Panel3->setText(caption(QStringLiteral("Apresentar Bal. Fiscal ("), c.balanceDue, total));
    Panel4->setText(caption(QStringLiteral("Descarregar Bal. Fiscal ("), c.toUnload, total));
    Panel5->setText(caption(QStringLiteral("Apresentar mov. contábil ("), c.movementDue, total));
    Panel6->setText(caption(QStringLiteral("Aguardando Atendimento ("), c.waiting, total));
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
    for (QLabel* label : {Panel2, Panel3, Panel4, Panel5, Panel6, Panel9}) {
        QFont font = label->font();
        font.setItalic(!text.isEmpty());
        label->setFont(font);
        label->setToolTip(text);
    }
    arrange();
}

void LegendStrip::arrange()
{
    // The boxes keep their design widths, and grow (pushing the next ones
    // along) where a caption would not fit.
    int x = Panel2->property("designX").toInt();
    for (QLabel* label : {Panel2, Panel3, Panel4, Panel5, Panel6, Panel9}) {
        const int width = std::max(label->property("designWidth").toInt(), label->sizeHint().width() + 8);
        label->setGeometry(x, label->y(), width, label->height());
        x += width + 1;
    }
}
