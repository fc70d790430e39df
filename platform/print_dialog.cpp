// The print dialog: Qt's, with the old desktop's record and results; "Print to PDF"
// becomes the PDF file device.
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/commdlg.h"
#include "platform/dialog_internal.h"
#include "platform/gdi_internal.h"
#include "platform/print_internal.h"
#include "platform/testing_dialogs.h"
#include "platform/window_internal.h"

namespace {

using namespace vell::platform;

// Runs the print dialog and turns the answer into a paper device and the caller's PRINTDLG fields.
// PrintDlg logs each well-formed request, then asks either the test hook or Qt's dialog; both give
// the same Choice, so what follows does not depend on who answered. A Choice without a printer
// becomes a PDF file device, and one with a printer becomes a printer device. The hook and the log
// live in one static state, and setting a hook clears the log.
struct PrintDialogState {
    vell::testing::PrintDialogHook hook;
    std::vector<vell::testing::PrintDialogCall> calls;
};

PrintDialogState& State() {
    static PrintDialogState state;
    return state;
}

// What the user chose, whichever way they were asked.
struct Choice {
    std::shared_ptr<QPrinter> printer;  // null: Print to PDF
    std::string outputFile;
    QPageLayout layout;
    // A fromPage of 0 means no page range was chosen.
    WORD fromPage = 0, toPage = 0, copies = 1;
};

// Empty with *error untouched is a cancel; empty with *error set is a failure. PrintDlg passes the
// value on as the dialog error, so a cancel reports 0.
std::optional<Choice> AskHook(const vell::testing::PrintDialogCall& call, DWORD* error) {
    const std::optional<vell::testing::PrintDialogAnswer> answer = State().hook(call);
    if (!answer) return std::nullopt;
    Choice choice;
    choice.fromPage = answer->fromPage;
    choice.toPage = answer->toPage;
    // An answer that leaves copies at 0 counts as one copy.
    choice.copies = std::max<WORD>(1, answer->copies);
    const auto orientation = answer->landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (answer->printer.empty()) {
        choice.outputFile = answer->outputFile;
        // The paper size comes from a default QPrinter, since the answer gives only the
        // orientation.
        choice.layout = FileLayout(QPrinter().pageLayout().pageSize(), orientation);
        return choice;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(answer->printer));
    if (info.isNull()) {
        *error = PDERR_PRINTERNOTFOUND;
        return std::nullopt;
    }
    choice.printer = std::make_shared<QPrinter>(info, QPrinter::HighResolution);
    choice.printer->setPageOrientation(orientation);
    return choice;
}

// The dialog edits the QPrinter it is given, so the choices are read back from the printer once
// the dialog has been accepted.
std::optional<Choice> AskUser(const PRINTDLG& pd) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), OwnerWidget(pd.hwndOwner));
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintPageRange |
                                                       QAbstractPrintDialog::PrintCollateCopies |
                                                       QAbstractPrintDialog::PrintShowPageSize;
    if (!(pd.Flags & PD_DISABLEPRINTTOFILE)) options |= QAbstractPrintDialog::PrintToFile;
    if (pd.Flags & PD_NOPAGENUMS) options &= ~QAbstractPrintDialog::PrintPageRange;
    dialog.setOptions(options);
    // Limits apply only when they form a range starting at 1 or above; 0 to 0, as in a zeroed
    // record, sets none.
    if (pd.nMaxPage >= pd.nMinPage && pd.nMinPage > 0) dialog.setMinMax(pd.nMinPage, pd.nMaxPage);
    if ((pd.Flags & PD_PAGENUMS) && pd.nFromPage > 0) {
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(pd.nFromPage, pd.nToPage);
    }
    dialog.setWindowTitle("Print");
    RunQtDialog(dialog, pd.hwndOwner);
    if (dialog.result() != QDialog::Accepted) return std::nullopt;
    Choice choice;
    // Without a page range both pages stay 0, which PrintDlg reads as the whole document.
    if (printer->printRange() == QPrinter::PageRange) {
        choice.fromPage = static_cast<WORD>(printer->fromPage());
        choice.toPage = static_cast<WORD>(printer->toPage());
    }
    choice.copies = static_cast<WORD>(std::max(1, printer->copyCount()));
    // Qt marks "Print to PDF" by the printer's output format. Only the file name, paper size and
    // orientation are kept; the margins become FileLayout's.
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        choice.outputFile = printer->outputFileName().toStdString();
        choice.layout =
            FileLayout(printer->pageLayout().pageSize(), printer->pageLayout().orientation());
        return choice;
    }
    choice.printer = std::move(printer);
    return choice;
}

}  // namespace

BOOL PrintDlg(PRINTDLG* pd) {
    SetCommonDialogError(0);
    // The size check comes before any other field is read, as a record of another size may not
    // hold them.
    if (!pd || pd->lStructSize != sizeof(PRINTDLG)) {
        SetCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    EnsureApplication();
    vell::testing::PrintDialogCall call{pd->Flags,    pd->nFromPage, pd->nToPage, pd->nMinPage,
                                        pd->nMaxPage, pd->nCopies,   {}};
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        call.printers.push_back(name.toStdString());
    // Logged before asking, so cancelled and failed dialogs are in the log too.
    State().calls.push_back(call);

    DWORD error = 0;
    const std::optional<Choice> choice = State().hook ? AskHook(call, &error) : AskUser(*pd);
    if (!choice) {
        SetCommonDialogError(error);
        return FALSE;
    }
    pd->hDevMode = pd->hDevNames = 0;
    // These flags came in as requests and go out as results, so they are cleared and set again
    // only if the choice calls for them. On cancel the record is left as the caller filled it.
    pd->Flags &= ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE);
    if (choice->fromPage > 0) {
        pd->Flags |= PD_PAGENUMS;
        pd->nFromPage = choice->fromPage;
        // Keeps the range in order: from 5 to 2 is returned as 5 to 5.
        pd->nToPage = std::max(choice->fromPage, choice->toPage);
    }
    pd->nCopies = choice->copies;
    std::shared_ptr<PaperDevice> device;
    if (choice->printer) {
        // the print system makes the copies when the caller lets it
        if (pd->Flags & PD_USEDEVMODECOPIES) {
            // The copies are made by either the printer or the caller, never both. For 3 copies
            // with the flag, the printer gets 3 and nCopies is 1; without it, the printer gets 1
            // and nCopies is 3.
            choice->printer->setCopyCount(choice->copies);
            pd->nCopies = 1;
        } else {
            choice->printer->setCopyCount(1);
        }
        device = NewPrinterDevice(choice->printer);
    } else {
        pd->Flags |= PD_PRINTTOFILE;
        device = NewFileDevice(false, choice->layout);
        // StartDoc falls back on this name when the caller's DOCINFO gives none.
        device->dialogOutput = choice->outputFile;
    }
    // Without PD_RETURNDC the device is dropped here and the caller gets only the fields.
    pd->hDC = (pd->Flags & PD_RETURNDC) ? NewPaperDc(std::move(device)) : 0;
    return TRUE;
}

void vell::testing::SetPrintDialogHook(PrintDialogHook hook) {
    State().hook = std::move(hook);
    State().calls.clear();
}

const std::vector<vell::testing::PrintDialogCall>& vell::testing::PrintDialogCalls() {
    return State().calls;
}
