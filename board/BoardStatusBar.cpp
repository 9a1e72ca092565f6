/*
 * Shows the selected client on the left and the last error or note on the right. Errors arrive
 * through the recovery's signal, notes through showNote(), and both share one label, so
 * m_shownError remembers which text was an error.
 */
#include "BoardStatusBar.h"

#include "ErrorRecovery.h"
#include "PageKit.h"
#include "PlainText.h"

#include <QHBoxLayout>
#include <QLabel>

BoardStatusBar::BoardStatusBar(QWidget* parent)
    : QFrame(parent)
    , m_client(new QLabel(this))
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("StatusBar1"));
    setAutoFillBackground(true);
    setPalette(PageKit::windowPalette());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    m_client->setObjectName(QStringLiteral("StatusBar1Panel0"));
    m_client->setTextFormat(Qt::PlainText);
    m_client->setFixedWidth(600);
    m_error->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setMinimumWidth(50);
    layout->addWidget(m_client);
    layout->addWidget(m_error, 1);
    // Errors that reach the recovery show here; the panel is narrow, so the
    // whole text is in its tooltip as well.
    connect(ErrorRecovery::instance(), &ErrorRecovery::reported, m_error, [this](const QString& text) {
        showNote(text);
        // Set only here, so a note is not taken for an error.
        m_shownError = text;
    });
}

QLabel* BoardStatusBar::panel(int index) const
{
    return index == 0 ? m_client : m_error;
}

void BoardStatusBar::showClient(const QString& cnpj, const QString& nomeFantasia)
{
    m_client->setText(QStringLiteral("Cnpj Selecionado: ") + cnpj + QStringLiteral(" - ") + nomeFantasia);
}

void BoardStatusBar::showNote(const QString& text)
{
    m_error->setText(text);
    m_error->setToolTip(PlainText::toolTip(text));
}

void BoardStatusBar::clearError()
{
    // If a note has replaced the error since, the texts differ and the note stays.
    if (!m_shownError.isEmpty() && m_error->text() == m_shownError) {
        m_error->clear();
        m_error->setToolTip(QString());
    }
    m_shownError.clear();
}

void BoardStatusBar::fitTo(int width, bool tv)
{
    // Two fifths of the width on a TV: 1920 gives 768.
    m_client->setFixedWidth(tv ? width * 2 / 5 : 600);
}
