#include "input/usewesterndates.h"

#include <atomic>

namespace rivola {

namespace {
std::atomic<bool> westernDates {false};
}

bool UseWesternDates()
{
    return westernDates.load(std::memory_order_relaxed);
}

void SetUseWesternDates(bool western)
{
    westernDates.store(western, std::memory_order_relaxed);
}

} // namespace rivola
