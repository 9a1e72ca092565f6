#include "BoardLayout.h"

#include "Helpers.h"

void BoardLayout::start(const BoardProfile& profile)
{
    m_top = profile.columnTop;
    m_left = profile.firstLeft;
    m_previousCity.clear();
}

BoardLayout::Placement BoardLayout::place(const QString& cityKey, const BoardProfile& profile, int panelHeight)
{
    Placement placement;
    m_top += profile.rowStep;
    if (cityKey != m_previousCity) {
        m_previousCity = cityKey;
        placement.hasHeader = true;
        placement.header = QRect(m_left, m_top, profile.boxWidth, profile.boxHeight);
        m_top = placement.header.top() + profile.rowStep;
    }
    placement.box = QRect(m_left, m_top, profile.boxWidth, profile.boxHeight);
    if (placement.box.top() > panelHeight - profile.breakMargin) {
        m_top = profile.columnTop;
        m_left += placement.box.width() + 2;
    }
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
