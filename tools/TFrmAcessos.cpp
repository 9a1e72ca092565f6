#include "TFrmAcessos.h"

TFrmAcessos::TFrmAcessos(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAcessos"));
    setWindowTitle(tr("Acessos"));
    resize(900, 600);
}
