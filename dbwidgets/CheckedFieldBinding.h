#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

class Dataset;
class QWidget;

// Binds an editor field (a line edit or a multi-line box) to one column of a
// dataset's current row, both ways: it shows the column, and what is typed
// goes into the current row in memory, waiting to be stored. A text that the
// column cannot hold (a letter in a number, a number beyond the column's
// range, a text longer than the column, an impossible date) never reaches
// the row: problem() tells why, and the page refuses to store it.
class CheckedFieldBinding : public QObject {
    Q_OBJECT
public:
    enum class Kind { Text, Integer, Date };

    CheckedFieldBinding(QWidget* widget, Dataset* dataset, const QString& column, const QString& label, Kind kind,
                        int maxLength = 0);

    QWidget* widget() const { return m_widget; }
    QString column() const { return m_column; }
    // The text in the field now.
    QString typedText() const;
    // Whether anything was typed into the field since it last showed the row.
    bool isModified() const { return m_modified; }
    // Why the typed text cannot be stored; empty when it can.
    QString problem() const;

    // Shows the current row's value again, dropping what was typed.
    void refresh();

    // The column value a text stands for; sets the problem when there is none.
    static QVariant convert(const QString& text, Kind kind, int maxLength, const QString& label, const QVariant& stored,
                            QString* problem);

private:
    void typed();
    void setShownText(const QString& text);

    QPointer<QWidget> m_widget;
    Dataset* m_dataset;
    QString m_column;
    QString m_label;
    Kind m_kind;
    int m_maxLength;
    bool m_modified = false;
    bool m_showing = false;
};
