/*
 * Finds the boxes that match the typed text, marks them on the board and walks through them with
 * Enter. Typing runs findMatches(), which rebuilds m_matches and makes the first match current;
 * Enter runs chooseNext(), and both end in showMatch(), which passes the marks to the view and
 * tells the page. The matches are item indexes of the view, so they hold only while its items
 * stay: forgetMatches() belongs to the rebuilding of the boxes and findAgain() after it.
 */
#include "BoardSearch.h"

#include "BoardView.h"
#include "ClientSearch.h"
#include "ErrorRecovery.h"
#include "PageKit.h"
#include "SelectedClient.h"
#include "ShownClients.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

BoardSearch::BoardSearch(QWidget* page, QWidget* area, BoardView* view, const ShownClients* shown,
                         SelectedClient* selected)
    : QObject(page)
    , m_view(view)
    , m_shown(shown)
    , m_selected(selected)
{
    m_panel = new QFrame(area);
    m_panel->setObjectName(QStringLiteral("PanelBusca"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    // Filled with the window's colour, as the boxes beneath would otherwise show through.
    m_panel->setAutoFillBackground(true);
    m_panel->setPalette(PageKit::windowPalette());
    auto* layout = new QHBoxLayout(m_panel);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* caption = new QLabel(tr("Localizar cliente:"), m_panel);
    m_box = new QLineEdit(m_panel);
    m_box->setObjectName(QStringLiteral("editBuscaCliente"));
    m_box->setPlaceholderText(tr("nome fantasia, razão social ou CNPJ"));
    m_box->setMinimumWidth(260);
    caption->setBuddy(m_box);
    m_count = new QLabel(m_panel);
    m_count->setObjectName(QStringLiteral("lblBuscaResultado"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setMinimumWidth(150);
    layout->addWidget(caption);
    layout->addWidget(m_box);
    layout->addWidget(m_count);
    m_panel->hide();
    // Lets eventFilter() see Enter and Esc before the line edit does.
    m_box->installEventFilter(this);
    connect(m_box, &QLineEdit::textChanged, this,
            [this](const QString& typed) { ErrorRecovery::guard(m_box, [&] { findMatches(typed); }); });
    // Enter selects the match in view; the next Enter goes on to the next match.
    ErrorRecovery::connectAction(m_box, &QLineEdit::returnPressed, this, [this] { chooseNext(); });
    // Anywhere in the window while the board is in front.
    auto* find = new QShortcut(QKeySequence::Find, page);
    find->setContext(Qt::WindowShortcut);
    ErrorRecovery::connectAction(find, &QShortcut::activated, this, [this] { open(); });
}

bool BoardSearch::isOpen() const
{
    // Also false while the page itself is hidden, and findAgain() then does nothing.
    return m_panel->isVisible();
}

void BoardSearch::open()
{
    emit opening();
    m_panel->show();
    m_panel->raise();
    m_box->setFocus(Qt::ShortcutFocusReason);
    m_box->selectAll();
    // The text from the last search is still in the box, so textChanged does not fire; the matches
    // that close() dropped have to be found again here.
    findMatches(m_box->text());
}

void BoardSearch::close()
{
    m_panel->hide();
    forgetMatches();
    m_view->setMarked({}, -1);
    // The hidden box can't keep the focus; the view takes it, so the arrow keys work on the board
    // at once.
    m_view->setFocus(Qt::OtherFocusReason);
}

void BoardSearch::forgetMatches()
{
    m_matches.clear();
    // Reset together with the list, because currentMatch() uses it as a position in m_matches.
    m_current = -1;
}

void BoardSearch::findAgain()
{
    if (isOpen())
        findMatches(m_box->text());
}

void BoardSearch::findMatches(const QString& typed)
{
    forgetMatches();
    const ClientSearch search(typed);
    if (!search.isEmpty()) {
        for (int i = 0; i < m_view->count(); ++i) {
            const BoardView::Item& item = m_view->item(i);
            if (!item.header && m_shown->matches(item.row, search))
                m_matches << i;
        }
    }
    if (!m_matches.isEmpty())
        m_current = 0;
    if (search.isEmpty())
        m_count->clear();
    else if (m_matches.isEmpty())
        m_count->setText(tr("Nenhum cliente encontrado"));
    else
        m_count->setText(tr("%n cliente(s) encontrado(s)", nullptr, static_cast<int>(m_matches.size())));
    // Typing only shows the first match; the selected client stays as it was.
    showMatch(false);
}

void BoardSearch::chooseNext()
{
    if (m_matches.isEmpty())
        return;
    // Moves on only when the current match is both marked and the selected client. With three
    // matches, Enter selects 0, then 1, then 2, then (2 + 1) % 3 = 0. After a click on another
    // client, Enter first returns to the current match.
    if (m_view->currentMark() == currentMatch() && m_selected->cnpj() == matchCnpj())
        m_current = (m_current + 1) % m_matches.size();
    showMatch(true);
}

QString BoardSearch::matchCnpj() const
{
    const int index = currentMatch();
    return index < 0 ? QString() : m_shown->cnpj(m_view->item(index).row);
}

void BoardSearch::showMatch(bool select)
{
    const int index = currentMatch();
    // Called without a match too, which takes the old marks off the board.
    m_view->setMarked(m_matches, index);
    if (index < 0)
        return;
    emit matchShown(index);
    if (select) {
        m_view->setFocusedIndex(index);
        emit chosen(index);
    }
}

bool BoardSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box)
        return QObject::eventFilter(watched, event);
    // Enter selects the next match: the Enter the error recovery sends after
    // an error (a refresh that failed on a wall) is not the user's.
    if (event->type() == QEvent::KeyPress && !event->spontaneous()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    // Esc in the search box closes it, ahead of the refresh's own Esc.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Accepting the ShortcutOverride makes Qt deliver Esc as a key press instead of firing a
        // shortcut. The closing waits for that key press, so it happens once.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
