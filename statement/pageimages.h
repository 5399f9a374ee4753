#pragma once

#include "statement/statementvalues.h"

#include <QImage>
#include <QSize>

#include <list>
#include <utility>
#include <vector>

// The pages a preview shows. A page is asked for when it is shown, so a long document never holds
// all its page images at once.
namespace rivola {

class PageImageSource {
public:
    virtual ~PageImageSource() = default;
    virtual int pageCount() const = 0;
    virtual QSize pageSize() const = 0;
    // Page index (from 0) as an image of pageSize().
    virtual QImage page(int index) = 0;
};

// Pages rendered beforehand and held as they are (a screen print's one or two pictures).
class FixedPageImages : public PageImageSource {
public:
    explicit FixedPageImages(std::vector<QImage> pages);
    int pageCount() const override { return static_cast<int>(m_pages.size()); }
    QSize pageSize() const override;
    QImage page(int index) override;

private:
    std::vector<QImage> m_pages;
};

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
