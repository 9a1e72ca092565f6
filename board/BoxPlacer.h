#pragma once

#include "BoardLayout.h"
#include "BoardRefresh.h"

#include <QObject>
#include <functional>
#include <memory>

class BoardView;
class ShownClients;

// Puts a refresh's boxes on the board: a city's header where its city
// starts, a box a client, in columns that break at the board area's height.
// It places a slice at a time; between slices the window's events run from
// its own loop, so the board paints early and the window stays responsive.
class BoxPlacer : public QObject {
    Q_OBJECT
public:
    BoxPlacer(BoardView* view, QObject* parent);

    // The display profile in use (BoardProfile's index).
    void setProfile(std::function<int()> profileIndex) { m_profileIndex = std::move(profileIndex); }
    // Starts placing the boxes of what `result` read, in columns of this
    // height; placed() follows once all are on the board.
    void start(std::shared_ptr<const BoardRefresh::Result> result, int height);
    bool isPlacing() const { return m_result != nullptr; }
    // The height the boxes were laid out for.
    int height() const { return m_height; }
    // Lays the placed boxes out again for this height. While boxes are being
    // placed they keep the height they started with.
    void relayout(const ShownClients& shown, int height);

signals:
    void placed(const std::shared_ptr<const BoardRefresh::Result>& result);

private:
    void placeSlice();

    BoardView* m_view;
    std::function<int()> m_profileIndex;
    std::shared_ptr<const BoardRefresh::Result> m_result;
    BoardLayout m_layout;
    int m_next = 0;
    int m_height = 0;
};
