/*
 * Builds named buttons, check boxes and actions for pages, and answers small questions about a
 * page's place and colours.
 */
#include "PageKit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QStackedWidget>

namespace PageKit {

QPushButton* button(QWidget* parent, const char* objectName, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

QCheckBox* checkBox(QWidget* parent, const char* objectName, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(objectName));
    return box;
}

QAction* buttonAction(QPushButton* button, const char* objectName)
{
    // The button owns the action. A click only triggers it, so disabling the action also stops the
    // click from having an effect.
    auto* action = new QAction(button->text(), button);
    action->setObjectName(QLatin1String(objectName));
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
    return action;
}

bool isCurrentPage(const QWidget* page)
{
    // A stacked widget is the parent of its pages; a page with another parent, or none, gives
    // false.
    const auto* stack = qobject_cast<const QStackedWidget*>(page->parentWidget());
    return stack && stack->currentWidget() == page;
}

QPalette windowPalette()
{
    // Only these six roles are set, each with one colour for all colour groups; the remaining
    // roles are still inherited.
    QPalette palette;
    const QPalette application = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                           QPalette::Button, QPalette::ButtonText})
        palette.setColor(role, application.color(role));
    return palette;
}

} // namespace PageKit
