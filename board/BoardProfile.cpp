#include "BoardProfile.h"

namespace {
QFont boldFont(const QString& family, int pointSize)
{
    QFont font(family, pointSize);
    font.setBold(true);
    return font;
}

BoardProfile make(int box, int height, int firstTop, int firstLeft, int infoMargin, const QFont& header,
                  const QFont& text)
{
    return {box, height, height + 2, firstTop, firstLeft, box + 2, infoMargin, header, text};
}
} // namespace

const BoardProfile& BoardProfile::forIndex(int index)
{
    static const BoardProfile tv =
        make(300, 30, 6, 40, 20, boldFont(QStringLiteral("Verdana"), 14), boldFont(QStringLiteral("Verdana"), 12));
    static const BoardProfile computer =
        make(200, 20, 4, 20, 3, boldFont(QStringLiteral("Arial"), 8), boldFont(QStringLiteral("Arial"), 8));
    return index == Tv ? tv : computer;
}
