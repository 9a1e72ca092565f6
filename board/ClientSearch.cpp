#include "ClientSearch.h"

ClientSearch::ClientSearch(const QString& typed)
    : m_folded(fold(typed))
{
}

QString ClientSearch::fold(const QString& text)
{
    // Canonical decomposition puts each accent after its letter, as a mark of its own.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isLetterOrNumber())
            folded += c.toLower();
    }
    return folded;
}

bool ClientSearch::matches(const QString& text) const
{
    return !m_folded.isEmpty() && fold(text).contains(m_folded);
}
