/*
 * Builds a hidden strip inside a page and fills it with an explained error, its details folded
 * behind a button. showError uses up the leads gathered just before it; the stored kind marks an
 * error as present until clear resets it. attach puts a pointer to the line in a dynamic property,
 * and of finds it by climbing the parents from the object that failed.
 */
#include "ErrorLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char* const kLineProperty = "monitorErrorLine";

// Dark red on a pale rose: well above 4.5:1, and red enough to be seen as an error.
const QColor kText(0x8B, 0x00, 0x00);
const QColor kBackground(0xFD, 0xEC, 0xEA);
} // namespace

ErrorLine::ErrorLine(QWidget* page)
    : QFrame(page)
{
    setObjectName(QStringLiteral("errorLine"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    colours.setColor(QPalette::WindowText, kText);
    colours.setColor(QPalette::Text, kText);
    setPalette(colours);

    // Server texts are shown as they are, never as markup.
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("errorSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detailsButton = new QToolButton(this);
    m_detailsButton->setObjectName(QStringLiteral("errorDetailsButton"));
    m_detailsButton->setText(tr("Detalhes"));
    m_detailsButton->setCheckable(true);
    m_detailsButton->setFocusPolicy(Qt::TabFocus);
    m_details = new QLabel(this);
    m_details->setObjectName(QStringLiteral("errorDetails"));
    m_details->setTextFormat(Qt::PlainText);
    m_details->setWordWrap(true);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Hidden explicitly, so showing the line later does not bring the details up with it.
    m_details->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(m_summary, 1);
    top->addWidget(m_detailsButton, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(m_details);
    connect(m_detailsButton, &QToolButton::toggled, this, [this](bool shown) {
        m_details->setVisible(shown);
        emit changed();
    });

    attach(page, this);
    hide();
}

void ErrorLine::showError(const ErrorExplanation& explanation)
{
    QString summary = explanation.summary;
    // With summary "Sem conexão", retry text "nova tentativa em 15 s" and lead "Ao gravar:", the
    // label reads "Ao gravar: Sem conexão; nova tentativa em 15 s".
    if (explanation.retryable() && !m_retryText.isEmpty())
        summary += QStringLiteral("; ") + m_retryText;
    if (!m_leads.isEmpty())
        summary = m_leads.join(QLatin1Char(' ')) + QLatin1Char(' ') + summary;
    m_leads.clear();
    m_kind = explanation.kind;
    m_summary->setText(summary);
    m_details->setText(explanation.details);
    m_detailsButton->setVisible(!explanation.details.isEmpty());
    // A new error starts folded; if the details were open, this also hides them through the
    // toggled handler.
    m_detailsButton->setChecked(false);
    show();
    emit changed();
}

void ErrorLine::clear()
{
    // Leads go even when no error is shown; the return below then keeps changed from being emitted
    // for nothing.
    m_leads.clear();
    if (!hasError())
        return;
    m_kind.reset();
    m_summary->clear();
    m_details->clear();
    m_detailsButton->setChecked(false);
    hide();
    emit changed();
}

void ErrorLine::addLead(const QString& lead)
{
    // A lead belongs to the error being raised now: one that no report
    // followed in the same turn of the event loop is dropped.
    if (m_leads.isEmpty())
        QTimer::singleShot(0, this, [this] { m_leads.clear(); });
    m_leads << lead;
}

QString ErrorLine::summary() const
{
    return m_summary->text();
}

QString ErrorLine::details() const
{
    return m_details->text();
}

void ErrorLine::attach(QObject* source, ErrorLine* line)
{
    // QPointer becomes null when the line is destroyed, so an object that outlives it holds no
    // dangling pointer.
    source->setProperty(kLineProperty, QVariant::fromValue(QPointer<ErrorLine>(line)));
}

ErrorLine* ErrorLine::of(const QObject* source)
{
    for (const QObject* object = source; object; object = object->parent()) {
        const QVariant line = object->property(kLineProperty);
        // The nearest registration decides, even if its line is gone: the result is then null, not
        // an outer page's line.
        if (line.isValid())
            return line.value<QPointer<ErrorLine>>();
    }
    return nullptr;
}
