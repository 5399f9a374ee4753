#pragma once

// The process-wide choice between Western and Japanese-era dates that every date shown on screen
// or printed follows. Set from the user's "SEIREKI" preference when the wizard is created and
// changed by the environment settings dialog's save.
namespace rivola {

bool UseWesternDates();
void SetUseWesternDates(bool western);

} // namespace rivola
