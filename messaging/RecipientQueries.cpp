/*
 * Picks between two fixed statements, so the mark itself never enters the SQL text.
 */
#include "RecipientQueries.h"

QString RecipientQueries::markAll(int mark)
{
    return mark == 1 ? QStringLiteral("update clientes set sel_msg = 1")
                     : QStringLiteral("update clientes set sel_msg = 0");
}
