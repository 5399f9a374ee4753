/*
 * Serves pages from a vector held whole. The size is the first page's, or empty with no pages, and
 * an index out of range gives a null image.
 */
#include "util/pageimages.h"

namespace rivola {

FixedPageImages::FixedPageImages(std::vector<QImage> pages)
    : m_pages(std::move(pages))
{
}

QSize FixedPageImages::pageSize() const
{
    return m_pages.empty() ? QSize() : m_pages.front().size();
}

QImage FixedPageImages::page(int index)
{
    if (index < 0 || index >= pageCount())
        return {};
    return m_pages[static_cast<std::size_t>(index)];
}

} // namespace rivola
