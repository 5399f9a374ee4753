#pragma once

namespace rivola {

// Makes Qt's own texts (the buttons and labels of its standard dialogs, such as the folder picker)
// Japanese, as every text the user sees is. Call once after the application object exists. False
// when Qt's Japanese texts are not installed; the dialogs then keep their English texts.
bool LoadJapaneseQtTexts();

} // namespace rivola
