#pragma once

#include <filesystem>
#include <memory>

#include <QImage>

#include "trainer/display/canvas.h"

namespace tarvelo {

// A lane icon as the toolkit holds it, ready to be painted at its own pixel size.
class QtImage final : public Image {
  public:
    explicit QtImage(QImage image) : image_(std::move(image)) {}
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    const QImage& image() const { return image_; }

  private:
    QImage image_;
};

// A PNG file as an image, or nullptr when it cannot be read.
std::shared_ptr<const Image> load_png_image(const std::filesystem::path& path);

} // namespace tarvelo
