#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QVariant>
#include <memory>
#include <vector>

// Result rows packed as the server sends them, one after the other in large
// blocks, turned into values only when asked for; values changed in memory
// are kept beside them. A copy shares the blocks and keeps them alive: it
// reads the rows as they were when it was made, whatever the original does
// afterwards (closing, editing, removing rows).
class PackedRows {
public:
    PackedRows() = default;
    PackedRows(const PackedRows& other);
    PackedRows& operator=(const PackedRows& other);
    // A moved-from value is empty; the moved-to one may go on filling its last block.
    PackedRows(PackedRows&& other) noexcept;
    PackedRows& operator=(PackedRows&& other) noexcept;

    // The value type of each column; set before the first row.
    void setColumnTypes(const QList<QMetaType::Type>& types) { m_types = types; }
    int columnCount() const { return static_cast<int>(m_types.size()); }
    QMetaType::Type columnType(int column) const { return m_types.at(column); }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    // Packs one row as the client library gives it (NULL cells are null pointers).
    void append(const char* const* values, const unsigned long* lengths);
    // An all-NULL row whose values are all set in memory.
    void appendLocal(const QHash<int, QVariant>& values);
    void removeRow(int row);
    void clear();

    QVariant value(int row, int column) const;
    // Display text: a text column straight from its bytes, other values as
    // the display rules of the datasets make them.
    QString text(int row, int column) const;
    // The raw bytes of a stored cell; false for NULL. Ignores values set in memory.
    bool rawCell(int row, int column, const char*& data, qsizetype& length) const;

    // Values set in memory, in place of the stored ones.
    void setLocal(int row, int column, const QVariant& value);
    bool hasLocal(int row) const
    {
        return !m_local.isEmpty() && row < qsizetype(m_touched.size()) && m_touched[std::size_t(row)];
    }

private:
    QVariant decode(int column, const char* data, qsizetype length, bool isNull) const;
    qint64 cellKey(int row, int column) const { return qint64(row) * m_types.size() + column; }

    QList<QMetaType::Type> m_types;
    std::vector<const char*> m_rows;
    std::vector<std::shared_ptr<char[]>> m_blocks;
    // Room left in the last block; a copy never writes into a block it shares.
    qsizetype m_blockFree = 0;
    char* m_blockNext = nullptr;
    QHash<qint64, QVariant> m_local;
    std::vector<bool> m_touched;
};
