#pragma once

#include <QDialog>

// The access-log window; it stays hidden until the monitor page opens it.
class TFrmAcessos : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAcessos(QWidget* parent = nullptr);
};
