#pragma once

#include <QDate>

class QPrinter;
class QWidget;

namespace rivola {

class PrintPreviewDialog;

// The ways out to the user and to the printer system that a print through the preview takes,
// replaced in tests.
class PrintUi {
public:
    virtual ~PrintUi() = default;
    // The print dialog with its page range; true when the user confirmed it.
    virtual bool askPrintDialog(QPrinter& printer, QWidget* parent);
    // Runs the preview modally; QDialog::Accepted is its print command.
    virtual int runPreview(PrintPreviewDialog& preview);
    virtual QDate today();
};

} // namespace rivola
