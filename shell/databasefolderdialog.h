#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace rivola {

class Settings;

// The folder last picked with "参照(&B)..." in the database folder dialog. It lives for the program
// run (empty at start), so a second opening of the dialog offers the folder picked before.
QString ChosenFolder();
void SetChosenFolder(const QString& folder);

// "ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞｰの指定": where this PC's database lives, on this computer (stand-alone or server),
// in the shared database folder of another computer (a client), or on a database server (host,
// port, database and user; never a password). Saving writes the choice into "DBPath.ini"; after a
// change the program must end, so the next start opens the new database.
class DatabaseFolderDialog : public QDialog {
    Q_OBJECT

public:
    explicit DatabaseFolderDialog(QWidget* parent = nullptr);
    ~DatabaseFolderDialog() override;

    // True once a changed choice was saved: the caller ends the program.
    bool programMustEnd() const { return m_programMustEnd; }

    // The message for a picked folder without the case table.
    static QString NotADatabaseFolderMessage();
    // What the connection test says when the server answered.
    static QString ConnectedMessage(const QString& address, bool holdsTables);

    // Closing with an unsaved choice asks first; Cancel keeps the dialog open.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RadioGroup1Click();
    void SpeedButton3Click();
    // Saves the choice; false when "DBPath.ini" could not be written (the message is shown and
    // nothing changed).
    bool SB03Click();
    // Tries the server of the typed parts and says how it went.
    void ServerTestClick();
    // The typed server parts changed: the address shown and whether it can be saved follow.
    void serverPartsEdited();
    // The address of the typed parts; empty, with the message in problem, when they make none.
    QString typedAddress(QString* problem = nullptr) const;
    void fillServerParts(const QString& address);
    QString dbPath() const;

    std::unique_ptr<Settings> m_appKey;
    QString m_currentFolder;
    bool m_changed = false;
    bool m_programMustEnd = false;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_browseButton = nullptr;
    QRadioButton* m_thisComputer = nullptr;
    QRadioButton* m_otherComputer = nullptr;
    QRadioButton* m_server = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QLineEdit* m_hostEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_databaseEdit = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_optionsEdit = nullptr;
    QPushButton* m_testButton = nullptr;
    QWidget* m_serverParts = nullptr;
};

} // namespace rivola
