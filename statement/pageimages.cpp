/*
 * Serves the statement's pages to the preview one at a time: each page is drawn only when asked
 * for, converted to 8-bit grey, and kept in a short list ordered from most recent to least recent.
 */
#include "statement/pageimages.h"

#include "statement/statementpainter.h"

namespace rivola {

StatementPageImages::StatementPageImages(const StatementValues& values)
    : m_values(values)
    , m_pageCount(StatementPageCountOf(values))
{
}

QSize StatementPageImages::pageSize() const
{
    return {PreviewPageWidth, PreviewPageHeight};
}

QImage StatementPageImages::page(int index)
{
    if (index < 0 || index >= m_pageCount)
        return {};
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->first == index) {
            // A hit moves to the front, so the entry dropped from the back is always the one asked
            // for longest ago.
            m_kept.splice(m_kept.begin(), m_kept, it);
            return it->second;
        }
    }
    QImage image = RenderStatementPage(m_values, index + 1).convertToFormat(QImage::Format_Grayscale8);
    m_kept.emplace_front(index, image);
    if (m_kept.size() > KeptPages)
        m_kept.pop_back();
    return image;
}

} // namespace rivola
