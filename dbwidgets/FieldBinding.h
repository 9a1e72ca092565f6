#pragma once

#include <QObject>
#include <QPointer>

class Dataset;
class QWidget;

// Keeps a label's or a line edit's text equal to one column of a dataset's current row.
class FieldBinding : public QObject {
    Q_OBJECT
public:
    FieldBinding(QWidget* widget, Dataset* dataset, const QString& column);

    void refresh();

private:
    QPointer<QWidget> m_widget;
    Dataset* m_dataset;
    QString m_column;
};
