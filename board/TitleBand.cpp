/*
 * Writes the clock line once a second and signals when the band's height no longer suits it. Each
 * tick asks the freshness callback for its text, joins it to title and time, and passes the line
 * to setLine(). The band never resizes itself: the receiver of roomNeeded() must give it
 * heightFor(), or the signal repeats at every tick.
 */
#include "TitleBand.h"

#include "BoardProfile.h"
#include "ErrorRecovery.h"
#include "LegendStrip.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QTimer>

TitleBand::TitleBand(QWidget* parent)
    : QLabel(tr("Brisalto Software - Sistema Auxiliar de Suporte"), parent)
    , m_freshness([] { return QString(); })
    , m_clock(new QTimer(this))
{
    setObjectName(QStringLiteral("lbltopo1"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFont(BoardProfile::forIndex(BoardProfile::Computer).bandFont);
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    setPalette(white);
    m_clock->setObjectName(QStringLiteral("TimerHora"));
    m_clock->setInterval(1000);
    ErrorRecovery::connectAction(m_clock, &QTimer::timeout, this, [this] { showClock(); });
    m_clock->start();
}

void TitleBand::showClock()
{
    setLine(clockLine(m_title, QDateTime::currentDateTime(), m_freshness()));
}

QString TitleBand::clockLine(const QString& title, const QDateTime& now, const QString& freshness)
{
    // Nothing separates the time from `freshness`, so that text has to bring its own " - ".
    return title + QStringLiteral(" - ") + QLocale().toString(now.date(), QLocale::ShortFormat) +
           QStringLiteral(" - ") + now.time().toString(QStringLiteral("HH:mm:ss")) + freshness;
}

int TitleBand::heightFor(int width) const
{
    // Two lines at least, so that the band holds still while the clock's
    // line changes length; more where the line needs them.
    const QFontMetrics metrics(font());
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, qMax(1, width - 8), 100000), Qt::AlignCenter | Qt::TextWordWrap, text());
    // With a line spacing of 20, one line of text gives 40 + 4 = 44 and three lines give 60 + 4 =
    // 64.
    return qMax(2 * metrics.lineSpacing(), needed.height()) + 4;
}

void TitleBand::setLine(const QString& text)
{
    // The text goes in first because heightFor() measures the label's current text.
    setText(text);
    if (heightFor(width()) != height())
        emit roomNeeded();
}

void TitleBand::setStale(bool stale)
{
    // The colour is set either way but painted only while the background is filled, so clearing
    // this flag is what removes it.
    setAutoFillBackground(stale);
    QPalette band = palette();
    band.setColor(QPalette::Window, LegendStrip::kStaleBackground);
    setPalette(band);
}
