/*
 * Packs each row into a block as length-prefixed cells and walks those cells again whenever one is
 * asked for. m_blocks owns the bytes and m_rows points at the start of each row, which stays valid
 * because a block is not resized once made. The number of column types decides how many cells a
 * row has and how m_local is keyed, so it must not change while rows exist. A read looks for a
 * value set in memory first, then goes through rawCell and decode.
 */
#include "PackedRows.h"

#include "CellText.h"

#include <QDate>
#include <QDateTime>
#include <cstring>
#include <utility>

namespace {
// Gives -1 as soon as a character is not a digit, so the caller can fall back to a slower parser.
int digits(const char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// Cells are packed as the server's protocol does: a length of one byte (below
// 251), 251 for NULL, or 252/253/254 and a length of 2, 3 or 8 bytes.
constexpr unsigned char kNullCell = 251;

// Must agree with writeCellHeader, since append reserves room by this size. A length of 300 takes
// 3 bytes: the lead byte and two for the length.
qsizetype cellHeaderSize(unsigned long length)
{
    if (length < 251)
        return 1;
    if (length < (1UL << 16))
        return 3;
    if (length < (1UL << 24))
        return 4;
    return 9;
}

char* writeCellHeader(char* out, unsigned long length)
{
    if (length < 251) {
        *out++ = char(length);
    } else if (length < (1UL << 16)) {
        *out++ = char(252);
        quint16 v = quint16(length);
        std::memcpy(out, &v, 2);
        out += 2;
    } else if (length < (1UL << 24)) {
        *out++ = char(253);
        quint32 v = quint32(length);
        // Copies the first three bytes in memory, which hold the low part of the number on a
        // little-endian machine.
        std::memcpy(out, &v, 3);
        out += 3;
    } else {
        *out++ = char(254);
        quint64 v = length;
        std::memcpy(out, &v, 8);
        out += 8;
    }
    return out;
}

// Reads one cell's header; returns the position of its bytes.
const char* readCellHeader(const char* in, qsizetype& length, bool& isNull)
{
    const auto lead = static_cast<unsigned char>(*in++);
    isNull = false;
    if (lead < 251) {
        length = lead;
    } else if (lead == kNullCell) {
        isNull = true;
        length = 0;
    } else if (lead == 252) {
        quint16 v;
        std::memcpy(&v, in, 2);
        in += 2;
        length = v;
    } else if (lead == 253) {
        // Starts at zero because only three of its four bytes are filled below.
        quint32 v = 0;
        std::memcpy(&v, in, 3);
        in += 3;
        length = qsizetype(v);
    } else {
        quint64 v;
        std::memcpy(&v, in, 8);
        in += 8;
        length = qsizetype(v);
    }
    return in;
}

constexpr qsizetype kBlockSize = 4 * 1024 * 1024;

} // namespace

// The write position is left at its defaults, no room and no pointer, so the first append to the
// copy starts a block of its own even when the last shared one has room.
PackedRows::PackedRows(const PackedRows& other)
    : m_types(other.m_types)
    , m_rows(other.m_rows)
    , m_blocks(other.m_blocks)
    , m_local(other.m_local)
    , m_touched(other.m_touched)
{
}

PackedRows& PackedRows::operator=(const PackedRows& other)
{
    if (this != &other) {
        m_types = other.m_types;
        m_rows = other.m_rows;
        m_blocks = other.m_blocks;
        m_blockFree = 0;
        m_blockNext = nullptr;
        m_local = other.m_local;
        m_touched = other.m_touched;
    }
    return *this;
}

PackedRows::PackedRows(PackedRows&& other) noexcept
{
    *this = std::move(other);
}

PackedRows& PackedRows::operator=(PackedRows&& other) noexcept
{
    if (this != &other) {
        m_types = std::move(other.m_types);
        m_rows = std::move(other.m_rows);
        m_blocks = std::move(other.m_blocks);
        // The write position goes along with the blocks; the source is left with no room, so a
        // later append there opens a new block.
        m_blockFree = std::exchange(other.m_blockFree, 0);
        m_blockNext = std::exchange(other.m_blockNext, nullptr);
        m_local = std::move(other.m_local);
        m_touched = std::move(other.m_touched);
        // A moved-from standard container holds an unspecified value, so emptiness is made certain
        // here.
        other.m_rows.clear();
        other.m_blocks.clear();
        other.m_touched.clear();
    }
    return *this;
}

void PackedRows::append(const char* const* values, const unsigned long* lengths)
{
    const qsizetype columns = m_types.size();
    // The row is measured before anything is written, so that it never spans two blocks. The cells
    // "42", NULL and a text of 300 bytes need 3 + 1 + 303 = 307 bytes.
    qsizetype size = 0;
    for (qsizetype c = 0; c < columns; ++c)
        size += values[c] ? cellHeaderSize(lengths[c]) + qsizetype(lengths[c]) : 1;
    // A row without columns still takes one byte, the zero written at the end.
    size = qMax<qsizetype>(size, 1);
    if (size > m_blockFree) {
        // A row larger than the usual block gets one of exactly its size. Room left in the
        // previous block stays unused.
        const qsizetype blockSize = qMax(size, kBlockSize);
        m_blocks.push_back(std::make_shared_for_overwrite<char[]>(std::size_t(blockSize)));
        m_blockNext = m_blocks.back().get();
        m_blockFree = blockSize;
    }
    char* out = m_blockNext;
    m_rows.push_back(out);
    for (qsizetype c = 0; c < columns; ++c) {
        if (!values[c]) {
            *out++ = char(kNullCell);
            continue;
        }
        out = writeCellHeader(out, lengths[c]);
        std::memcpy(out, values[c], lengths[c]);
        out += lengths[c];
    }
    if (columns == 0)
        *out++ = 0;
    m_blockFree -= out - m_blockNext;
    m_blockNext = out;
}

void PackedRows::appendLocal(const QHash<int, QVariant>& values)
{
    // Taken before the append, which raises the row count.
    const int row = rowCount();
    std::vector<const char*> nulls(std::size_t(columnCount()), nullptr);
    std::vector<unsigned long> lengths(std::size_t(columnCount()), 0);
    append(nulls.data(), lengths.data());
    // A column missing from the hash is set to an invalid QVariant, which value() then returns
    // instead of a null of the column's type.
    for (int c = 0; c < columnCount(); ++c)
        setLocal(row, c, values.value(c));
}

void PackedRows::removeRow(int row)
{
    const int columns = columnCount();
    // Only the pointer goes; the packed bytes stay in their block, where copies may still read
    // them.
    m_rows.erase(m_rows.begin() + row);
    if (!m_local.isEmpty()) {
        QHash<qint64, QVariant> shifted;
        // Keys count cells from the first row, so those of later rows move down by one row. With 3
        // columns and row 1 removed, keys 3 to 5 are dropped and key 7 (row 2, column 1) becomes
        // 4.
        for (auto it = m_local.cbegin(); it != m_local.cend(); ++it) {
            const int r = int(it.key() / columns);
            if (r != row)
                shifted.insert(it.key() - (r > row ? columns : 0), it.value());
        }
        m_local = shifted;
    }
    // The flags reach only as far as the last row touched, so they can be shorter than the rows.
    if (qsizetype(m_touched.size()) > row)
        m_touched.erase(m_touched.begin() + row);
}

void PackedRows::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    // Frees the memory unless a copy still shares the blocks.
    m_blocks.clear();
    m_blockFree = 0;
    m_blockNext = nullptr;
    m_local.clear();
    m_touched.clear();
    // The types go too, and must be set again before the next append.
    m_types.clear();
}

