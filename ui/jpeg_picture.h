#pragma once

#include <QByteArray>
#include <QImage>

// Decodes JPEG bytes held in memory with libjpeg. Returns a null image when
// the bytes are not a whole, sound JPEG picture.
QImage DecodeJpeg(const QByteArray& bytes);
