#pragma once

#include <stdexcept>

namespace rivola {

// The window system ran out of resources (printing a large preview, for one).
struct OutOfResourcesError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace rivola
