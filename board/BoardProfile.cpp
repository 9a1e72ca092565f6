#include "BoardProfile.h"

namespace {
QFont boldFont(const QString& family, int pointSize)
{
    QFont font(family, pointSize);
    font.setBold(true);
    return font;
}
} // namespace

BoardProfile BoardProfile::forIndex(int index)
{
    if (index == Tv)
        return {300,
                30,
                32,
                20,
                40,
                302,
                100,
                20,
                boldFont(QStringLiteral("Verdana"), 14),
                boldFont(QStringLiteral("Verdana"), 12)};
    return {
        200, 20, 22, 10, 20, 202, 80, 3, boldFont(QStringLiteral("Arial"), 8), boldFont(QStringLiteral("Arial"), 8)};
}
