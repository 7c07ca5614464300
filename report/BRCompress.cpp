#include "report/BRCompress.h"

#include "report/BRError.h"

// Nodes 0..255 are internal (0 is the root); node v + 256 is the leaf of byte value v, and
// node 512 is a spare leaf that keeps the initial tree complete. Compressor and expander
// start from the same tree and make the same moves, so no table is stored.

TBRCompress::TBRCompress(QByteArray *out)
    : m_compressMode(true)
    , m_bitPos(0)
    , m_out(out)
{
    initTree();
}

TBRCompress::TBRCompress(QByteArrayView in)
    : m_compressMode(false)
    , m_bitPos(7)
    , m_in(in)
{
    initTree();
}

TBRCompress::~TBRCompress()
{
    Finish();
}

void TBRCompress::initTree()
{
    for (int i = 1; i <= 512; ++i)
        m_up[i] = static_cast<std::uint8_t>((i - 1) / 2);
    for (int i = 0; i <= 255; ++i) {
        m_left[i] = static_cast<std::uint16_t>(2 * i + 1);
        m_right[i] = static_cast<std::uint16_t>(2 * i + 2);
    }
}

// Semi-splaying: each step swaps the node with its parent's sibling and continues from the
// grandparent, so a frequently coded leaf climbs towards the root.
void TBRCompress::splay(int byteValue)
{
    for (int a = byteValue + 256; a != 0;) {
        const int c = m_up[a];
        if (c == 0)
            break;
        const int d = m_up[c];
        splayStep(a, c, d);
        a = d;
    }
}

inline void TBRCompress::splayStep(int a, int c, int d)
{
    int b = m_left[d];
    if (b == c) {
        b = m_right[d];
        m_right[d] = static_cast<std::uint16_t>(a);
    } else {
        m_left[d] = static_cast<std::uint16_t>(a);
    }
    if (a == m_left[c])
        m_left[c] = static_cast<std::uint16_t>(b);
    else
        m_right[c] = static_cast<std::uint16_t>(b);
    m_up[a] = static_cast<std::uint8_t>(d);
    m_up[b] = static_cast<std::uint8_t>(c);
}

void TBRCompress::CompressByte(std::uint8_t b)
{
    // The path is noted leaf to root and sent root first: shifted in leaf first, the root's
    // bit lands lowest, where the packing (least significant first) sends it first. A leaf
    // lies at most 256 levels deep (one per internal node); paths longer than a word, which
    // only a long run of one byte value makes, are sent bit by bit.
    constexpr int kWordPath = 56; // with up to 7 pending bits, still within 64
    std::array<int, kWordPath + 2> path; // the nodes from the leaf up, then the root
    std::uint64_t code = 0;
    int depth = 0;
    int node = b + 256;
    for (; node != 0 && depth < kWordPath; ++depth) {
        const int parent = m_up[node];
        path[size_t(depth)] = node;
        code = (code << 1) | std::uint64_t(m_right[parent] == node);
        node = parent;
    }
    if (node != 0) {
        sendLongPath(b);
        splay(b);
        return;
    }
    std::uint64_t pending = m_outByte | (code << m_bitPos);
    unsigned bits = m_bitPos + unsigned(depth);
    for (; bits >= 8; bits -= 8, pending >>= 8)
        m_out->append(static_cast<char>(pending & 0xFF));
    m_outByte = static_cast<std::uint8_t>(pending);
    m_bitPos = static_cast<std::uint8_t>(bits);

    // splay() along the path just walked: its steps move nodes below the ones they continue
    // from, so the ancestors they meet are the ones noted. After the root (0) a second 0
    // ends the steps that reach it.
    path[size_t(depth)] = 0;
    path[size_t(depth) + 1] = 0;
    for (int i = 0; path[size_t(i) + 1] != 0; i += 2)
        splayStep(path[size_t(i)], path[size_t(i) + 1], path[size_t(i) + 2]);
}

void TBRCompress::sendLongPath(std::uint8_t b)
{
    std::array<std::uint8_t, 257> bits;
    int depth = 0;
    for (int node = b + 256; node != 0;) {
        const int parent = m_up[node];
        bits[depth++] = m_right[parent] == node;
        node = parent;
    }
    unsigned outByte = m_outByte;
    unsigned bitPos = m_bitPos;
    while (depth > 0) {
        outByte |= unsigned(bits[--depth]) << bitPos;
        if (bitPos == 7) {
            m_out->append(static_cast<char>(outByte));
            bitPos = 0;
            outByte = 0;
        } else {
            ++bitPos;
        }
    }
    m_outByte = static_cast<std::uint8_t>(outByte);
    m_bitPos = static_cast<std::uint8_t>(bitPos);
}

std::uint8_t TBRCompress::ExpandByte()
{
    unsigned inByte = m_inByte;
    unsigned bitPos = m_bitPos;
    int node = 0;
    while (node < 256) {
        if (bitPos == 7) {
            if (m_inPos < m_in.size())
                inByte = static_cast<std::uint8_t>(m_in[m_inPos++]);
            else
                m_overrun = true;
            bitPos = 0;
        } else {
            ++bitPos;
        }
        node = (inByte >> bitPos) & 1 ? m_right[node] : m_left[node];
    }
    m_inByte = static_cast<std::uint8_t>(inByte);
    m_bitPos = static_cast<std::uint8_t>(bitPos);
    if (node == 512)
        m_invalidCode = true;
    splay(node - 256);
    return static_cast<std::uint8_t>(node - 256);
}

void TBRCompress::Finish()
{
    if (!m_compressMode || m_finished)
        return;
    m_finished = true;
    if (m_bitPos != 0)
        m_out->append(static_cast<char>(m_outByte));
}

QByteArray TBRCompress::compressBytes(QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size() / 2 + 16);
    {
        TBRCompress coder(&out);
        for (const char c : data)
            coder.CompressByte(static_cast<std::uint8_t>(c));
    }
    return out;
}

QByteArray TBRCompress::expandBytes(QByteArrayView code, qsizetype count)
{
    // Every byte costs at least one bit, so a valid code never expands beyond 8 bytes per byte.
    if (count < 0 || count / 8 > code.size())
        throw EBRError(QStringLiteral("Sıkıştırılmış sayfa verisi %1 bayt için fazla kısa").arg(count));
    QByteArray out(count, Qt::Uninitialized);
    TBRCompress coder(code);
    char *dst = out.data();
    for (qsizetype i = 0; i < count; ++i) {
        dst[i] = static_cast<char>(coder.ExpandByte());
        if (coder.overrun())
            throw EBRError(QStringLiteral("Sıkıştırılmış sayfa verisi erken bitiyor"));
        if (coder.invalidCode())
            throw EBRError(QStringLiteral("Sıkıştırılmış sayfa verisi bozuk"));
    }
    return out;
}
