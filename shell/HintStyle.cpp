/*
 * Answers the tooltip wake-up delay with its own constant and passes other hints to the base
 * style.
 */
#include "HintStyle.h"

int HintStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_ToolTip_WakeUpDelay)
        return kShowDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
