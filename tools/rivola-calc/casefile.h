#pragma once

#include "recalc/casemodel.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The case file of rivola-calc: one case as UTF-8 JSON, its attributes and its history.
namespace rivola {

struct CaseFile {
    CaseAttributes attributes;
    std::vector<T_RIREKI_REC> history; // in file order, not yet sorted
    bool useWesternDates = false; // "seireki"
};

// The case read from a file, or the one message that says what is wrong with it (naming the
// field, e.g. "history[2].date: impossible date \"2008-02-30\"").
struct CaseFileResult {
    std::optional<CaseFile> caseFile;
    QString error;
};

CaseFileResult ReadCaseFile(const QString& path);
CaseFileResult ParseCaseFile(const QByteArray& json);

// The case as a case file that ParseCaseFile reads back to the same case.
QByteArray WriteCaseFile(const CaseFile& caseFile);

} // namespace rivola
