#pragma once

#include <QString>

namespace rivola {

// Shows a folder picker, modal to the program and centred on the screen, with the title; it shows
// folders only and offers no way to make a folder or to type a name. folder is pre-selected
// (cleared first when it does not exist) and, without one, the picker opens at root (empty: the
// desktop). On confirmation folder becomes the chosen folder, without a trailing separator unless
// it is a root, and the result is true; on cancel it is false and folder keeps its cleared value.
bool BrowseForFolder(const QString& title, const QString& root, QString& folder);

} // namespace rivola
