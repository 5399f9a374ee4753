#pragma once

#include "statement/statementvalues.h"
#include "util/pageimages.h"

#include <QImage>
#include <QSize>

#include <list>
#include <utility>

namespace rivola {

// The statement's pages, each drawn when it is asked for, exactly as a pass over all pages would
// have left it. The few most recent pages are kept (as 8-bit grey, 1.3 MB each) so that stepping
// back and forth and zooming do not draw a page again.
class StatementPageImages : public PageImageSource {
public:
    static constexpr int KeptPages = 4;

    explicit StatementPageImages(const StatementValues& values);
    int pageCount() const override { return m_pageCount; }
    QSize pageSize() const override;
    QImage page(int index) override;

private:
    StatementValues m_values;
    int m_pageCount;
    std::list<std::pair<int, QImage>> m_kept; // most recent first
};

} // namespace rivola
