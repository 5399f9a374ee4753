#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The help pages shipped in help/ beside the program, one per window or topic, opened in the
// browser; and the F1 key that opens the page of the window it is pressed in.
namespace rivola {

// The page of a numbered help topic ("topic68.html").
QString HelpTopicPage(int topic);

// The address of a page in the help folder of the program folder. A page may name a place in it
// after "#" ("wizard.html#history").
QUrl HelpPageUrl(const QString& programFolder, const QString& page);

// The address of a numbered help topic's page in the help folder of the program folder.
QUrl HelpTopicUrl(const QString& programFolder, int topic);

// Opens a page of the running program's help.
void ShowHelpPage(const QString& page);

// Gives a window its help page; a window changes it as it shows other contents (a wizard's page,
// a dialog's tab).
void SetHelpPage(QWidget* window, const QString& page);

// For a window whose F1 key already does something else (closes it): the key stays the window's,
// and the page is opened by the window's ヘルプ button.
void LeaveHelpKeyToWindow(QWidget* window);

// While it lives, windows without a page of their own that open meanwhile (the message boxes of a
// command, the windows of the date-input library) are helped by this page. Scopes nest; the
// innermost holds.
class HelpPageScope {
public:
    explicit HelpPageScope(const QString& page);
    ~HelpPageScope();
    HelpPageScope(const HelpPageScope&) = delete;
    HelpPageScope& operator=(const HelpPageScope&) = delete;
};

// The page F1 opens in a window: its own; else that of the innermost scope; else that of the
// nearest window that owns it (a message box or a file picker is helped by its owner's page).
// Empty when none of these has one.
QString HelpPageOf(const QWidget* window);

// Makes F1 (without modifiers) open the help page of the window it is pressed in, in every window
// of the running application. Each program calls it once at start.
void InstallHelpKey();

} // namespace rivola
