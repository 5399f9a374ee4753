#pragma once

#include <functional>

namespace rivola {

// Turns the system's requests to end the process (logoff, shutdown, kill, Ctrl+C) into a call on
// the event loop, so the program can close its window the orderly way. Call once, after the
// application object exists.
void OnTerminationRequest(std::function<void()> handler);

} // namespace rivola
