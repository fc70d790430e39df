// Printer and file devices and their documents: CreateDC, StartDoc/StartPage/EndPage/
// EndDoc/AbortDoc over Qt's printers, PDF writer and SVG generator.
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgGenerator>
#include <cstring>

#include "platform/gdi_internal.h"
#include "platform/paper_device.h"
#include "platform/print_internal.h"
#include "platform/window_internal.h"

namespace vell::platform {
namespace {

// Makes the device contexts that print or write PDF and SVG files, and runs their documents.
// CreateDC picks the kind of device; StartDoc opens a file writer or names the print job, and
// StartPage begins the painter on the first page. The inDocument and inPage flags in the shared
// PaperDevice hold the calls to the order StartDoc, StartPage, EndPage, EndDoc, and a call out of
// turn returns SP_ERROR. A file reaches its name only when EndDoc commits it, so a failed or
// aborted document leaves the name as it was.
constexpr int kPdfResolution = 1200;
constexpr int kSvgResolution = 96;  // SVG's own pixel
// At the PDF resolution this is 15 / 25.4 * 1200, about 709 device pixels a side; at the SVG one,
// about 57.
constexpr double kFileMarginMm = 15;

// A field of the mode counts only when its dmFields bit is set, so a paper size without
// DM_PAPERSIZE still gives A4.
QPageSize PageSizeOf(const DEVMODE* mode) {
    if (mode && (mode->dmFields & DM_PAPERSIZE) && mode->dmPaperSize == DMPAPER_LETTER)
        return QPageSize(QPageSize::Letter);
    return QPageSize(QPageSize::A4);
}

QPageLayout::Orientation OrientationOf(const DEVMODE* mode) {
    return mode && (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE
               ? QPageLayout::Landscape
               : QPageLayout::Portrait;
}

// Refuses what PageSizeOf and OrientationOf would otherwise quietly turn into A4 or portrait. A
// null mode, or a field whose bit is clear, passes.
bool ValidMode(const DEVMODE* mode) {
    if (!mode) return true;
    if ((mode->dmFields & DM_PAPERSIZE) && mode->dmPaperSize != DMPAPER_A4 &&
        mode->dmPaperSize != DMPAPER_LETTER)
        return false;
    if ((mode->dmFields & DM_ORIENTATION) && mode->dmOrientation != DMORIENT_PORTRAIT &&
        mode->dmOrientation != DMORIENT_LANDSCAPE)
        return false;
    return true;
}

// Null both for an unknown handle and for a device context that is not paper, so the printing
// calls need one test for both.
PaperDevice* PaperOf(HDC dc) {
    DeviceContext* d = FindDc(dc);
    return d && d->paper ? d->paper.get() : nullptr;
}

// Forgets what the painter was given: a new page starts from the painter's defaults.
void ResetApplied(PaperDevice& paper) {
    paper.stateApplied = false;
    paper.appliedClip.reset();
    paper.appliedTransform = QTransform();
}

// Leaves paper.file alone, because EndDoc still has to commit it and AbortDoc to drop it. The
// painter must end before the writers go, since it draws on them, and the writers must go before
// the file, since they hold its device.
void CloseDocument(PaperDevice& paper) {
    if (paper.painter.isActive()) paper.painter.end();
    paper.svg.reset();
    paper.pdf.reset();
    paper.pictures.clear();
    paper.inDocument = paper.inPage = false;
    paper.pages = 0;
}

// On failure no writer is set, and StartDoc leaves inDocument false, so the caller may try again
// with another name.
bool OpenFileWriter(PaperDevice& paper, const std::string& output, const char* title) {
    paper.file = DocumentFile::Open(output);
    if (!paper.file) return false;
    const QString name = QString::fromUtf8(title ? title : "");
    if (paper.kind == PaperDevice::Kind::Svg) {
        auto svg = std::make_unique<QSvgGenerator>();
        svg->setOutputDevice(paper.file->Device());
        svg->setResolution(paper.resolution);
        const QSize page = paper.PagePixels();
        svg->setSize(page);
        // A view box of the same size as the page makes one SVG unit equal one device pixel.
        svg->setViewBox(QRect(QPoint(0, 0), page));
        svg->setTitle(name);
        paper.svg = std::move(svg);
    } else {
        auto pdf = std::make_unique<QPdfWriter>(paper.file->Device());
        pdf->setResolution(paper.resolution);
        pdf->setPageLayout(paper.layout);
        pdf->setTitle(name);
        pdf->setCreator("Vellumtide");
        paper.pdf = std::move(pdf);
    }
    return true;
}

// The order of the tests is enough to choose: CloseDocument clears both writers, and a printer
// device never sets either.
QPaintDevice* PaintDeviceOf(PaperDevice& paper) {
    if (paper.svg) return paper.svg.get();
    if (paper.pdf) return paper.pdf.get();
    return paper.printer.get();
}

}  // namespace

std::unique_ptr<DocumentFile> DocumentFile::Open(const std::string& name) {
    // An empty name fails here, which is how StartDoc refuses a file document that has no output
    // name.
    FileSave* save = name.empty() ? nullptr : BeginFileSave(name.c_str());
    if (!save) return nullptr;
    std::unique_ptr<DocumentFile> file(new DocumentFile(save));
    // The stream belongs to the save, so the QFile must not close it. If the open fails, the
    // destructor of `file` abandons the save.
    if (!file->file_.open(FileSaveStream(save), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return nullptr;
    return file;
}

DocumentFile::~DocumentFile() {
    Abandon();
}

bool DocumentFile::Commit() {
    if (!save_) return false;
    // Flushing before the close brings a late write error, such as a full disk, to light while the
    // save can still be abandoned.
    const bool written = file_.flush() && file_.error() == QFileDevice::NoError;
    file_.close();
    FileSave* save = save_;
    // Cleared before either outcome, so the destructor's Abandon finds nothing to do and the save
    // is finished once.
    save_ = nullptr;
    if (!written) {
        AbandonFileSave(save);
        return false;
    }
    return CommitFileSave(save);
}

void DocumentFile::Abandon() {
    if (!save_) return;
    file_.close();
    AbandonFileSave(save_);
    save_ = nullptr;
}

std::shared_ptr<PaperDevice> NewFileDevice(bool svg, const QPageLayout& layout) {
    auto paper = std::make_shared<PaperDevice>();
    paper->kind = svg ? PaperDevice::Kind::Svg : PaperDevice::Kind::Pdf;
    paper->resolution = svg ? kSvgResolution : kPdfResolution;
    paper->layout = layout;
    return paper;
}

// Resolution and layout are copied here and do not follow the printer afterwards, so page settings
// must be made before this call, as CreateDC does.
std::shared_ptr<PaperDevice> NewPrinterDevice(std::shared_ptr<QPrinter> printer) {
    auto paper = std::make_shared<PaperDevice>();
    paper->kind = PaperDevice::Kind::Printer;
    paper->resolution = printer->resolution();
    paper->layout = printer->pageLayout();
    paper->printer = std::move(printer);
    return paper;
}

QPageLayout FileLayout(const QPageSize& size, QPageLayout::Orientation orientation) {
    return QPageLayout(size, orientation,
                       QMarginsF(kFileMarginMm, kFileMarginMm, kFileMarginMm, kFileMarginMm),
                       QPageLayout::Millimeter);
}

}  // namespace vell::platform

using namespace vell::platform;

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODE* mode) {
    EnsureApplication();
    if (!ValidMode(mode)) return 0;
    const bool pdf = driver && std::strcmp(driver, PDF_DRIVER) == 0;
    const bool svg = driver && std::strcmp(driver, SVG_DRIVER) == 0;
    if (pdf || svg)
        return NewPaperDc(NewFileDevice(svg, FileLayout(PageSizeOf(mode), OrientationOf(mode))));
    // A null or empty device name means the default printer.
    const QPrinterInfo info = device && *device
                                  ? QPrinterInfo::printerInfo(QString::fromUtf8(device))
                                  : QPrinterInfo::defaultPrinter();
    if (info.isNull()) return 0;
    auto printer = std::make_shared<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) return 0;
    if (mode && (mode->dmFields & DM_PAPERSIZE)) printer->setPageSize(PageSizeOf(mode));
    if (mode && (mode->dmFields & DM_ORIENTATION)) printer->setPageOrientation(OrientationOf(mode));
    // A copy count of zero or less is ignored and the printer keeps its own.
    if (mode && (mode->dmFields & DM_COPIES) && mode->dmCopies > 0)
        printer->setCopyCount(mode->dmCopies);
    return NewPaperDc(NewPrinterDevice(std::move(printer)));
}

int StartDoc(HDC dc, const DOCINFO* info) {
    PaperDevice* paper = PaperOf(dc);
    if (!paper || paper->inDocument) return SP_ERROR;
    const char* title = info ? info->lpszDocName : nullptr;
    std::string output = info && info->lpszOutput ? info->lpszOutput : "";
    // The name in DOCINFO wins; the one chosen in the print dialog fills in when there is none.
    if (output.empty()) output = paper->dialogOutput;
    if (paper->kind == PaperDevice::Kind::Printer) {
        if (!output.empty()) return SP_ERROR;  // a printer prints; files come from the file devices
        paper->printer->setDocName(QString::fromUtf8(title ? title : ""));
    } else if (!OpenFileWriter(*paper, output, title)) {
        return SP_ERROR;
    }
    paper->inDocument = true;
    paper->pages = 0;
    return 1;
}

int StartPage(HDC dc) {
    PaperDevice* paper = PaperOf(dc);
    if (!paper || !paper->inDocument || paper->inPage) return SP_ERROR;
    // The painter begins with the first page, not in StartDoc, and beginning it supplies that
    // page. Later pages need newPage: for three pages, one begin and two newPage calls.
    if (paper->pages == 0) {
        if (!paper->painter.begin(PaintDeviceOf(*paper))) return SP_ERROR;
    } else if (paper->kind == PaperDevice::Kind::Svg) {
        return SP_ERROR;  // an SVG file holds one page
    } else {
        auto* paged =
            paper->pdf ? paper->pdf.get() : static_cast<QPagedPaintDevice*>(paper->printer.get());
        if (!paged->newPage()) return SP_ERROR;
    }
    // Reached only once the page exists, so a failed start leaves the count and inPage unchanged.
    ResetApplied(*paper);
    ++paper->pages;
    paper->inPage = true;
    return 1;
}

int EndPage(HDC dc) {
    PaperDevice* paper = PaperOf(dc);
    if (!paper || !paper->inPage) return SP_ERROR;
    paper->inPage = false;
    return paper->painter.isActive() ? 1 : SP_ERROR;
}

int EndDoc(HDC dc) {
    PaperDevice* paper = PaperOf(dc);
    if (!paper || !paper->inDocument) return SP_ERROR;
    // Read before CloseDocument clears the count. A document with no pages, or with a page still
    // open, fails and its file is abandoned.
    const bool drew = paper->pages > 0 && !paper->inPage;
    bool ok = drew && (!paper->painter.isActive() || paper->painter.end());
    if (paper->printer && paper->printer->printerState() == QPrinter::Error) ok = false;
    // Ending the painter writes out the rest of the document, so this has to come before the
    // commit.
    CloseDocument(*paper);
    if (paper->file) {
        ok = ok && paper->file->Commit();
        paper->file.reset();  // abandons what was not committed
    }
    return ok ? 1 : SP_ERROR;
}

int AbortDoc(HDC dc) {
    PaperDevice* paper = PaperOf(dc);
    if (!paper || !paper->inDocument) return SP_ERROR;
    // The printer must be told while the painter is still active; CloseDocument would end the job
    // normally.
    if (paper->printer && paper->painter.isActive()) paper->printer->abort();
    CloseDocument(*paper);
    paper->file.reset();
    return 1;
}
