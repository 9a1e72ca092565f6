#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

// The board's drawing surface: every city header and client box of a refresh,
// drawn by this one widget so that tens of thousands of boxes stay light.
// Each box is still reachable on its own: by the mouse, by its tooltip and
// through the accessibility interface (its name is its text, its description
// its hint). A box's hint is made only when it is asked for, from the row
// the box stands for.
class BoardView : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QRect rect;
        QString text;
        int row = -1; // the row whose hint the box shows; -1: none
        QColor textColor;
        QColor background; // invalid: the text box's ordinary background
        bool header = false;
        int profile = 0;
    };

    static inline const QColor kHeaderBackground = QColor(0x60, 0x60, 0x60);

    // The font and colours an item is drawn with.
    struct Look {
        QFont font;
        QColor text;
        QColor background;
    };
    Look look(int index) const;

    explicit BoardView(QWidget* parent = nullptr);
    ~BoardView() override;

    void clear();
    // Room for this many items, so that adding them never moves those added before.
    void reserve(int items) { m_items.reserve(items); }
    int addItem(const Item& item);
    // Makes the hint text of an item's row.
    void setHintSource(std::function<QString(int row)> source) { m_hintSource = std::move(source); }
    // The item's hint; empty for a header.
    QString hint(int index) const;
    // Makes what was added since the last flush visible (size, repaint).
    void flush();
    // New places for every item, in item order (the board laid out again).
    void moveItems(const QVector<QRect>& rects);

    int count() const { return static_cast<int>(m_items.size()); }
    const Item& item(int index) const { return m_items.at(index); }
    int itemAt(const QPoint& pos) const;
    int boxCount() const { return m_boxCount; }

    // The box that holds the keyboard focus inside the board, -1 when none.
    int focusedIndex() const { return m_focused; }
    void setFocusedIndex(int index);

    // Boxes drawn with a wide frame, the current one wider still (the
    // matches of a search); an empty list takes the frames away.
    void setMarked(const QVector<int>& indexes, int current);
    bool isMarked(int index) const { return m_marked.contains(index); }
    int currentMark() const { return m_currentMark; }
    // A dark frame reads on every box colour; a yellow line inside it and, on
    // the current match, a dark marker at the box's left end set it apart.
    static inline const QColor kMarkColor = QColor(0x10, 0x10, 0x10);
    static inline const QColor kMarkAccent = QColor(0xFF, 0xD6, 0x00);

    QSize sizeHint() const override;

    // Accessible interfaces already made for the items (0: none yet).
    unsigned accessibleId(int index) const { return m_accessibleIds.value(index, 0); }
    void setAccessibleId(int index, unsigned id) const { m_accessibleIds.insert(index, id); }

signals:
    void boxClicked(int index);
    void boxDoubleClicked(int index);
    void boxMouseMove(int index);
    void backgroundClicked();
    void boxContextMenu(int index, const QPoint& globalPos);
    void focusedIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void dropAccessibleItems();
    // The box next to `from` in the arrow key's direction: the nearest one
    // ahead on that axis, the other axis counting double; -1 when none. From
    // no box, the first one.
    int neighbour(int from, int key) const;
    // The context menu of the box that holds the focus, under that box.
    void menuForFocusedBox();

    QVector<Item> m_items;
    std::function<QString(int row)> m_hintSource;
    QSize m_extent;
    QRect m_dirty;
    int m_boxCount = 0;
    int m_focused = -1;
    int m_pressed = -1;
    QSet<int> m_marked;
    int m_currentMark = -1;
    mutable QHash<int, unsigned> m_accessibleIds;
};
