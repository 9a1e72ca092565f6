#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The small masked password dialog: a prompt, an entry preset to the current
// value and wholly selected, "Confirmar" (Enter) and "Cancelar" (Esc). Sizes
// follow the average character size of the dialog's font.
class PasswordPrompt : public QDialog {
    Q_OBJECT
public:
    PasswordPrompt(const QString& caption, const QString& prompt, const QString& value, QWidget* parent = nullptr);

    QString value() const;
    QLineEdit* entry() const { return m_entry; }

private:
    QLabel* m_label;
    QLineEdit* m_entry;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};
