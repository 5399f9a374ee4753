#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Copies of stored cases under new numbers, so other calculation conditions can be tried without
// touching the source case.
namespace rivola {

// Copies case number seq of the folder under a new number: the highest case number in the table
// + 1. The copy's names end in "(コピー)" (cut to their columns like every stored text), every other
// value of the case row and all history rows (same SEQNO, dates, amounts and rates) are the
// source's. A source whose case row is gone (deleted by another PC) gets no case row, but its
// history rows, if any, are still copied under the new number.
//
// The copy is written in one transaction across both case tables: afterwards it is there whole or
// not at all. The new number is read before that transaction, so two PCs duplicating at the same
// moment may pick the same number; the later one then fails with the key violation and copies
// nothing. numbered, when given, is told the new number before anything is written. Raises
// EngineError or DataAccessError; returns the new number.
std::int32_t DuplicateCase(
    const QString& databaseFolder, std::int32_t seq, const std::function<void(std::int32_t newSeq)>& numbered = {});

// A name of the copy: the source's name with "(コピー)" after it.
QString CopyName(const QString& name);

} // namespace rivola
