/*
 * Paints the headers and boxes from one list of items, without a widget for each, and turns mouse
 * and keyboard input into signals that carry an item's index. The list is filled by clear(), then
 * addItem() for each item, then flush(): adding only gathers the extent and the area to repaint,
 * and flushing resizes and updates once. The focused, pressed and marked items are kept as
 * positions in that list, so clear() resets them with it. Where assistive technology is active,
 * changes are announced to it too.
 */
#include "BoardView.h"

#include "BoardAccessible.h"
#include "BoardProfile.h"
#include "Helpers.h"
#include "HintStyle.h"
#include "PlainText.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

BoardView::BoardView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BoardView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    BoardAccessible::install();
}

BoardView::~BoardView()
{
    dropAccessibleItems();
}

void BoardView::dropAccessibleItems()
{
    // QAccessible keeps an interface registered until it is deleted by id, so those of old items
    // must be removed here.
    for (const unsigned id : std::as_const(m_accessibleIds))
        QAccessible::deleteAccessibleInterface(id);
    m_accessibleIds.clear();
}

void BoardView::clear()
{
    dropAccessibleItems();
    m_items.clear();
    m_items.squeeze();
    m_extent = QSize();
    m_dirty = QRect();
    m_boxCount = 0;
    m_focused = -1;
    m_pressed = -1;
    m_marked.clear();
    m_currentMark = -1;
    // flush() only ever enlarges the view; without this a smaller board would keep the old size.
    resize(0, 0);
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

int BoardView::addItem(const Item& item)
{
    m_items.append(item);
    if (!item.header)
        ++m_boxCount;
    // QRect::right() is left + width - 1, hence the 1: a box at 10 that is 100 wide has its right
    // at 109 and needs an extent of 110.
    m_extent = m_extent.expandedTo(QSize(item.rect.right() + 1, item.rect.bottom() + 1));
    m_dirty = m_dirty.united(item.rect);
    return count() - 1;
}

void BoardView::flush()
{
    // Grows to the extent and never shrinks, so it can be called after each batch of items.
    if (m_extent.width() > width() || m_extent.height() > height())
        resize(m_extent.expandedTo(size()));
    if (!m_dirty.isNull())
        update(m_dirty);
    m_dirty = QRect();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void BoardView::moveItems(const QVector<QRect>& rects)
{
    m_extent = QSize();
    // Stops at the shorter of the two lists; items beyond the given rectangles keep their old
    // place and don't count in the extent.
    for (int i = 0; i < count() && i < rects.size(); ++i) {
        m_items[i].rect = rects.at(i);
        m_extent = m_extent.expandedTo(QSize(rects.at(i).right() + 1, rects.at(i).bottom() + 1));
    }
    m_dirty = QRect();
    // Set exactly, so unlike flush() this can also make the view smaller.
    resize(m_extent);
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::LocationChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString BoardView::hint(int index) const
{
    const Item& item = m_items.at(index);
    if (item.header || item.row < 0 || !m_hintSource)
        return {};
    return m_hintSource(item.row);
}

QSize BoardView::sizeHint() const
{
    return m_extent;
}

int BoardView::itemAt(const QPoint& pos) const
{
    // From the last item back: painting goes forward, so where two overlap the later one is on top
    // and is the one hit.
    for (int i = count() - 1; i >= 0; --i) {
        if (m_items.at(i).rect.contains(pos))
            return i;
    }
    return -1;
}

void BoardView::setFocusedIndex(int index)
{
    // The same index again repaints nothing and emits nothing.
    if (index == m_focused)
        return;
    const int previous = m_focused;
    m_focused = index;
    // Either index may be -1 for no focus, so both are checked before use.
    if (previous >= 0 && previous < count())
        update(m_items.at(previous).rect);
    if (index >= 0 && index < count())
        update(m_items.at(index).rect);
    emit focusedIndexChanged(index);
    if (QAccessible::isActive() && index >= 0) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

void BoardView::setMarked(const QVector<int>& indexes, int current)
{
    QRect changed;
    // The places of the old marks are repainted along with the new ones, or dropped marks would
    // stay on screen. The old indexes are still valid because clear() empties the set.
    for (const int index : std::as_const(m_marked))
        changed |= m_items.at(index).rect;
    m_marked.clear();
    for (const int index : indexes) {
        if (index >= 0 && index < count() && !m_items.at(index).header) {
            m_marked.insert(index);
            changed |= m_items.at(index).rect;
        }
    }
    // The current match counts only if it was accepted as a mark above; a header or an index out
    // of range gives -1.
    m_currentMark = m_marked.contains(current) ? current : -1;
    if (!changed.isNull())
        update(changed);
}

BoardView::Look BoardView::look(int index) const
{
    const Item& item = m_items.at(index);
    const BoardProfile& profile = BoardProfile::forIndex(item.profile);
    if (item.header)
        return {profile.headerFont, Qt::white, kHeaderBackground};
    // An item without a colour of its own takes the palette's base colour.
    return {profile.boxFont, item.textColor,
            item.background.isValid() ? item.background : palette().color(QPalette::Base)};
}

void BoardView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    const QColor frame = palette().color(QPalette::Mid);
    for (int i = 0; i < count(); ++i) {
        const Item& item = m_items.at(i);
        if (!item.rect.intersects(exposed))
            continue;
        const Look shown = look(i);
        painter.setFont(shown.font);
        painter.fillRect(item.rect, shown.background);
        if (item.header) {
            painter.setPen(shown.text);
            painter.drawText(item.rect, Qt::AlignCenter | Qt::TextSingleLine,
                             QFontMetrics(shown.font).elidedText(item.text, Qt::ElideRight, item.rect.width() - 4));
            continue;
        }
        // The highlighted frame depends on the keyboard focus as well as on m_focused, which is
        // why the focus events repaint that box.
        painter.setPen(i == m_focused && hasFocus() ? palette().color(QPalette::Highlight) : frame);
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height; the -1
        // keeps it within the box.
        painter.drawRect(item.rect.adjusted(0, 0, -1, -1));
        painter.setPen(shown.text);
        // Two lines where the box holds them; otherwise one, shortened with
        // an ellipsis rather than the top of a second line showing.
        const QRect room = item.rect.adjusted(2, 1, -2, -1);
        const QFontMetrics metrics(shown.font);
        // The room is the box less one pixel above and below. With a font 15 high two lines need
        // 30, so a box of 32 just holds them and one of 31 gets a single line.
        if (room.height() >= 2 * metrics.height()) {
            painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item.text);
        } else {
            painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(item.text, Qt::ElideRight, room.width()));
        }
        if (m_marked.contains(i)) {
            // Inside the box, so that the frame never reaches a neighbour.
            const bool current = i == m_currentMark;
            const int width = current ? 4 : 3;
            painter.setPen(QPen(kMarkColor, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            // The pen is centred on its line, so half its width keeps the stroke inside: 4 / 2 = 2
            // for the current match, 3 / 2 = 1 for the others.
            const int inset = width / 2;
            painter.drawRect(item.rect.adjusted(inset, inset, -inset - 1, -inset - 1));
            painter.setPen(QPen(kMarkAccent, 1));
            painter.drawRect(item.rect.adjusted(width, width, -width - 1, -width - 1));
            if (current) {
                // A dark arrow at the left end, pointing at the name.
                const QRect r = item.rect;
                // The height left inside the frame. In a box 32 high with a frame of 4 it is 24,
                // and the arrow's tip lies 24 / 2 = 12 to the right of the frame.
                const int h = r.height() - 2 * width;
                const QPointF arrow[3] = {QPointF(r.left() + width, r.top() + width),
                                          QPointF(r.left() + width + h / 2.0, r.center().y() + 0.5),
                                          QPointF(r.left() + width, r.bottom() + 1 - width)};
                painter.setPen(Qt::NoPen);
                painter.setBrush(kMarkColor);
                painter.drawPolygon(arrow, 3);
                // Without this, drawRect() for the next box's frame would fill that box with the
                // mark's colour.
                painter.setBrush(Qt::NoBrush);
            }
        }
    }
}

bool BoardView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = itemAt(help->pos());
        const QString text = index >= 0 ? hint(index) : QString();
        if (!text.isEmpty()) {
            // Given the box's rectangle, Qt hides the tooltip when the mouse leaves it.
            QToolTip::showText(help->globalPos(), PlainText::toolTip(text), this, m_items.at(index).rect,
                               HintStyle::kHideDelayMs);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void BoardView::mousePressEvent(QMouseEvent* event)
{
    const int index = itemAt(event->position().toPoint());
    // Remembered for the release, which counts as a click only on this same box; a header leaves
    // -1.
    m_pressed = (index >= 0 && !m_items.at(index).header) ? index : -1;
    if (m_pressed >= 0 && event->button() == Qt::LeftButton)
        setFocusedIndex(m_pressed);
    // The press ends here: passed on, it would reach the page's background,
    // whose click acknowledges the alert. The release decides what a click means.
    event->accept();
}

void BoardView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = itemAt(event->position().toPoint());
    // Pressing on one box and releasing on another, or on a header, does nothing. A release where
    // there is no item reports the background.
    if (index >= 0 && index == m_pressed)
        emit boxClicked(index);
    else if (index < 0)
        emit backgroundClicked();
    m_pressed = -1;
}

void BoardView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends press, release, double click, release. The first release has put m_pressed back to
    // -1 and this handler does not set it, so the second release emits no further boxClicked().
    const int index = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0 && !m_items.at(index).header)
        emit boxDoubleClicked(index);
}

void BoardView::mouseMoveEvent(QMouseEvent* event)
{
    const int index = itemAt(event->position().toPoint());
    if (index >= 0 && !m_items.at(index).header)
        emit boxMouseMove(index);
    QWidget::mouseMoveEvent(event);
}

void BoardView::contextMenuEvent(QContextMenuEvent* event)
{
    // The Menu key: the box that holds the focus, wherever the mouse is.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        menuForFocusedBox();
        return;
    }
    const int index = itemAt(event->pos());
    if (index >= 0 && !m_items.at(index).header)
        emit boxContextMenu(index, event->globalPos());
}

