#pragma once
// A picture as the bytes of a file in one format ("PNG", "JPG", ...), as the
// image code receives pasted or stored pictures.
#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>

namespace test_images {

inline QByteArray encode(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// A picture of one colour.
inline QByteArray solid(QSize size, QColor color, const char* format = "PNG") {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return encode(image, format);
}

}  // namespace test_images
