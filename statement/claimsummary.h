#pragma once

#include "statement/claimsheet.h"

#include <QString>

class QPagedPaintDevice;

// The claim summary: one A4 page with the case's names, the claim day, the transaction lines of
// the chosen way, the totals of both ways, the claim value's fee and court and the relief sought.
// Drawn with the statement's canvas, for the claim page's print and PDF and for the command line.
namespace rivola {

class StatementCanvas;

// The job title on a printer and in a PDF file.
QString ClaimSummaryJobTitle();

// Draws the page.
void DrawClaimSummary(StatementCanvas& canvas, const ClaimSheet& sheet);

// Draws the page on a printer or PDF device that has begun no painting yet. Returns an empty
// text, or what went wrong.
QString PrintClaimSummaryOn(QPagedPaintDevice& device, const ClaimSheet& sheet);

// Writes the page to a PDF file, text as text and the fonts embedded, under a temporary name beside
// path and renamed into place when whole: a failure leaves no partial file and an existing file at
// path unchanged. Returns an empty text, or what went wrong (the system's text).
QString WriteClaimSummaryPdf(const ClaimSheet& sheet, const QString& path);

} // namespace rivola
