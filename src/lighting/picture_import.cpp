#include "lighting/picture_import.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <span>

#include "common/chosen_file.h"
#include "lighting/bmp_header.h"

namespace qvk {

namespace {
// Pictures whose pixels would take more than this are refused before they
// are decoded.
constexpr int allocation_limit_mb = 64;
} // namespace

std::optional<custom_bkl::effect_picture> import_picture(const QByteArray& data) {
    if (size_t(data.size()) > picture_file_size_max) return std::nullopt;
    // The image reader takes a BMP cut short and fills the missing rows
    // itself; such a file is not the picture the user chose.
    if (!bmp::pixel_rows_complete(std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()))))
        return std::nullopt;
    QByteArray copy = data; // shares the bytes; the buffer only reads them
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(allocation_limit_mb);
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    custom_bkl::effect_picture picture;
    for (unsigned c = 0; c < custom_bkl::columns; ++c)
        for (unsigned r = 0; r < custom_bkl::rows; ++r)
            if (int(c) < image.width() && int(r) < image.height())
                picture.set(c, r, image.pixel(int(c), int(r)) & 0xFFFFFF);
    return picture;
}

std::optional<custom_bkl::effect_picture> import_picture_file(const QString& path, picture_failure* why) {
    const chosen_file file = read_chosen_file(QFile::encodeName(path).toStdString(), picture_file_size_max);
    if (file.status != chosen_file_status::ok) {
        if (why) *why = picture_failure::unreadable;
        return std::nullopt;
    }
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(file.bytes.data()),
                                                    qsizetype(file.bytes.size()));
    auto picture = import_picture(data);
    if (!picture && why) {
        // A format Qt recognises from the first bytes is a damaged picture.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        *why = QImageReader::imageFormat(&buffer).isEmpty() ? picture_failure::not_a_picture : picture_failure::damaged;
    }
    return picture;
}

} // namespace qvk
