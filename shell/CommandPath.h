#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

class CentralData;
class Connection;

// The statement and its two operations, "Abrir" and "Executar". The console's
// box shows the statement and edits it; the record actions and the ticket
// closing run their statements here, and the statement becomes the last
// command any of them ran. Opening a shared query makes its statement the
// statement as well. Errors of the console's operations are reported for this
// object: the console attaches its error line to it.
class CommandPath : public QObject {
    Q_OBJECT
public:
    explicit CommandPath(CentralData* data, QObject* parent = nullptr);
    ~CommandPath() override;

    QString statement() const { return m_statement; }
    // The console's box sets what is typed there; statementChanged follows
    // only a change.
    void setStatement(const QString& statement);

    // "Abrir": reconnects the console's session and opens the statement
    // there on the shared query, on the session's thread. The rows shown stay
    // until the new ones are all in; then `afterOpened` runs. A statement the
    // server refuses is reported to the error recovery and leaves the shared
    // query closed.
    void open(std::function<void()> afterOpened = {});
    // "Executar": reconnects the console's session and carries the statement
    // out there as a command, off the window's thread; once done, reopens the
    // board's result set when it was open. An empty statement is an error.
    void execute();
    // Stops the console's running statement; the rows shown stay.
    void cancel();
    bool isRunning() const;
    qint64 rowsSoFar() const;
    // One statement of a record action: its lines, made on the program
    // session's thread once the session is renewed, so that the values in
    // them are quoted for the very session that runs them.
    using Lines = std::function<QStringList(Connection& session)>;
    // What a record action's statements did.
    struct Ran {
        int count = 0;      // statements carried out
        qint64 matched = 0; // rows the last of them matched (also those it left unchanged)
        QVariant after;     // what the follow-up read
        QString refusal;    // why the lines refused to be made: nothing more ran
    };
    // Thrown while making lines: the action stops there, and says why.
    class Refused : public std::runtime_error {
    public:
        explicit Refused(const QString& why)
            : std::runtime_error(why.toStdString())
        {
        }
    };
    // Runs after the statements, on the session's thread, when the last one
    // matched no row (a row that changed since it was read, say).
    using FollowUp = std::function<QVariant(Connection& session)>;
    // The record actions' way: on the program's session, renewed first, the
    // statements run one after the other until one matches no row; the box
    // holds the last one carried out, and the board's result set is read
    // again when it was open. `done` gets what they did, on the window's
    // thread; a failure goes to the error recovery instead, and the statement
    // stays what it was.
    void run(QObject* context, const QList<Lines>& statements, std::function<void(const Ran&)> done = {},
             FollowUp followUp = {});
    // The same for statements whose text is complete (no values to quote).
    void run(QObject* context, const QStringList& lines, std::function<void(const Ran&)> done = {});

signals:
    // The console's status line: empty while a statement runs, "Comando
    // cancelado." after a cancel.
    void statusChanged(const QString& text);
    // The statement is another text now (a command ran, a query opened, the box was edited).
    void statementChanged(const QString& statement);
    // "Executar" has ended; the rows the statement matched (also those it left unchanged).
    void executed(qint64 matched);

private:
    void reopenBoard();
    void readBoardAgain(const QString& sql);

    CentralData* m_data;
    QString m_statement;
};
