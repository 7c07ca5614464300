#pragma once

// Device-independent bitmaps (the body of a BMP file and of a stretched-bitmap record)
// to QImage. Every size and offset is checked; a bad bitmap gives a null image.

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace platform::gdi {

// info: the bitmap header with its colour table; bits: the pixel rows.
QImage decodeDib(QByteArrayView info, QByteArrayView bits, QString *error);

} // namespace platform::gdi
