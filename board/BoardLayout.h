#pragma once

#include "BoardProfile.h"

#include <QRect>
#include <QString>

// The board's column rule: city headers and client boxes go down a column
// one row step at a time; after a box whose top edge lies below the panel's
// height minus the profile's margin, the next one starts a new column.
class BoardLayout {
public:
    struct Placement {
        bool hasHeader = false;
        QRect header;
        QRect box;
    };

    void start(const BoardProfile& profile);
    Placement place(const QString& cityKey, const BoardProfile& profile, int panelHeight);

    // Accents removed and a to z upper-cased.
    static QString cityKey(const QString& cidade);

private:
    int m_top = 0;
    int m_left = 0;
    QString m_previousCity;
};
