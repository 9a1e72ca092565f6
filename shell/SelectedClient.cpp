/*
 * Replaces the selected client, emitting changed() once unless both fields are equal.
 */
#include "SelectedClient.h"

void SelectedClient::select(const QString& cnpj, const QString& nomeFantasia)
{
    if (cnpj == m_cnpj && nomeFantasia == m_nomeFantasia)
        return;
    m_cnpj = cnpj;
    m_nomeFantasia = nomeFantasia;
    emit changed();
}
