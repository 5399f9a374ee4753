/*
 * The default PrintUi: the real print dialog, a modal run of the preview and today's date, each
 * virtual so tests can replace it.
 */
#include "util/printui.h"

#include "util/printpreviewdialog.h"

#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace rivola {

bool PrintUi::askPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The upper bound is at least 1, since toPage() is 0 when no range is set.
    dialog.setMinMax(1, std::max(1, printer.toPage()));
    return dialog.exec() == QDialog::Accepted;
}

int PrintUi::runPreview(PrintPreviewDialog& preview)
{
    return preview.exec();
}

QDate PrintUi::today()
{
    return QDate::currentDate();
}

} // namespace rivola
