#pragma once

#include "BoardProfile.h"

#include <QRect>
#include <QString>

// The board's column rule: city headers and client boxes go down a column
// one row step at a time, from the profile's first top; a client that would
// reach below the visible height of the board (less the same gap) starts the
// next column, together with its city's header when it is the city's first.
// A city that runs on into the next column gets no second header.
class BoardLayout {
public:
    struct Placement {
        bool hasHeader = false;
        QRect header;
        QRect box;
    };

    void start(const BoardProfile& profile);
    Placement place(const QString& cityKey, const BoardProfile& profile, int visibleHeight);

    // Accents removed and a to z upper-cased.
    static QString cityKey(const QString& cidade);

private:
    int m_top = 0; // the last box's top edge
    int m_left = 0;
    bool m_columnEmpty = true;
    QString m_previousCity;
};
