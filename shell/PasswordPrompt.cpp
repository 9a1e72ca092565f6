/*
 * Lays out a fixed-size modal password dialog by hand, in units taken from its font instead of
 * pixels. Each row is placed from the bottom of the one above, and the dialog's height from the
 * buttons, so the order of the steps in the constructor matters.
 */
#include "PasswordPrompt.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// Rounds to the nearest whole number by adding half the divisor: 50 units at a width of 7 give
// (350 + 2) / 4 = 88. The product is 64 bits wide so that it cannot overflow.
int scaled(int n, int unit, int divisor)
{
    const qint64 product = static_cast<qint64>(n) * unit;
    return static_cast<int>((product + divisor / 2) / divisor);
}
} // namespace

PasswordPrompt::PasswordPrompt(const QString& caption, const QString& prompt, const QString& value, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("InputQuerySenha"));
    setWindowTitle(caption);
    setModal(true);

    const QFontMetrics metrics(font());
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of the 52 letters; h() counts in quarters of it and v() in eighths of the
    // font's height.
    const int x = metrics.horizontalAdvance(alphabet) / 52;
    const int y = metrics.height();
    auto h = [x](int n) {
        return scaled(n, x, 4);
    };
    auto v = [y](int n) {
        return scaled(n, y, 8);
    };

    m_label = new QLabel(prompt, this);
    m_label->setWordWrap(true);
    m_label->setMaximumWidth(h(164));
    m_label->move(h(8), v(8));
    // The height must be settled here, since the entry's top is computed from it.
    m_label->adjustSize();

    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("entry"));
    m_entry->setEchoMode(QLineEdit::Password);
    m_entry->setMaxLength(255);
    m_entry->setText(value);
    m_entry->selectAll();
    m_entry->setGeometry(h(8), m_label->y() + m_label->height() + 5, h(164), m_entry->sizeHint().height());

    const int buttonTop = m_entry->y() + m_entry->height() + 15;
    m_confirm = new QPushButton(tr("Confirmar"), this);
    m_confirm->setObjectName(QStringLiteral("confirmar"));
    m_confirm->setDefault(true);
    m_confirm->setGeometry(h(38), buttonTop, h(50), v(14));
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);

    m_cancel = new QPushButton(tr("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("cancelar"));
    m_cancel->setGeometry(h(92), buttonTop, h(50), v(14));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // 180 units are the entry's 164 and a margin of 8 on both sides.
    setFixedSize(h(180), m_cancel->y() + m_cancel->height() + 13);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_entry->setFocus();
}

QString PasswordPrompt::value() const
{
    return m_entry->text();
}
