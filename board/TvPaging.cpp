#include "TvPaging.h"

#include "AppConfig.h"
#include "BoardProfile.h"
#include "BoardView.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {
// How long a TV stays on its page after the mouse moved over the board or a key was typed there.
constexpr int kActivityPauseMs = 30000;
} // namespace

TvPaging::TvPaging(QScrollArea* scroll, BoardView* view, QObject* parent)
    : QObject(parent)
    , m_scroll(scroll)
    , m_view(view)
    , m_timer(new QTimer(this))
    , m_profileIndex([] { return int(BoardProfile::Computer); })
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_held([] { return false; })
{
    m_timer->setObjectName(QStringLiteral("TimerPagina"));
    m_timer->setInterval(AppConfig::kDefaultPageSeconds * 1000);
    ErrorRecovery::connectAction(m_timer, &QTimer::timeout, this, [this] { turnPage(); });
}

TvPaging::Paging TvPaging::paging() const
{
    Paging paging;
    const int profileIndex = m_profileIndex();
    const BoardProfile& profile = BoardProfile::forIndex(profileIndex);
    const int screen = m_scroll->viewport()->width();
    const int board = m_view->sizeHint().width();
    // A TV's view begins just before the first column (showPage).
    if (profileIndex != BoardProfile::Tv || board - (profile.firstLeft - 1) <= screen || profile.columnStep <= 0)
        return paging;
    paging.columnsPerPage = qMax(1, (screen - 1) / profile.columnStep);
    const int columns = (board - profile.firstLeft + profile.columnStep - 1) / profile.columnStep;
    paging.pages = qMax(1, (columns + paging.columnsPerPage - 1) / paging.columnsPerPage);
    paging.current = qMin(m_page, paging.pages - 1);
    return paging;
}

void TvPaging::setPageSeconds(int seconds)
{
    m_timer->setInterval(qMax(1, seconds) * 1000);
}

void TvPaging::update()
{
    const Paging now = paging();
    if (now.pages > 1) {
        if (!m_timer->isActive())
            m_timer->start();
        showPage(now.current);
    } else {
        m_timer->stop();
        m_page = 0;
        // One page on a TV: it too begins just before its first column.
        if (m_profileIndex() == BoardProfile::Tv)
            m_scroll->horizontalScrollBar()->setValue(BoardProfile::forIndex(BoardProfile::Tv).firstLeft - 1);
    }
}

bool TvPaging::paused() const
{
    // While someone looks for a client, the wall stays where the search took it.
    if (m_held())
        return true;
    // A menu or a dialog acts on a client of this page.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() || Dialogs::isModalOpen())
        return true;
    // Someone points at the boxes or types into the info column.
    return m_lastActivity.isValid() && m_lastActivity.msecsTo(m_clock()) < kActivityPauseMs;
}

void TvPaging::noteActivity()
{
    m_lastActivity = m_clock();
}

void TvPaging::notePointer(const QPoint& at)
{
    if (at == m_lastPointer)
        return;
    m_lastPointer = at;
    noteActivity();
}

void TvPaging::turnPage()
{
    if (paused())
        return;
    const Paging now = paging();
    if (now.pages <= 1) {
        update();
        return;
    }
    showPage((now.current + 1) % now.pages);
}

void TvPaging::showPage(int page)
{
    m_page = page;
    const Paging now = paging();
    // Every page, the first too, begins just before its first column: the
    // view is as wide as whole columns, so none of the columns before or
    // after the page shows; the last one has the room to do so too.
    const BoardProfile& profile = BoardProfile::forIndex(m_profileIndex());
    const auto pageLeft = [&](int index) {
        return profile.firstLeft - 1 + index * now.columnsPerPage * profile.columnStep;
    };
    const int needed = pageLeft(now.pages - 1) + m_scroll->viewport()->width();
    if (m_view->width() < needed)
        m_view->resize(needed, m_view->height());
    m_scroll->horizontalScrollBar()->setValue(pageLeft(page));
}