bool PackedRows::rawCell(int row, int column, const char*& data, qsizetype& length) const
{
    // Rows carry no index of their cells, so reaching a column means reading every header before
    // it. Neither row nor column is checked: both must be in range.
    const char* p = m_rows[std::size_t(row)];
    bool isNull = false;
    for (int c = 0;; ++c) {
        p = readCellHeader(p, length, isNull);
        if (c == column)
            break;
        // A NULL cell has length 0, so this step passes over it as well.
        p += length;
    }
    data = p;
    return !isNull;
}

QVariant PackedRows::decode(int column, const char* data, qsizetype length, bool isNull) const
{
    const QMetaType::Type type = m_types.at(column);
    // A NULL keeps the column's type, so the result is null yet still typed.
    if (isNull)
        return QVariant(QMetaType(type));
    switch (type) {
    case QMetaType::Int:
        // The numeric cases parse the bytes in place; the view is gone before the block could be.
        return QByteArray::fromRawData(data, length).toInt();
    case QMetaType::UInt:
        return QByteArray::fromRawData(data, length).toUInt();
    case QMetaType::LongLong:
        return QByteArray::fromRawData(data, length).toLongLong();
    case QMetaType::ULongLong:
        return QByteArray::fromRawData(data, length).toULongLong();
    case QMetaType::Double:
        return QByteArray::fromRawData(data, length).toDouble();
    case QMetaType::QDate:
        // The usual form is read without building a string: "2024-03-05" gives 2024, 3 and 5.
        // "0000-00-00" passes the digit checks too and gives an invalid date.
        if (length == 10 && data[4] == '-' && data[7] == '-') {
            const int y = digits(data, 4), m = digits(data + 5, 2), d = digits(data + 8, 2);
            if (y >= 0 && m >= 0 && d >= 0)
                return QDate(y, m, d);
        }
        return QDate::fromString(QString::fromUtf8(data, length), Qt::ISODate);
    case QMetaType::QDateTime: {
        const QString text = QString::fromUtf8(data, length);
        // Fourteen characters are taken as digits without separators, as in "20240305143000".
        if (length == 14)
            return QDateTime::fromString(text, QStringLiteral("yyyyMMddhhmmss"));
        return QDateTime::fromString(text, Qt::ISODate);
    }
    case QMetaType::QByteArray:
        // A copy of the bytes, so the value may outlive the block.
        return QByteArray(data, length);
    default:
        return QString::fromUtf8(data, length);
    }
}

QVariant PackedRows::value(int row, int column) const
{
    if (hasLocal(row)) {
        const auto it = m_local.constFind(cellKey(row, column));
        // A touched row may have changed only some of its columns; the others fall through to the
        // packed bytes.
        if (it != m_local.cend())
            return *it;
    }
    const char* data = nullptr;
    qsizetype length = 0;
    const bool present = rawCell(row, column, data, length);
    return decode(column, data, length, !present);
}

QString PackedRows::text(int row, int column) const
{
    // The short way skips the QVariant, but only for rows with nothing set in memory, since
    // rawCell would show the old text.
    if (!hasLocal(row) && m_types.at(column) == QMetaType::QString) {
        const char* data = nullptr;
        qsizetype length = 0;
        return rawCell(row, column, data, length) ? QString::fromUtf8(data, length) : QString();
    }
    return CellText::of(value(row, column));
}

void PackedRows::setLocal(int row, int column, const QVariant& value)
{
    if (qsizetype(m_touched.size()) <= row)
        m_touched.resize(std::size_t(row) + 1, false);
    m_touched[std::size_t(row)] = true;
    // Replaces an earlier value of the same cell. The packed bytes stay as they were.
    m_local.insert(cellKey(row, column), value);
}
