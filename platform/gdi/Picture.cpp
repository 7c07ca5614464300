/*
 * Decodes BMP and JPEG bytes into QImage, encodes a QImage as JPEG, and defines Picture, which
 * holds either a bitmap or a metafile. BMP decoding checks the file header, then hands the info
 * header and pixel bits to decodeDib. JPEG work goes through libjpeg, reading from and writing to
 * memory. Its error manager longjmps back to the setjmp in decodeJpegInto or encodeJpegInto, which
 * fill a JMSG_LENGTH_MAX message buffer. Picture::fromBytes picks a decoder by signature, and draw
 * hands the held content to the Canvas.
 */
#include "platform/gdi/Picture.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/Dib_p.h"
#include "platform/gdi/MetafileReader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace platform::gdi {

namespace {

// A null error means the caller does not want the reason.
void setError(QString *error, const QString &why)
{
    if (error)
        *error = why;
}

// libjpeg reports fatal errors through error_exit, which by default ends the process.
// This manager jumps back to the caller instead and keeps the message.
struct JpegError {
    // mgr must be the first member: jpegErrorExit casts cinfo->err, which points at mgr, back to
    // the whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats the message into the struct, then jumps back to the setjmp of the running decode or
// encode; it never returns to libjpeg.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped instead of printed.
void jpegOutputMessage(j_common_ptr) {}

// Source manager over a memory block (the 6b interface has no jpeg_mem_src guarantee).
struct MemorySource {
    jpeg_source_mgr mgr;
    const JOCTET *data;
    size_t size;
};

void srcInit(j_decompress_ptr) {}
// All input is supplied up front, so this runs only once the data is used up. Each call supplies
// the same two-byte end marker again.
boolean srcFill(j_decompress_ptr cinfo)
{
    // Past the end: feed an end-of-image marker so that a truncated file ends cleanly.
    static const JOCTET eoi[2] = {0xFF, JPEG_EOI};
    cinfo->src->next_input_byte = eoi;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}
// Skipping past the end consumes repeated end markers. Example: count 10 with 4 bytes left leaves
// 6, then fill gives 2 and leaves 4, then 2 more leaves 2, which is consumed, so the buffer ends
// empty.
void srcSkip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    auto *src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        srcFill(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}
void srcTerm(j_decompress_ptr) {}

// Destination manager into a QByteArray.
struct MemoryDestination {
    // mgr is first so that cinfo->dest can be cast back to MemoryDestination.
    jpeg_destination_mgr mgr;
    QByteArray *out;
    JOCTET buffer[16384];
};

void dstInit(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = sizeof d->buffer;
}
boolean dstEmpty(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    // libjpeg calls this only when the buffer is full, so all of it is appended regardless of
    // free_in_buffer.
    d->out->append(reinterpret_cast<const char *>(d->buffer), sizeof d->buffer);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = sizeof d->buffer;
    return TRUE;
}
void dstTerm(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    // Appends only the used part; for example 1000 bytes free means 15384 are flushed.
    d->out->append(reinterpret_cast<const char *>(d->buffer), qsizetype(sizeof d->buffer - d->mgr.free_in_buffer));
}

// Runs the decoder; kept free of objects with destructors because of longjmp.
bool decodeJpegInto(const JOCTET *data, size_t size, QImage *image, char *message)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    MemorySource src;
    // The error manager is set before jpeg_create_decompress, so errors during creation are caught
    // too.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegOutputMessage;
    err.message[0] = '\0';
    // Declared before setjmp so the error path can free it; freeing nullptr does nothing.
    JSAMPROW row = nullptr;
    // setjmp returns 0 on the first pass and nonzero when jpegErrorExit jumps back; that branch
    // cleans up and fails.
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_decompress(&cinfo);
        std::free(row);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    src.mgr.init_source = srcInit;
    src.mgr.fill_input_buffer = srcFill;
    src.mgr.skip_input_data = srcSkip;
    src.mgr.resync_to_restart = jpeg_resync_to_restart;
    src.mgr.term_source = srcTerm;
    src.mgr.next_input_byte = data;
    src.mgr.bytes_in_buffer = size;
    src.data = data;
    src.size = size;
    cinfo.src = &src.mgr;
    jpeg_read_header(&cinfo, TRUE);
    // CMYK and YCCK files are decoded as four-component CMYK; all others are requested as RGB.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        cinfo.out_color_space = JCS_CMYK;
    else
        cinfo.out_color_space = JCS_RGB;
    // Fixes the output size before jpeg_start_decompress, so the size check comes before any
    // buffer is allocated.
    jpeg_calc_output_dimensions(&cinfo);
    // The product is taken in 64 bits. 8192 x 8192 equals kMaxPicturePixels and passes; 8193 x
    // 8192 is refused.
    if (cinfo.output_width == 0 || cinfo.output_height == 0
        || qint64(cinfo.output_width) * qint64(cinfo.output_height) > kMaxPicturePixels) {
        std::strcpy(message, "picture too large");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const int comps = cinfo.output_components;
    if (comps != 3 && comps != 4 && comps != 1) {
        std::strcpy(message, "unsupported colour components");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    *image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    // A null QImage means the allocation failed.
    if (image->isNull()) {
        std::strcpy(message, "out of memory");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // One scanline of samples, comps bytes per pixel.
    row = static_cast<JSAMPROW>(std::malloc(size_t(cinfo.output_width) * size_t(comps)));
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &row, 1);
        auto *dst = reinterpret_cast<QRgb *>(image->scanLine(y));
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
            const JSAMPLE *p = row + size_t(x) * size_t(comps);
            if (comps == 3) {
                dst[x] = qRgb(p[0], p[1], p[2]);
            } else if (comps == 1) {
                dst[x] = qRgb(p[0], p[0], p[0]);
            } else {
                // Adobe writes inverted CMYK.
                const int k = p[3];
                // Each channel is scaled by k. Example: p[0] 200 and k 128 give 200*128/255 = 100.
                dst[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(row);
    return true;
}

bool encodeJpegInto(const QImage &img, int quality, QByteArray *out, char *message)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    // Allocated with malloc, not as an object with a destructor, and freed on both the error and
    // success paths.
    MemoryDestination *dest = static_cast<MemoryDestination *>(std::malloc(sizeof(MemoryDestination)));
    JSAMPROW row = nullptr;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegOutputMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_compress(&cinfo);
        std::free(row);
        std::free(dest);
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest->mgr.init_destination = dstInit;
    dest->mgr.empty_output_buffer = dstEmpty;
    dest->mgr.term_destination = dstTerm;
    dest->out = out;
    cinfo.dest = &dest->mgr;
    cinfo.image_width = JDIMENSION(img.width());
    cinfo.image_height = JDIMENSION(img.height());
    // Input is always three-component RGB, taken from the RGB32 image.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantization tables to baseline-compatible values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    row = static_cast<JSAMPROW>(std::malloc(size_t(img.width()) * 3));
    while (cinfo.next_scanline < cinfo.image_height) {
        // Reading QRgb directly relies on encodeJpeg converting to RGB32 first.
        const auto *src = reinterpret_cast<const QRgb *>(img.constScanLine(int(cinfo.next_scanline)));
        for (int x = 0; x < img.width(); ++x) {
            row[x * 3] = JSAMPLE(qRed(src[x]));
            row[x * 3 + 1] = JSAMPLE(qGreen(src[x]));
            row[x * 3 + 2] = JSAMPLE(qBlue(src[x]));
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(row);
    std::free(dest);
    return true;
}

} // namespace

QImage decodeBmp(QByteArrayView bytes, QString *error)
{
    // A 14-byte file header starting with "BM" is required.
    if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') {
        setError(error, QStringLiteral("BMP imzası yok"));
        return {};
    }
    // The pixel-data offset sits at byte 10 of the file header; an empty result is refused.
    const auto offBits = readU32(bytes, 10);
    // The offset must leave room for the file header plus the smallest (12-byte) info header, and
    // must lie within the bytes.
    if (!offBits || *offBits < 14 + 12 || *offBits > quint64(bytes.size())) {
        setError(error, QStringLiteral("BMP resim verisinin konumu geçersiz"));
        return {};
    }
    // Example: offset 54 gives an info slice of bytes 14 to 53, and the bits start at 54.
    const QByteArrayView info = bytes.sliced(14, qsizetype(*offBits) - 14);
    const QByteArrayView bits = bytes.sliced(qsizetype(*offBits));
    return decodeDib(info, bits, error);
}

QImage decodeJpeg(QByteArrayView bytes, QString *error)
{
    // Requires the FF D8 start-of-image marker and at least 4 bytes.
    if (bytes.size() < 4 || quint8(bytes[0]) != 0xFF || quint8(bytes[1]) != 0xD8) {
        setError(error, QStringLiteral("JPEG imzası yok"));
        return {};
    }
    QImage image;
    // Zero-filled so the text stays empty if nothing is written.
    char message[JMSG_LENGTH_MAX] = {};
    if (!decodeJpegInto(reinterpret_cast<const JOCTET *>(bytes.data()), size_t(bytes.size()), &image, message)) {
        setError(error, QStringLiteral("JPEG çözülemedi: %1").arg(QString::fromLatin1(message)));
        return {};
    }
    return image;
}

QByteArray encodeJpeg(const QImage &image, int quality, QString *error)
{
    if (image.isNull()) {
        setError(error, QStringLiteral("Boş resim"));
        return {};
    }
    // The conversion gives encodeJpegInto whole QRgb pixels whatever the source format.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    char message[JMSG_LENGTH_MAX] = {};
    // Out-of-range quality is clamped; for example 150 becomes 100.
    if (!encodeJpegInto(img, std::clamp(quality, 0, 100), &out, message)) {
        setError(error, QStringLiteral("JPEG yazılamadı: %1").arg(QString::fromLatin1(message)));
        return {};
    }
    return out;
}

Picture Picture::fromImage(const QImage &image)
{
    Picture p;
    // A null image leaves the picture empty.
    if (!image.isNull()) {
        p.m_kind = Kind::Bitmap;
        p.m_image = image;
    }
    return p;
}

Picture Picture::fromMetafile(const Metafile &metafile)
{
    Picture p;
    if (!metafile.isEmpty()) {
        p.m_kind = Kind::Metafile;
        p.m_metafile = metafile;
    }
    return p;
}

Picture Picture::fromBytes(QByteArrayView bytes, QString *error)
{
    // A decoder failure yields a null image, so fromImage returns an empty picture with the
    // decoder's reason in error.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return fromImage(decodeBmp(bytes, error));
    if (bytes.size() >= 2 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xD8)
        return fromImage(decodeJpeg(bytes, error));
    // EMF is recognised by its header and copied into a Metafile.
    if (readEmfHeader(bytes))
        return fromMetafile(Metafile::fromBytes(bytes.toByteArray()));
    setError(error, QStringLiteral("Tanınmayan resim biçimi"));
    return {};
}

int Picture::width() const
{
    switch (m_kind) {
    case Kind::Bitmap: return m_image.width();
    case Kind::Metafile: return m_metafile.width();
    // An empty picture has zero size.
    default: return 0;
    }
}

int Picture::height() const
{
    switch (m_kind) {
    case Kind::Bitmap: return m_image.height();
    case Kind::Metafile: return m_metafile.height();
    default: return 0;
    }
}

void Picture::draw(Canvas &canvas, const Rect &dest) const
{
    switch (m_kind) {
    // The default arguments copy the whole image with SrcCopy.
    case Kind::Bitmap: canvas.stretchDraw(dest, m_image); break;
    case Kind::Metafile: canvas.drawMetafile(dest, m_metafile); break;
    default: break;
    }
}

} // namespace platform::gdi
