#include "BoardProfile.h"

namespace {
QFont boldFont(const QString& family, int pointSize)
{
    QFont font(family, pointSize);
    font.setBold(true);
    return font;
}

// A TV's texts are sized in pixels of the screen, so that their capitals are
// some 14 pixels high on a 1080-line set (about 15 mm on a 55-inch one,
// read at 3 m); a screen with more pixels shows them through its scaling.
QFont tvFont(const QString& family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

constexpr int kTvTextPixels = 20;
// The info column, the legend and the status line: as large, less a pixel
// of line height, so that the info column holds every line at 1080.
constexpr int kTvPageTextPixels = 19;

BoardProfile make(int box, int height, int firstTop, int firstLeft, int infoMargin, const QFont& header,
                  const QFont& text, const QFont& page, const QFont& band)
{
    return {box, height, height + 2, firstTop, firstLeft, box + 2, infoMargin, header, text, page, band};
}
} // namespace

const BoardProfile& BoardProfile::forIndex(int index)
{
    static const BoardProfile tv = make(300, 30, 6, 40, 20, tvFont(QStringLiteral("Verdana"), kTvTextPixels, true),
                                        tvFont(QStringLiteral("Verdana"), kTvTextPixels, true),
                                        tvFont(QStringLiteral("Tahoma"), kTvPageTextPixels, false),
                                        tvFont(QStringLiteral("Verdana"), kTvTextPixels + 2, true));
    static const BoardProfile computer =
        make(200, 20, 4, 20, 3, boldFont(QStringLiteral("Arial"), 8), boldFont(QStringLiteral("Arial"), 8), QFont(),
             boldFont(QStringLiteral("Verdana"), 11));
    return index == Tv ? tv : computer;
}
