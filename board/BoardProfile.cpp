#include "BoardProfile.h"

namespace {
QFont boldFont(const QString& family, int pointSize)
{
    QFont font(family, pointSize);
    font.setBold(true);
    return font;
}

BoardProfile make(int box, int height, int columnTop, int firstLeft, int breakMargin, int infoMargin,
                  const QFont& header, const QFont& text)
{
    return {box, height, height + 2, columnTop, firstLeft, box + 2, breakMargin, infoMargin, header, text};
}
} // namespace

const BoardProfile& BoardProfile::forIndex(int index)
{
    static const BoardProfile tv = make(300, 30, 20, 40, 100, 20, boldFont(QStringLiteral("Verdana"), 14),
                                        boldFont(QStringLiteral("Verdana"), 12));
    static const BoardProfile computer =
        make(200, 20, 10, 20, 80, 3, boldFont(QStringLiteral("Arial"), 8), boldFont(QStringLiteral("Arial"), 8));
    return index == Tv ? tv : computer;
}
