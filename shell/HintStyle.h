#pragma once

#include <QProxyStyle>

// The application-wide hint timing: a tooltip shows 150 ms after the mouse
// comes to rest; widgets that show their own tooltips keep them for kHideDelayMs.
class HintStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kShowDelayMs = 150;
    static constexpr int kHideDelayMs = 20000;

    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
