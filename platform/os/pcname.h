#pragma once

#include <QString>

namespace rivola {

// This computer's name as the network knows it; "UnKnownPCName" when it cannot be read.
QString PcName();

} // namespace rivola
