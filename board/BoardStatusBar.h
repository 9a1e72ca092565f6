#pragma once

#include <QFrame>

class QLabel;

// The board's status bar ("StatusBar1"): the selected client on the left
// ("StatusBar1Panel0"); on the right ("StatusBar1Panel1") what the error
// recovery last said, or a note of the page's own. Both panels show client
// data and error texts from the database: never as markup.
class BoardStatusBar : public QFrame {
    Q_OBJECT
public:
    explicit BoardStatusBar(QWidget* parent);

    // 0: the client's panel; 1: the error's.
    QLabel* panel(int index) const;
    void showClient(const QString& cnpj, const QString& nomeFantasia);
    // A note of the page's own in the error's panel; the whole text in its tooltip.
    void showNote(const QString& text);
    // The board is live again: an error the panel still shows is over.
    void clearError();
    // The client's panel holds a CNPJ and a name, wider on a TV; the rest is the error's.
    void fitTo(int width, bool tv);

private:
    QLabel* m_client;
    QLabel* m_error;
    QString m_shownError; // the error the recovery last put in the panel
};
