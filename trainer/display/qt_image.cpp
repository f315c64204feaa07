#include "trainer/display/qt_image.h"

#include <QString>

namespace tarvelo {

std::shared_ptr<const Image> load_png_image(const std::filesystem::path& path) {
    QImage image;
    if (!image.load(QString::fromStdU16String(path.u16string()), "PNG") || image.isNull()) {
        return nullptr;
    }
    // The format the raster painter blends fastest, converted once instead of every frame.
    return std::make_shared<QtImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

} // namespace tarvelo
