#pragma once

#include "SessionWorker.h"

#include <QWidget>

class Dataset;
class QLabel;
class QPushButton;
class QShortcut;
class QTimer;

// A page's line for its statements that run off the window's thread: while
// one of them runs it says so, with the rows read so far, and offers
// "Cancelar" (Esc on the page does the same); afterwards it says when the
// statement was cancelled. Several pages share a session: the bar shows, and
// its Cancelar stops, only the statements its page started.
class WaitBar : public QWidget {
    Q_OBJECT
public:
    WaitBar(SessionWorker* session, QWidget* page);

    // The page has started a statement on the session.
    void started(SessionWorker::RequestId id);
    // One more statement of the same wait (a second reading that follows the first).
    void track(SessionWorker::RequestId id);
    // Stops the page's own statements, and only those.
    void cancel();
    // The page's statement has ended; cancelled or not.
    void ended(bool cancelled);
    // Ends the wait on a reading's outcome; true when it brought rows to
    // show. A cancelled reading only says so; a failed one closes the
    // dataset it was for (when given) and goes to the error recovery.
    bool finish(const SessionWorker::Outcome& outcome, Dataset* dataset = nullptr);
    bool isWaiting() const { return m_waiting; }

    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* statusLabel() const { return m_text; }

private:
    void showProgress();

    SessionWorker* m_session;
    QLabel* m_text;
    QPushButton* m_cancel;
    QShortcut* m_escape;
    QTimer* m_progress;
    bool m_waiting = false;
    QList<SessionWorker::RequestId> m_requests;
};
