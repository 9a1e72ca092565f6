#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <functional>

class CentralData;
class Connection;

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

    // "Abrir": reconnects the console's session and opens the box's text
    // there on the shared query, off the window's thread. The rows shown stay
    // until the new ones are all in; then `afterOpened` runs. A statement the
    // server refuses is reported to the error recovery and leaves the shared
    // query closed.
    void open(std::function<void()> afterOpened = {});
    // "Executar": reconnects the console's session and carries the box's text
    // out there as a command, off the window's thread; once done, reopens the
    // board's result set when it was open. An empty statement is an error.
    void execute();
    // Stops the console's running statement; the rows shown stay.
    void cancel();
    bool isRunning() const;
    qint64 rowsSoFar() const;
    // The record actions' way: reconnects the program's session, builds the
    // lines (values are quoted while building, for that session), puts them
    // into the box and carries them out on the program's session, reopening
    // the board's result set as "Executar" does. When that fails the box gets
    // its previous text back.
    int run(const std::function<QStringList()>& build);
    int run(const QStringList& lines);

signals:
    // The console's status line: empty while a statement runs, "Comando
    // cancelado." after a cancel.
    void statusChanged(const QString& text);
    // "Executar" has ended; the rows the statement matched (also those it left unchanged).
    void executed(qint64 matched);

private:
    int carryOut(Connection* session, const QString& sql, bool reopenBoard);
    void reopenBoard();
    void readBoardAgain(const QString& sql);

    CentralData* m_data;
    QPointer<QPlainTextEdit> m_box;
};
