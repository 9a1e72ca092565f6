#pragma once

#include "ErrorExplanation.h"

#include <QFrame>
#include <QStringList>
#include <optional>

class QLabel;
class QToolButton;

// A page's own line for what went wrong there: one line in Portuguese with
// the next step, and the server's own text one click away ("Detalhes"). It
// is hidden while there is nothing to say, and never holds the window.
//
// Errors find their page's line through the object that raised them: the
// line registers for its page, and any object (a dataset, a timer) can be
// registered for it too.
class ErrorLine : public QFrame {
    Q_OBJECT
public:
    // A line for `page`: errors raised by the page or anything inside it come here.
    explicit ErrorLine(QWidget* page);

    void showError(const ErrorExplanation& explanation);
    // Nothing to say any more: the line hides.
    void clear();
    // Words that the error shown next, in this same turn of the event loop,
    // starts with (what was being done when it happened).
    void addLead(const QString& lead);
    // When the page tries again by itself: said after errors that may pass
    // ("nova tentativa em 15 s"); empty when it does not.
    void setRetryText(const QString& text) { m_retryText = text; }

    bool hasError() const { return m_kind.has_value(); }
    QString summary() const;
    QString details() const;

    // Errors raised by `source` go to `line` too.
    static void attach(QObject* source, ErrorLine* line);
    // The line of the page that `source` belongs to (its own, or its
    // nearest parent's), or null.
    static ErrorLine* of(const QObject* source);

signals:
    // Shown or cleared: the page may have to lay itself out again.
    void changed();

private:
    QLabel* m_summary;
    QToolButton* m_detailsButton;
    QLabel* m_details;
    QStringList m_leads;
    QString m_retryText;
    std::optional<ErrorExplanation::Kind> m_kind;
};
