#pragma once

#include <QObject>
#include <QString>

// The client whose box on the board was clicked last: the record actions, the
// ticket creation and the access log act on it. Empty until the first click.
class SelectedClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString cnpj() const { return m_cnpj; }
    QString nomeFantasia() const { return m_nomeFantasia; }
    bool isEmpty() const { return m_cnpj.isEmpty(); }

    void select(const QString& cnpj, const QString& nomeFantasia);

signals:
    void changed();

private:
    QString m_cnpj;
    QString m_nomeFantasia;
};
