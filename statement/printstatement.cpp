/*
 * Prints the statement and saves it as PDF. PrintStatement counts the pages first. In Direct mode
 * it goes straight to the print dialog; otherwise it shows the preview, which carries a PDF save
 * action, and loops until a print dialog is accepted or the preview is closed. printOn turns the
 * dialog's choice into a PageRange for PrintStatementPages. SavePdfAs asks for a path, completes
 * its extension, runs the writer and reports any failure through Ask. Every question to the user
 * or the printer system goes through a StatementPrintUi, whose virtual members tests can replace.
 */
#include "statement/printstatement.h"

#include "platform/os/ask.h"
#include "statement/pageimages.h"
#include "statement/statementpainter.h"
#include "statement/statementpdf.h"
#include "util/printpreviewdialog.h"
#include "util/waitcursor.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace rivola {
namespace {

// The print itself, on the printer the dialog confirmed, over the range it chose.
void printOn(QPrinter& printer, const StatementValues& values, int pageCount)
{
    const WaitCursor wait;
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(StatementJobTitle());
    PageRange range {1, pageCount};
    // A from page of 0 keeps all pages, and a to page of 0 runs to the last page: from 3 and to 0
    // of 7 pages prints pages 3 to 7.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        range = PageRange {printer.fromPage(), printer.toPage() > 0 ? printer.toPage() : pageCount};
    // The returned text is empty on success, so only a failure opens the error box.
    const QString problem = PrintStatementPages(printer, values, range);
    if (!problem.isEmpty())
        Ask(AskKind::Error, QStringLiteral("印刷できませんでした。\n") + problem);
}

} // namespace

bool StatementPrintUi::printerAvailable()
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

QString StatementPrintUi::askPdfFileName(QWidget* parent, const QString& suggested)
{
    return QFileDialog::getSaveFileName(
        parent, QStringLiteral("PDF保存"), QDir::home().filePath(suggested), QStringLiteral("PDFファイル (*.pdf)"));
}

QString SuggestedPdfName(const QString& debtor, const QDate& date)
{
    QString name = debtor.trimmed();
    // Separators, colons and control characters all become "_", so the suggested name stays a
    // single file name inside the home folder.
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    // An empty name, or one starting with a dot, gets the fixed prefix in front: ".abc" becomes
    // "計算書.abc", and the file name never starts with a dot.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("計算書"));
    return name + QLatin1Char('_') + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
}

void SavePdfAs(QWidget* parent, StatementPrintUi& ui, const QString& suggested,
    const std::function<QString(const QString& path)>& write)
{
    QString path = ui.askPdfFileName(parent, suggested);
    if (path.isEmpty())
        return;
    // The check ignores case, so "a.PDF" is kept as it is and "a" becomes "a.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString problem;
    {
        // The wait cursor is scoped to the write, so it is gone before any error box appears.
        const WaitCursor wait;
        problem = write(path);
    }
    if (!problem.isEmpty())
        Ask(AskKind::Error,
            QStringLiteral("PDFファイルを保存できませんでした。\n") + QDir::toNativeSeparators(path) + QLatin1Char('\n')
                + problem);
}

void SaveStatementPdf(const StatementValues& values, QWidget* parent, StatementPrintUi& ui)
{
    SavePdfAs(parent, ui, SuggestedPdfName(values.debtor, ui.today()),
        [&values](const QString& path) { return WriteStatementPdf(values, path); });
}

void PrintStatement(StatementMode mode, const StatementValues& values, QWidget* parent, StatementPrintUi* ui)
{
    // Without a ui from the caller, a local default one serves; it lives until this call returns.
    StatementPrintUi plainUi;
    StatementPrintUi& out = ui ? *ui : plainUi;
    const int pageCount = StatementPageCountOf(values);
    // StatementPageCountOf gives 0 for no rows, so nothing is drawn and only the warning is shown.
    if (pageCount == 0) {
        Ask(AskKind::Warning, NoStatementRowsText());
        return;
    }

    if (mode == StatementMode::Direct && !out.printerAvailable()) {
        Ask(AskKind::Error, QStringLiteral("プリンタがありません"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The page range of the print dialog: pages 1 to N, all of them chosen.
    printer.setFromTo(1, pageCount);
    printer.setPrintRange(QPrinter::AllPages);

    if (mode == StatementMode::Direct) {
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        if (out.askPrintDialog(printer, parent))
            printOn(printer, values, pageCount);
        return;
    }

    // The page source and the preview both live in this scope, so the save action's references to
    // values and out stay valid for as long as the preview can run it.
    StatementPageImages pages(values);
    PrintPreviewDialog preview(parent);
    {
        const WaitCursor wait;
        preview.setDocument(&pages, QSize(236, 339), QSize(472, 678));
        preview.setPdfSaveAction([&] { SaveStatementPdf(values, &preview, out); });
    }
    // A cancelled print dialog shows the preview again; only closing the preview without accepting
    // it, or a finished print, ends the loop.
    for (;;) {
        if (out.runPreview(preview) != QDialog::Accepted)
            return;
        if (out.askPrintDialog(printer, parent)) {
            printOn(printer, values, pageCount);
            return;
        }
    }
}

} // namespace rivola
