#pragma once
// The values of a result's rows, kept one row after another in one buffer: reading a row
// allocates nothing of its own, and dropping the rows frees one block. rows[r] is the row's
// values (a span as wide as the rows), rows[r][c] one value. The buffer is a QList, which
// moves its values as plain bytes when it grows.
#include <QList>
#include <QVariant>

#include <cstddef>
#include <span>
#include <utility>

namespace platform::db {

class Rows
{
public:
    explicit Rows(size_t width = 0) : m_width(width) {}

    size_t width() const { return m_width; }
    int count() const { return m_count; }
    bool empty() const { return m_count == 0; }

    std::span<QVariant> operator[](int row) { return {m_values.data() + offset(row), m_width}; }
    std::span<const QVariant> operator[](int row) const
    {
        return {m_values.constData() + offset(row), m_width};
    }

    // Rows read one value at a time: add() the row's values in order, then endRow().
    void reserve(int rows) { m_values.reserve(qsizetype(size_t(rows) * m_width)); }
    template <typename... Value>
    void add(Value &&...value)
    {
        m_values.emplace_back(std::forward<Value>(value)...);
    }
    void endRow() { ++m_count; }

    // A row of nulls put before `row` (count() for the end); a row taken out.
    void insert(int row)
    {
        m_values.insert(qsizetype(offset(row)), qsizetype(m_width), QVariant());
        ++m_count;
    }
    void erase(int row)
    {
        m_values.remove(qsizetype(offset(row)), qsizetype(m_width));
        --m_count;
    }

    void clear()
    {
        m_values.clear();
        m_count = 0;
    }

    // Each row made `width` values wide (not narrower): the new values are null.
    void widen(size_t width)
    {
        if (width <= m_width)
            return;
        QList<QVariant> wider(qsizetype(size_t(m_count) * width));
        for (int r = 0; r < m_count; ++r) {
            for (size_t c = 0; c < m_width; ++c)
                wider[qsizetype(size_t(r) * width + c)] = std::move(m_values[qsizetype(offset(r) + c)]);
        }
        m_values = std::move(wider);
        m_width = width;
    }

private:
    size_t offset(int row) const { return size_t(row) * m_width; }

    size_t m_width = 0;
    int m_count = 0;
    QList<QVariant> m_values;
};

}  // namespace platform::db
