#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <exception>
#include <functional>

class QLabel;
class QTableWidget;

namespace rivola {

// What the version dialog shows and where it reports.
struct VersionDialogContext {
    QString programFile; // its FileVersion is the version line
    QString programFolder; // holds the help pages
    QString databaseFolder; // holds CSConM, the PC registry
    QDate today; // chooses the contact values
    // The system's open action on an address; false when it failed.
    std::function<bool(const QUrl&)> openUrl;
    // Receives an engine error of the PC list.
    std::function<void(const std::exception&)> reportError;

    // The running program's values: its file, folders, today, the desktop's open action.
    static VersionDialogContext ForRunningProgram(std::function<void(const std::exception&)> reportError);
};

// The text of the version line for a FileVersion: "Ver " + the version in full width; the design
// text "Ｖｅｒ　１．０" for a program file without a version.
QString VersionLine(const QString& fileVersion);

// The message shown when the browser cannot be started for the maker's web site.
QString BrowserFailedMessage(int error);

// "バージョン情報": the program's name, icon and version, the PCs that share the database folder
// with their role and version, and the maker's contact block with a link to its web site. Changes
// nothing.
class VersionDialog : public QDialog {
    Q_OBJECT

public:
    explicit VersionDialog(const VersionDialogContext& context, QWidget* parent = nullptr);

private:
    void fillPcList();
    void Label5Click();
    void SBHintClick();
    bool eventFilter(QObject* watched, QEvent* event) override;

    VersionDialogContext m_context;
    QLabel* m_link = nullptr;
    QTableWidget* m_pcList = nullptr;
};

} // namespace rivola
