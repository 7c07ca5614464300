#include "report_output/LZW.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kMaxCode = 4095;
constexpr int kBufferSize = 8192;
constexpr int kFlushAbove = 8186;

// Writes codes most significant bit first, in blocks of at most kBufferSize bytes.
class CodeWriter
{
public:
    explicit CodeWriter(QByteArray &destination)
        : m_destination(destination)
    {
    }

    void put(int code, int width)
    {
        m_bits = (m_bits << width) | std::uint64_t(code);
        m_count += width;
        while (m_count >= 8) {
            m_count -= 8;
            m_buffer[m_fill++] = char((m_bits >> m_count) & 0xFF);
        }
        m_bits &= (std::uint64_t(1) << m_count) - 1;
        if (m_fill > kFlushAbove)
            flush();
    }

    // The waiting bits as one last byte, filled with zero bits on the right.
    void finish()
    {
        if (m_count > 0)
            m_buffer[m_fill++] = char((m_bits << (8 - m_count)) & 0xFF);
        m_count = 0;
        flush();
    }

private:
    void flush()
    {
        m_destination.append(m_buffer.data(), m_fill);
        m_fill = 0;
    }

    QByteArray &m_destination;
    std::array<char, kBufferSize> m_buffer{};
    int m_fill = 0;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

// The string table as a trie: child[code * 256 + byte] is the code of string(code) + byte,
// or 0 when that string is not in the table (0 is never a child: it is a single byte).
class CodeTable
{
public:
    CodeTable()
        : m_child(std::size_t(kMaxCode + 1) * 256, 0)
    {
    }

    void reset()
    {
        std::fill(m_child.begin(), m_child.end(), std::uint16_t(0));
        m_next = kFirstFreeCode;
        m_width = 9;
    }

    int find(int prefix, unsigned char byte) const { return m_child[std::size_t(prefix) * 256 + byte]; }

    // Adds an entry. Without a following byte (end of data) the entry only takes its code,
    // as a decoder counts it. The width grows when the next free code reaches 512, 1024
    // or 2048: a decoder with early change switches one code sooner, in step with us.
    void add(int prefix, int byte)
    {
        if (byte >= 0 && m_next <= kMaxCode)
            m_child[std::size_t(prefix) * 256 + std::size_t(byte)] = std::uint16_t(m_next);
        ++m_next;
        if (m_next == 512 || m_next == 1024 || m_next == 2048)
            ++m_width;
    }

    bool full() const { return m_next > kMaxCode; }
    int width() const { return m_width; }

private:
    std::vector<std::uint16_t> m_child;
    int m_next = kFirstFreeCode;
    int m_width = 9;
};

} // namespace

void LZWEncode(const QByteArray &source, QByteArray &destination)
{
    CodeWriter out(destination);
    CodeTable table;
    out.put(kClearCode, table.width());
    table.reset();
    const auto *bytes = reinterpret_cast<const unsigned char *>(source.constData());
    const qsizetype size = source.size();
    if (size > 0) {
        int current = bytes[0];
        for (qsizetype i = 1; i < size; ++i) {
            const unsigned char byte = bytes[i];
            if (const int longer = table.find(current, byte)) {
                current = longer;
                continue;
            }
            out.put(current, table.width());
            table.add(current, byte);
            if (table.full()) {
                out.put(kClearCode, table.width());
                table.reset();
            }
            current = byte;
        }
        out.put(current, table.width());
        table.add(current, -1);
    }
    out.put(kEndCode, table.width());
    out.finish();
}

void ASCII85Encode(const QByteArray &source, QByteArray &destination)
{
    destination.clear();
    destination.reserve(source.size() / 4 * 5 + source.size() / 160 * 2 + 8);
    const auto *bytes = reinterpret_cast<const unsigned char *>(source.constData());
    const qsizetype size = source.size();
    int lineCount = 0;
    for (qsizetype pos = 0; pos < size; pos += 4) {
        const int n = int(std::min<qsizetype>(4, size - pos));
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | (i < n ? bytes[pos + i] : 0u);
        char digits[5];
        for (int i = 4; i >= 0; --i) {
            digits[i] = char(value % 85 + 33);
            value /= 85;
        }
        if (n == 4 && std::uint32_t(bytes[pos] | bytes[pos + 1] | bytes[pos + 2] | bytes[pos + 3]) == 0)
            destination.append('z');
        else
            destination.append(digits, n + 1);
        lineCount += n + 1;
        if (lineCount > 200) {
            destination.append("\r\n", 2);
            lineCount = 0;
        }
    }
    destination.append("~>", 2);
}
