/*
 * Copies one column of a dataset's current row into a widget, at construction and after the
 * signals followCurrentRow listens to. The binding is the widget's child and the connections'
 * context, so both end with the widget; the dataset must be alive whenever refresh runs.
 */
#include "FieldBinding.h"

#include "Dataset.h"

#include <QLabel>
#include <QLineEdit>

FieldBinding::FieldBinding(QWidget* widget, Dataset* dataset, const QString& column)
    : QObject(widget)
    , m_widget(widget)
    , m_dataset(dataset)
    , m_column(column)
{
    followCurrentRow(this, dataset, [this] { refresh(); });
    refresh();
}

void FieldBinding::followCurrentRow(QObject* context, Dataset* dataset, const std::function<void()>& refresh)
{
    QObject::connect(dataset, &Dataset::afterScroll, context, refresh);
    QObject::connect(dataset, &Dataset::closed, context, refresh);
    QObject::connect(dataset, &Dataset::allRowsChanged, context, refresh);
    QObject::connect(dataset, &Dataset::rowChanged, context, [dataset, refresh](int row) {
        if (row == dataset->recNo())
            refresh();
    });
}

void FieldBinding::refresh()
{
    if (!m_widget)
        return;
    // Stays empty when the dataset is closed, past its end or lacks the column, so no earlier
    // row's value lingers.
    QString text;
    if (m_dataset->isOpen() && !m_dataset->eof() && m_dataset->fieldIndex(m_column) >= 0)
        text = m_dataset->text(m_column);
    if (auto* label = qobject_cast<QLabel*>(m_widget.data())) {
        // Column values are shown as they are, never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data())) {
        edit->setText(text);
    }
}
