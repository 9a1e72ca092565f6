/*
 * Turns the rows of a refresh into items of the board view, working in short slices on the
 * window's thread. start() keeps the result, empties the view and runs the first slice;
 * placeSlice() carries on from m_next and queues itself again until the rows run out, then hands
 * the result on through placed(). A held m_result means placing is under way, and relayout() then
 * leaves the boxes alone.
 */
#include "BoxPlacer.h"

#include "BoardProfile.h"
#include "BoardView.h"
#include "ErrorRecovery.h"
#include "ShownClients.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {
// How long the placing of boxes works before it lets window events run.
constexpr int kEventSliceMs = 20;
} // namespace

BoxPlacer::BoxPlacer(BoardView* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_profileIndex([] { return int(BoardProfile::Computer); })
{
}

void BoxPlacer::start(std::shared_ptr<const BoardRefresh::Result> result, int height)
{
    m_result = std::move(result);
    m_next = 0;
    m_height = height;
    m_view->clear();
    // A box a row and at most as many city headers: the room not used is
    // never touched, so it costs no memory.
    m_view->reserve(2 * m_result->computed.rows.rowCount());
    m_layout.start(BoardProfile::forIndex(m_profileIndex()));
    placeSlice();
}

void BoxPlacer::placeSlice()
{
    const BoardComputation::Output& computed = m_result->computed;
    const BoardComputation::Columns& columns = m_result->computation->columns();
    const PackedRows& rows = computed.rows;
    QElapsedTimer slice;
    slice.start();
    // r is m_next itself, so returning in mid-loop leaves the position from which the next slice
    // goes on.
    for (int& r = m_next; r < rows.rowCount(); ++r) {
        if (r > 0 && slice.elapsed() >= kEventSliceMs) {
            m_view->flush();
            QTimer::singleShot(0, this, [this] { ErrorRecovery::guard(m_view, [this] { placeSlice(); }); });
            return;
        }
        // Asked again for each row because the profile may change between two slices; the items
        // record the one they were placed with.
        const int profileNow = m_profileIndex();
        const BoardProfile& profile = BoardProfile::forIndex(profileNow);
        const QString cidade = rows.text(r, columns.cidade);
        const BoardLayout::Placement place = m_layout.place(BoardLayout::cityKey(cidade), profile, m_height);
        if (place.hasHeader) {
            BoardView::Item header;
            header.rect = place.header;
            header.text = BoardLayout::cityKey(cidade.left(40)) + QStringLiteral(" - ") + rows.text(r, columns.estado);
            header.header = true;
            header.profile = profileNow;
            m_view->addItem(header);
        }
        const ClientEvaluator::Result& result = computed.results.at(r);
        BoardView::Item box;
        box.rect = place.box;
        box.text = QStringLiteral("*") + rows.text(r, columns.name).left(40);
        box.row = r;
        box.textColor = result.textColor;
        box.background = result.background;
        box.profile = profileNow;
        m_view->addItem(box);
    }
    m_view->flush();
    // Moved out before the signal: isPlacing() is already false while the slots run, and the local
    // pointer keeps the result alive until they return.
    const std::shared_ptr<const BoardRefresh::Result> placed = std::move(m_result);
    m_result.reset();
    emit this->placed(placed);
}

void BoxPlacer::relayout(const ShownClients& shown, int height)
{
    if (m_result)
        return;
    m_height = height;
    if (m_view->count() == 0 || !shown.isSet())
        return;
    // The profile the first item was placed with, which may differ from the one in use now.
    const BoardProfile& profile = BoardProfile::forIndex(m_view->item(0).profile);
    BoardLayout layout;
    layout.start(profile);
    QVector<QRect> rects(m_view->count());
    for (int i = 0; i < m_view->count(); ++i) {
        const BoardView::Item& item = m_view->item(i);
        if (item.header)
            continue;
        const BoardLayout::Placement place =
            layout.place(BoardLayout::cityKey(shown.cidade(item.row)), profile, m_height);
        // placeSlice() adds a header just before its city's first box, so the header is the item
        // before: a box at 4 that opens a city fills rects[3].
        if (place.hasHeader && i > 0)
            rects[i - 1] = place.header;
        rects[i] = place.box;
    }
    m_view->moveItems(rects);
}