void BoardView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The focused index may be -1 or a header; the keys that act on a box need a real one.
    const bool box = m_focused >= 0 && m_focused < count() && !m_items.at(m_focused).header;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // From box to box, each selected as a click selects it.
        if (const int next = neighbour(box ? m_focused : -1, key); next >= 0) {
            setFocusedIndex(next);
            emit boxClicked(next);
        }
        // Accepted even when there is no box that way, so that the arrow key does not travel on to
        // a parent widget.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A person's Enter, not the one the error recovery sends after an error.
        if (box && event->spontaneous()) {
            // Enter on a box does what a double click does.
            emit boxDoubleClicked(m_focused);
            event->accept();
            return;
        }
        break;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            menuForFocusedBox();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

int BoardView::neighbour(int from, int key) const
{
    // With no box to start from, any arrow key goes to the first box in the list.
    if (from < 0) {
        for (int i = 0; i < count(); ++i) {
            if (!m_items.at(i).header)
                return i;
        }
        return -1;
    }
    const QPoint here = m_items.at(from).rect.center();
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    const int sign = (key == Qt::Key_Right || key == Qt::Key_Down) ? 1 : -1;
    int best = -1;
    qint64 bestCost = 0;
    for (int i = 0; i < count(); ++i) {
        const Item& item = m_items.at(i);
        if (i == from || item.header)
            continue;
        const QPoint d = item.rect.center() - here;
        // The distance in the key's direction: the sign turns it round for Left and Up, so boxes
        // behind or level come out at 0 or less and are skipped.
        const int ahead = sign * (horizontal ? d.x() : d.y());
        if (ahead <= 0)
            continue;
        // Sideways distance counts double, which favours staying in the row or column. A box 40
        // ahead and in line costs 40; one 30 ahead but 20 aside costs 30 + 2 * 20 = 70, so the
        // first is taken. On equal costs the earlier item wins.
        const qint64 cost = qint64(ahead) + 2 * qint64(qAbs(horizontal ? d.y() : d.x()));
        if (best < 0 || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

void BoardView::menuForFocusedBox()
{
    if (m_focused < 0 || m_focused >= count() || m_items.at(m_focused).header)
        return;
    const QRect box = m_items.at(m_focused).rect;
    // The keyboard gives no useful mouse position, so the menu opens at the box's lower left
    // corner, in screen coordinates as boxContextMenu() has them for the mouse.
    emit boxContextMenu(m_focused, mapToGlobal(QPoint(box.left(), box.bottom())));
}

void BoardView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Repaints the frame, whose colour depends on hasFocus().
    if (m_focused >= 0 && m_focused < count())
        update(m_items.at(m_focused).rect);
}

void BoardView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (m_focused >= 0 && m_focused < count())
        update(m_items.at(m_focused).rect);
}
