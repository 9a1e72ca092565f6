/*
 * Places city headers and client boxes column by column; start() resets the position and each
 * place() continues from the last box, so clients must arrive grouped by city.
 */
#include "BoardLayout.h"

#include "Helpers.h"

void BoardLayout::start(const BoardProfile& profile)
{
    m_top = profile.firstTop;
    m_left = profile.firstLeft;
    m_columnEmpty = true;
    m_previousCity.clear();
}

BoardLayout::Placement BoardLayout::place(const QString& cityKey, const BoardProfile& profile, int visibleHeight)
{
    Placement placement;
    placement.hasHeader = cityKey != m_previousCity;
    int top = m_columnEmpty ? profile.firstTop : m_top + profile.rowStep;
    const int bottom = top + (placement.hasHeader ? profile.rowStep : 0) + profile.boxHeight;
    // With firstTop 10, rowStep 30, boxHeight 25 and height 200, a box at 160 ends at 185, within
    // 190, and stays; with a header it would end at 215 and moves on. An empty column takes its
    // first box at any height.
    if (!m_columnEmpty && bottom > visibleHeight - profile.firstTop) {
        m_left += profile.columnStep;
        top = profile.firstTop;
    }
    if (placement.hasHeader) {
        m_previousCity = cityKey;
        placement.header = QRect(m_left, top, profile.boxWidth, profile.boxHeight);
        top += profile.rowStep;
    }
    placement.box = QRect(m_left, top, profile.boxWidth, profile.boxHeight);
    m_top = top;
    m_columnEmpty = false;
    return placement;
}

QString BoardLayout::cityKey(const QString& cidade)
{
    QString key = Helpers::RemoveAcento(cidade);
    for (QChar& c : key) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return key;
}
