// Platform-private: a device that draws on paper (a printer, a PDF or an SVG file) through
// a painter, with the document and page state the printing calls keep.
#pragma once

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QRegion>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "platform/gdi.h"

class QPagedPaintDevice;
class QPrinter;
class QSvgGenerator;

namespace vell::platform {

class DocumentFile;

struct PaperDevice {
    enum class Kind { Printer, Pdf, Svg };
    Kind kind = Kind::Pdf;
    QPageLayout layout;
    int resolution = 1200;  // device pixels per inch
    std::shared_ptr<QPrinter> printer;
    // The file a printer's "Print to PDF" chose; a document's own output comes first.
    std::string dialogOutput;

    // The open document.
    std::unique_ptr<DocumentFile> file;
    std::unique_ptr<QPagedPaintDevice> pdf;
    std::unique_ptr<QSvgGenerator> svg;
    QPainter painter;
    bool inDocument = false;
    bool inPage = false;
    int pages = 0;

    // What the painter was last given, so unchanged state is not sent again.
    QTransform appliedTransform;
    std::optional<QRegion> appliedClip;
    bool stateApplied = false;

    // Glyph pictures rendered at the device's resolution, one per bitmap, part and scale,
    // kept for the document so that each is stored in it once.
    std::map<std::tuple<HBITMAP, int, int, int, int, int, unsigned>, QImage> pictures;

    ~PaperDevice();

    QSize DrawablePixels() const;   // HORZRES x VERTRES
    QPoint DrawableOffset() const;  // PHYSICALOFFSETX, Y
    QSize PagePixels() const;       // PHYSICALWIDTH x HEIGHT
    bool DrawsVectorGlyphs() const { return kind == Kind::Svg; }
};

}  // namespace vell::platform
