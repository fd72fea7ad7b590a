#pragma once
// Finished RGB888 rows handed over band by band, so a writer can encode a rendered picture
// without the whole picture ever existing in memory at once.

#include <QColorSpace>
#include <QImage>
#include <QMap>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <functional>

namespace orvane {

// Rows y0 … y0 + rows - 1 of a picture: row i starts at bits + i * stride and holds
// width * 3 bytes (R, G, B). The memory belongs to the producer and is valid only during the
// call that hands the band over.
struct RowBand
{
    int y0 = 0;
    int rows = 0;
    const uchar *bits = nullptr;
    qsizetype stride = 0;
};

// Takes the bands in order from the top; returning false stops the producer early.
using BandSink = std::function<bool(const RowBand &)>;

// For a picture still being made (decoded) while it is read: waits until its rows
// 0 … rows - 1 hold their final pixels, and throws when they never will.
using RowsArrival = std::function<void(int rows)>;

// The text keys of an image, key to value.
inline QMap<QString, QString> text_keys_of(const QImage &image)
{
    QMap<QString, QString> keys;
    for (const QString &key : image.textKeys())
        keys.insert(key, image.text(key));
    return keys;
}

// A picture that can be produced band by band.
class RowSource
{
public:
    virtual ~RowSource() = default;

    virtual QSize size() const = 0;
    // Resolution and text keys to write with the pixels.
    virtual int dots_per_meter_x() const { return 0; }
    virtual int dots_per_meter_y() const { return 0; }
    // The colour space the pixels are in (invalid: none stated).
    virtual QColorSpace color_space() const { return {}; }
    virtual QMap<QString, QString> text_keys() const { return {}; }

    // Hands every row to the sink exactly once, top to bottom, in bands of any height, and
    // returns whether the sink took them all. Throws std::runtime_error when the rows cannot
    // be made (for example when memory runs out).
    virtual bool deliver(const BandSink &sink) const = 0;
};

// The rows of an RGB888 image that exists already, in bands of `band_rows`.
class ImageRows : public RowSource
{
public:
    explicit ImageRows(QImage image, int band_rows = 64)
      : image_(image.format() == QImage::Format_RGB888
                 ? std::move(image)
                 : image.convertToFormat(QImage::Format_RGB888))
      , band_rows_(band_rows > 0 ? band_rows : 64)
    {}

    QSize size() const override { return image_.size(); }
    int dots_per_meter_x() const override { return image_.dotsPerMeterX(); }
    int dots_per_meter_y() const override { return image_.dotsPerMeterY(); }
    QColorSpace color_space() const override { return image_.colorSpace(); }
    QMap<QString, QString> text_keys() const override { return text_keys_of(image_); }

    bool deliver(const BandSink &sink) const override
    {
        for (int y = 0; y < image_.height(); y += band_rows_) {
            const RowBand band{ y,
                                std::min(band_rows_, image_.height() - y),
                                image_.constScanLine(y),
                                image_.bytesPerLine() };
            if (!sink(band))
                return false;
        }
        return true;
    }

private:
    QImage image_;
    int band_rows_;
};

} // namespace orvane
