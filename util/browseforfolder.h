#pragma once

#include <QString>

namespace rivola {

// Shows the platform's folder picker, modal to the program, with the title; folder is pre-selected
// (cleared first when it does not exist) and, without one, the picker opens at root (empty: the
// desktop). On confirmation folder becomes the chosen folder, without a trailing separator unless
// it is a root, and the result is true; on cancel it is false and folder keeps its cleared value.
bool BrowseForFolder(const QString& title, const QString& root, QString& folder);

} // namespace rivola
