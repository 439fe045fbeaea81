#pragma once
// Turning an image file into an effect picture: the image's top-left 26 x 8
// pixels are taken as they are (no scaling), positions the image does not
// reach are black. Any image Qt can read is taken; nothing is returned for
// data that is no readable image.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

#include "lighting/custom_backlight.h"

namespace qvk {

// The largest picture file taken: the page needs only 26 x 8 pixels, and no
// picture file it could want comes near this.
constexpr size_t picture_file_size_max = size_t(64) << 20;

// Decodes a picture from the bytes of its file.
std::optional<custom_bkl::effect_picture> import_picture(const QByteArray& data);
// Why a picture file gave no picture: it could not be read, or it holds a
// picture that cannot be decoded (damaged), or it holds no picture at all
// (a text, say).
enum class picture_failure { unreadable, damaged, not_a_picture };

// Reads the chosen file (a regular file of at most picture_file_size_max
// bytes) and decodes it from memory; `why`, when given, is set when nothing
// is returned.
std::optional<custom_bkl::effect_picture> import_picture_file(const QString& path, picture_failure* why = nullptr);

} // namespace qvk
