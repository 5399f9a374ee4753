#include "platform/os/productinfo.h"

namespace rivola {

namespace {

ProductInfo& current()
{
    static ProductInfo info;
    return info;
}

} // namespace

const ProductInfo& Product()
{
    return current();
}

void SetProductInfo(const ProductInfo& info)
{
    current() = info;
}

} // namespace rivola
