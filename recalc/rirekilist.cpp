#include "recalc/rirekilist.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace rivola {

SameDayOrder SameDayOrderFor(std::int32_t checkbox)
{
    return checkbox == 1 ? SameDayOrder::B : SameDayOrder::A;
}

bool ComesBefore(const T_RIREKI_REC& a, const T_RIREKI_REC& b, SameDayOrder order)
{
    if (order == SameDayOrder::B)
        return std::tie(a.DATE, a.SEQNO) < std::tie(b.DATE, b.SEQNO);
    // Order A: among rows of one day, two borrowings go by input order; otherwise the larger
    // borrowing comes first, then input order. With amounts that are never negative this is
    // "borrowings first, each group in input order", which is what is compared here: it stays a
    // strict weak ordering (as sorting needs) even for a negative amount from outside the grid.
    const bool aBorrows = a.KARIIRE != 0;
    const bool bBorrows = b.KARIIRE != 0;
    return std::tie(a.DATE, bBorrows, a.SEQNO) < std::tie(b.DATE, aBorrows, b.SEQNO);
}

T_RIREKI_REC* RirekiList::add(const T_RIREKI_REC& row)
{
    m_rows.push_back(std::make_unique<T_RIREKI_REC>(row));
    return m_rows.back().get();
}

void RirekiList::remove(std::size_t index)
{
    removeRange(index, 1);
}

void RirekiList::removeRange(std::size_t first, std::size_t count)
{
    if (first > m_rows.size() || count > m_rows.size() - first)
        throw std::out_of_range("history rows out of range");
    const auto begin = m_rows.begin() + static_cast<std::ptrdiff_t>(first);
    m_rows.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
}

void RirekiList::clear()
{
    m_rows.clear();
}

void RirekiList::sortRows(SameDayOrder order)
{
    std::sort(
        m_rows.begin(), m_rows.end(), [order](const auto& a, const auto& b) { return ComesBefore(*a, *b, order); });
}

void RirekiList::copyFrom(const RirekiList& source)
{
    if (&source == this)
        return;
    m_rows.clear();
    m_rows.reserve(source.m_rows.size());
    for (const auto& row : source.m_rows)
        m_rows.push_back(std::make_unique<T_RIREKI_REC>(*row));
}

std::size_t RirekiList::indexOf(const T_RIREKI_REC* row) const
{
    const auto found
        = std::find_if(m_rows.begin(), m_rows.end(), [row](const auto& owned) { return owned.get() == row; });
    return static_cast<std::size_t>(found - m_rows.begin());
}

} // namespace rivola
