#pragma once
// TBRCompress: the adaptive splay-tree prefix coder that shrinks stored pages. One object
// codes one page in one direction: in compress mode it appends codes to a caller's buffer
// (bits packed least significant first, the pending partial byte written by Finish or the
// destructor); in expand mode it reads codes from a caller's buffer. No byte count is stored:
// the caller keeps it and expands exactly that many bytes.
#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

class TBRCompress
{
public:
    // Compress mode: codes are appended to *out, which must outlive this object.
    explicit TBRCompress(QByteArray *out);
    // Expand mode: codes are read from `in`, which must outlive this object.
    explicit TBRCompress(QByteArrayView in);
    ~TBRCompress();
    TBRCompress(const TBRCompress &) = delete;
    TBRCompress &operator=(const TBRCompress &) = delete;

    void CompressByte(std::uint8_t b);
    // Reading past the end of the input keeps using the last byte read, so that stored
    // pages decode the same on every reader; overrun() then tells the caller the code was
    // too short.
    std::uint8_t ExpandByte();
    // Compress mode: appends the pending partial byte, if any. Called by the destructor too.
    void Finish();

    bool overrun() const { return m_overrun; }
    // True once a code led to the spare leaf that no byte value owns (never written by us).
    bool invalidCode() const { return m_invalidCode; }
    // Input bytes consumed so far (expand mode).
    qsizetype bytesRead() const { return m_inPos; }

    // Whole-buffer helpers. expandBytes raises EBRError when `code` is too short or invalid.
    static QByteArray compressBytes(QByteArrayView data);
    static QByteArray expandBytes(QByteArrayView code, qsizetype count);

private:
    void initTree();
    void splay(int byteValue);
    // Node a trades places with the other child of d, its parent c's sibling.
    void splayStep(int a, int c, int d);
    // Sends the path of a leaf deeper than CompressByte's word holds.
    void sendLongPath(std::uint8_t b);

    bool m_compressMode;
    std::uint8_t m_bitPos = 0;
    std::uint8_t m_inByte = 0;
    std::uint8_t m_outByte = 0;
    std::array<std::uint16_t, 256> m_left {};
    std::array<std::uint16_t, 256> m_right {};
    std::array<std::uint8_t, 513> m_up {};
    QByteArray *m_out = nullptr;
    QByteArrayView m_in;
    qsizetype m_inPos = 0;
    bool m_overrun = false;
    bool m_invalidCode = false;
    bool m_finished = false;
};
