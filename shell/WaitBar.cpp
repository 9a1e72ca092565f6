/*
 * Turns the start, progress and end of a page's background statement into a status text, a cancel
 * button and an Esc shortcut. started() opens the wait with one request id and track() adds ids to
 * it; the button and Esc both run cancel(), which asks the session to stop each of them. While the
 * wait lasts, a timer polls the session for the row count. ended() closes the wait, and finish()
 * calls it before judging the outcome.
 */
#include "WaitBar.h"

#include "Dataset.h"
#include "DbError.h"
#include "ErrorRecovery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

WaitBar::WaitBar(SessionWorker* session, QWidget* page)
    : QWidget(page)
    , m_session(session)
    , m_text(new QLabel(this))
    , m_cancel(new QPushButton(tr("Cancelar"), this))
    , m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), page))
    , m_progress(new QTimer(this))
{
    // The page's name is read once, here, so it must be set before the bar is made: a page named
    // FrmAcessos gives FrmAcessosWaitBar.
    setObjectName(page->objectName() + QStringLiteral("WaitBar"));
    m_text->setObjectName(QStringLiteral("lblaguarde"));
    m_text->setTextFormat(Qt::PlainText);
    m_cancel->setObjectName(QStringLiteral("btnCancelar"));
    m_cancel->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_cancel);
    // Esc stops the page's statement only while there is one; otherwise the
    // key goes where it always went.
    m_escape->setContext(Qt::WidgetWithChildrenShortcut);
    m_escape->setEnabled(false);
    auto cancel = [this] {
        this->cancel();
    };
    ErrorRecovery::connectAction(m_cancel, &QPushButton::clicked, this, cancel);
    ErrorRecovery::connectAction(m_escape, &QShortcut::activated, this, cancel);
    m_progress->setInterval(100);
    connect(m_progress, &QTimer::timeout, this, &WaitBar::showProgress);
}

void WaitBar::cancel()
{
    if (!m_waiting)
        return;
    // A copy: a dropped request's handler ends the wait at once.
    const QList<SessionWorker::RequestId> requests = m_requests;
    for (const SessionWorker::RequestId id : requests)
        m_session->cancel(id);
}

void WaitBar::track(SessionWorker::RequestId id)
{
    m_requests << id;
}

void WaitBar::started(SessionWorker::RequestId id)
{
    // Replaces the list, so an id given to track() before this call would be lost.
    m_requests = {id};
    m_waiting = true;
    m_text->setText(tr("Aguarde..."));
    m_cancel->show();
    m_escape->setEnabled(true);
    m_progress->start();
}

void WaitBar::ended(bool cancelled)
{
    m_waiting = false;
    m_requests.clear();
    m_progress->stop();
    m_cancel->hide();
    m_escape->setEnabled(false);
    m_text->setText(cancelled ? tr("Comando cancelado.") : QString());
}

bool WaitBar::finish(const SessionWorker::Outcome& outcome, Dataset* dataset)
{
    ended(outcome.cancelled);
    if (outcome.cancelled)
        return false;
    if (outcome.ok)
        return true;
    // ended() has already run, so the bar is idle by the time the error is handled. The throw
    // inside guard is what hands the error over.
    ErrorRecovery::guard(parentWidget(), [&] {
        if (dataset)
            dataset->close();
        throw DbError(outcome.error, outcome.errorCode);
    });
    return false;
}

void WaitBar::showProgress()
{
    const qint64 rows = m_session->rowsSoFar();
    m_text->setText(rows > 0 ? tr("Aguarde... %n registro(s) lido(s)", nullptr, int(rows)) : tr("Aguarde..."));
}
