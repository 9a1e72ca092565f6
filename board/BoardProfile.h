#pragma once

#include <QFont>

// The sizes, steps and fonts of one display profile of the board.
struct BoardProfile {
    enum Index { Computer = 0, Tv = 1 };

    int boxWidth;
    int boxHeight;
    int rowStep;
    int firstTop;   // top edge of the first header or box of every column, and the gap kept below the last
    int firstLeft;  // left edge of the first column
    int columnStep; // box width plus 2
    int infoMargin; // right margin of the info column
    QFont headerFont;
    QFont boxFont;
    // The page's text around the board (info column, legend, status line);
    // a font with no size of its own keeps the window's.
    QFont pageFont;
    QFont bandFont; // the title band's line

    static const BoardProfile& forIndex(int index);
    // "TV" above 1800 pixels of board width, the computer profile otherwise.
    static Index forWidth(int width) { return width > 1800 ? Tv : Computer; }
};
