/*
 * Lets assistive technology read the board item by item, although the headers and boxes have no
 * QObject of their own. The factory, once installed, gives Qt a BoardAccessible for a BoardView,
 * and that object makes a small interface for an item when it is first asked for. Such an
 * interface holds just the view and an index, and reads text, rectangle and state from the view at
 * each query. The ids of the interfaces are kept in the view, so asking again for the same index
 * yields the same object.
 */
#include "BoardAccessible.h"

#include "BoardView.h"

#include <QPointer>

namespace {
// One header or client box of the board.
class BoardItemAccessible : public QAccessibleInterface {
public:
    BoardItemAccessible(BoardView* view, int index)
        : m_view(view)
        , m_index(index)
    {
    }

    // Qt may keep the interface after its item has gone, so the index is checked against the
    // current count at each query: with 10 items left, index 10 is no longer valid. The methods
    // that call item() test this first.
    bool isValid() const override { return m_view && m_index < m_view->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const BoardView::Item& item = m_view->item(m_index);
        switch (t) {
        case QAccessible::Name:
            return item.text;
        case QAccessible::Description:
        case QAccessible::Help:
            return m_view->hint(m_index);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Item rectangles are in the view's coordinates while accessibility clients expect screen
        // ones; only the corner is mapped, as the size stays the same.
        const QRect r = m_view->item(m_index).rect;
        return QRect(m_view->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override
    {
        return isValid() && m_view->item(m_index).header ? QAccessible::Heading : QAccessible::ListItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (!m_view->item(m_index).header) {
            s.focusable = true;
            s.selectable = true;
            s.focused = m_view->hasFocus() && m_view->focusedIndex() == m_index;
            // The current item stays selected when the view loses the keyboard focus, whereas
            // focused needs both.
            s.selected = m_view->focusedIndex() == m_index;
        }
        // An item that is partly scrolled out still intersects this rectangle and counts as on
        // screen.
        const QRect visible = m_view->visibleRegion().boundingRect();
        s.offscreen = !visible.intersects(m_view->item(m_index).rect);
        s.invisible = !m_view->isVisible();
        return s;
    }

    int index() const { return m_index; }
    const BoardView* view() const { return m_view.data(); }

private:
    // Becomes null when the view is destroyed, which makes the interface invalid instead of
    // leaving a dangling pointer.
    QPointer<BoardView> m_view;
    int m_index;
};

QAccessibleInterface* boardFactory(const QString& className, QObject* object)
{
    // Qt offers a factory the object's class name and those of its base classes; a null answer
    // leaves the object to other factories. The name check is what justifies the static_cast.
    if (className == QLatin1String("BoardView") && object && object->isWidgetType())
        return new BoardAccessible(static_cast<BoardView*>(object));
    return nullptr;
}
} // namespace

BoardAccessible::BoardAccessible(BoardView* view)
    : QAccessibleWidget(view, QAccessible::List, QStringLiteral("Quadro de clientes"))
{
}

void BoardAccessible::install()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(boardFactory);
        installed = true;
    }
}

BoardView* BoardAccessible::view() const
{
    return static_cast<BoardView*>(widget());
}

int BoardAccessible::childCount() const
{
    return view()->count();
}

QAccessibleInterface* BoardAccessible::child(int index) const
{
    if (index < 0 || index >= view()->count())
        return nullptr;
    // An id of 0 means that no interface has been registered for this index yet. Registering hands
    // the new object to Qt's cache, so it must not be deleted here.
    QAccessible::Id id = view()->accessibleId(index);
    if (id == 0) {
        id = QAccessible::registerAccessibleInterface(new BoardItemAccessible(view(), index));
        view()->setAccessibleId(index, id);
    }
    return QAccessible::accessibleInterface(id);
}

int BoardAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // An interface of another kind, or an item of another board, gives -1.
    const auto* item = dynamic_cast<const BoardItemAccessible*>(child);
    return item && item->view() == view() ? item->index() : -1;
}

QAccessibleInterface* BoardAccessible::childAt(int x, int y) const
{
    const int index = view()->itemAt(view()->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
}
