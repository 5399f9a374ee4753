#pragma once

#include <QIcon>

namespace rivola {

// The program's icon, in 32 x 32 and a large size; the window icon of both programs.
QIcon ProgramIcon();

// The 32 x 32 picture of the icon, as dialogs show it.
QPixmap ProgramIconPixmap32();

} // namespace rivola
