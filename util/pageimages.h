#pragma once

#include <QImage>
#include <QSize>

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

} // namespace rivola
