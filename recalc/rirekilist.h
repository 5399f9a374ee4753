#pragma once

#include "recalc/casemodel.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace rivola {

// Same-day order of the history rows, chosen by CHECKBOX. A (0): the borrowings of a day first,
// in input order, then the other rows in input order. B (1): input order only.
enum class SameDayOrder { A, B };

SameDayOrder SameDayOrderFor(std::int32_t checkbox);

// True when a is listed before b. Rows of different days go by date.
bool ComesBefore(const T_RIREKI_REC& a, const T_RIREKI_REC& b, SameDayOrder order);

// A list of history rows that owns them: the wizard's HistoryList and RecalcList. Each row is
// allocated on its own, so a pointer to it (kept by a result line) stays valid until the row is
// removed from this list or the list is cleared or destroyed.
class RirekiList {
public:
    RirekiList() = default;
    RirekiList(const RirekiList&) = delete;
    RirekiList& operator=(const RirekiList&) = delete;
    RirekiList(RirekiList&&) = default;
    RirekiList& operator=(RirekiList&&) = default;

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    T_RIREKI_REC& operator[](std::size_t index) { return *m_rows[index]; }
    const T_RIREKI_REC& operator[](std::size_t index) const { return *m_rows[index]; }
    T_RIREKI_REC* row(std::size_t index) { return m_rows.at(index).get(); }
    const T_RIREKI_REC* row(std::size_t index) const { return m_rows.at(index).get(); }

    // Appends a newly allocated copy of the row; returns the row as held by the list.
    T_RIREKI_REC* add(const T_RIREKI_REC& row);
    // Frees and removes the row at index, or count rows from first on.
    void remove(std::size_t index);
    void removeRange(std::size_t first, std::size_t count);
    void clear();

    // Re-establishes the order: by date, then by the same-day order.
    void sortRows(SameDayOrder order);

    // Frees this list's rows, then allocates one new row per row of source, in the same order.
    void copyFrom(const RirekiList& source);

    // Position of the row in the list, or size() when it is not one of this list's rows.
    std::size_t indexOf(const T_RIREKI_REC* row) const;

private:
    std::vector<std::unique_ptr<T_RIREKI_REC>> m_rows;
};

} // namespace rivola
