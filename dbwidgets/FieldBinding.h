#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class Dataset;
class QWidget;

// Keeps a label's or a line edit's text equal to one column of a dataset's current row.
class FieldBinding : public QObject {
    Q_OBJECT
public:
    FieldBinding(QWidget* widget, Dataset* dataset, const QString& column);

    void refresh();

    // Calls refresh whenever the dataset's current row may show something else: another row becomes current, the
    // dataset closes, its rows change, or the current row does. The connections end with context.
    static void followCurrentRow(QObject* context, Dataset* dataset, const std::function<void()>& refresh);

private:
    QPointer<QWidget> m_widget;
    Dataset* m_dataset;
    QString m_column;
};
