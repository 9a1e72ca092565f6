#pragma once

#include "BoardRefresh.h"

class QAction;
class ReferenceDates;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QShortcut;
class QWidget;

// The controls of the board's info column, below the client's lines: "Parar
// Som [F5]" beside the order of the boxes, the four check boxes, "Atualizar
// Tela [F6]" with its "Cancelar", and the display profile. Each keeps its
// object name; the page connects them.
struct BoardControls {
    // Builds them into `column`'s vertical layout; the Esc of the cancel works in `page`.
    static BoardControls build(QWidget* column, QWidget* page);

    // With the version check ticked, the minimum version is asked for (the
    // default when the answer is empty); a text that is no integer is refused.
    qint64 askMinimumVersion() const;
    // What a refresh reads and judges by, as the controls stand.
    BoardRefresh::Options refreshOptions(qint64 minimumVersion, const ReferenceDates* dates, const QDate& today) const;

    QPushButton* stopSoundButton = nullptr;
    QAction* stopSoundAction = nullptr; // the button and F5
    QComboBox* orderCombo = nullptr;    // "Estado, Cidade, Razão Social" or "…, Nome Fantasia"
    QCheckBox* autoRefreshBox = nullptr;
    QCheckBox* soundBox = nullptr;
    QCheckBox* nfeOnlyBox = nullptr;
    QCheckBox* versionCheckBox = nullptr;
    QPushButton* refreshButton = nullptr;
    QAction* refreshAction = nullptr; // the button and F6
    // Shown while a refresh reads: it stops the reading on the server (Esc does too).
    QPushButton* cancelRefreshButton = nullptr;
    QShortcut* cancelKey = nullptr;  // Esc, on while a refresh reads
    QButtonGroup* profile = nullptr; // "Computador Comum" or "TV"
};
