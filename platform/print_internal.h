// Platform-private: making paper devices, shared by the printing calls and the print
// dialog.
#pragma once

#include <QPageLayout>
#include <memory>
#include <string>

#include "platform/paper_device.h"

class QPrinter;
class QSaveFile;

namespace vell::platform {

// A document's file: written beside `name`, taking the name only when committed; null
// when it cannot be made.
std::unique_ptr<QSaveFile> OpenDocumentFile(const std::string& name);

std::shared_ptr<PaperDevice> NewFileDevice(bool svg, const QPageLayout& layout);
std::shared_ptr<PaperDevice> NewPrinterDevice(std::shared_ptr<QPrinter> printer);
// The page of the file devices: the paper with 15 mm margins all round.
QPageLayout FileLayout(const QPageSize& size, QPageLayout::Orientation orientation);

}  // namespace vell::platform
