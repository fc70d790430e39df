// Test hooks that read pictures from files, and draw SVG files, for comparing outputs.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "platform/gdi_internal.h"
#include "platform/testing_windows.h"
#include "platform/window_internal.h"

namespace {

// Copies the image row by row from the top, so pixel (x, y) is at index y * width + x: in a
// picture 4 wide, (1, 2) is at 9. A null image gives a default Picture.
vell::testing::Picture PictureOf(const QImage& image) {
    vell::testing::Picture out;
    if (image.isNull()) return out;
    // Converts to 32 bits per pixel first; only then may a scan line be read as QRgb values.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    out.width = rgb.width();
    out.height = rgb.height();
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(vell::platform::FromRgb(row[x]));
    }
    return out;
}

}  // namespace

vell::testing::Picture vell::testing::ReadPictureFile(const char* path) {
    // A file that cannot be read yields a null image, which PictureOf turns into a default
    // Picture.
    vell::platform::EnsureApplication();
    return PictureOf(QImage(QString::fromUtf8(path ? path : "")));
}

vell::testing::Picture vell::testing::RenderSvgPicture(const char* path, int width, int height) {
    vell::platform::EnsureApplication();
    QSvgRenderer renderer(QString::fromUtf8(path ? path : ""));
    if (!renderer.isValid() || width <= 0 || height <= 0) return {};
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled first; parts the drawing leaves
    // transparent come out white.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // Painting ends before the image is read.
    painter.end();
    return PictureOf(image);
}
