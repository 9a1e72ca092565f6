#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

class CentralData;

// The statement box `Memo1` and its two operations, "Abrir" and "Executar".
// The console shows the box; the record actions and the ticket closing write
// their statements into it and execute them here, so the box always holds the
// last command any of them ran. Opening a shared query copies its statement
// into the box as well.
class CommandPath : public QObject {
    Q_OBJECT
public:
    explicit CommandPath(CentralData* data, QObject* parent = nullptr);
    ~CommandPath() override;

    // The box; the console page puts it into its layout.
    QPlainTextEdit* statementBox() const { return m_box; }
    QString statement() const;

    // "Abrir": reconnects and opens the box's text on the shared query.
    void open();
    // "Executar": reconnects, carries the box's text out as a command and
    // reopens the board's result set when it was open. Returns the rows the
    // statement matched (also those it left unchanged). An empty statement is
    // an error.
    int execute();
    // Replaces the box's text with the lines, then executes it; when that
    // fails the box gets its previous text back.
    int run(const QStringList& lines);

private:
    CentralData* m_data;
    QPointer<QPlainTextEdit> m_box;
};
