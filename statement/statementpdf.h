#pragma once

#include "statement/statementvalues.h"

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPdfWriter;

namespace rivola {

// The job title of the statement on a printer and in a PDF file.
QString StatementJobTitle();

// A4 portrait, no page margins: the statement's coordinates then start at the sheet's corner.
void SetUpStatementPage(QPagedPaintDevice& device);

// Writes a PDF file of A4 portrait pages that print draws on the writer (returning an empty text,
// or what went wrong), at 600 dots per inch, titled: text as text and lines as lines, the fonts
// embedded. The file is written under a temporary name beside path and renamed into place when
// whole, so a failure leaves no partial file and an existing file at path unchanged. Returns an
// empty text, or what went wrong (the system's text).
QString WritePdfFile(const QString& path, const QString& title, const std::function<QString(QPdfWriter&)>& print);

// Writes every page of the statement to a PDF file: text as text and lines as lines, the fonts
// embedded. The file is written under a temporary name beside path and renamed into place when
// whole, so a failure leaves no partial file and an existing file at path unchanged. Returns an
// empty text, or what went wrong (the system's text); a history without rows is refused with
// NoStatementRowsText() and no file is written.
QString WriteStatementPdf(const StatementValues& values, const QString& path);

} // namespace rivola
