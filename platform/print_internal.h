// Platform-private: making paper devices, shared by the printing calls and the print
// dialog.
#pragma once

#include <QFile>
#include <QPageLayout>
#include <memory>
#include <string>

#include "platform/file_save.h"
#include "platform/paper_device.h"

class QPrinter;

namespace vell::platform {

// A document's file, through the platform's one file save: the name keeps what it held
// until Commit puts the whole document in its place.
class DocumentFile {
public:
    // Null when `name` cannot be saved.
    static std::unique_ptr<DocumentFile> Open(const std::string& name);
    ~DocumentFile();  // abandons what was not committed
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    QIODevice* Device() { return &file_; }
    bool Commit();  // true when the document took the name
    void Abandon();

private:
    explicit DocumentFile(FileSave* save) : save_(save) {}
    FileSave* save_;
    QFile file_;
};

std::shared_ptr<PaperDevice> NewFileDevice(bool svg, const QPageLayout& layout);
std::shared_ptr<PaperDevice> NewPrinterDevice(std::shared_ptr<QPrinter> printer);
// The page of the file devices: the paper with 15 mm margins all round.
QPageLayout FileLayout(const QPageSize& size, QPageLayout::Orientation orientation);

}  // namespace vell::platform
