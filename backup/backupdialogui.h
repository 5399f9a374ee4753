#pragma once

#include <QString>

class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace rivola {

// The controls of the backup dialog and their layout; each carries its form name as objectName.
struct BackupDialogUi {
    QTabWidget* pages = nullptr;
    QPushButton* closeBtn = nullptr;
    QPushButton* helpBtn = nullptr;
    QLabel* backDateLabel = nullptr;
    QProgressBar* animate = nullptr;
    // Backup page.
    QLineEdit* dirName1Edit = nullptr;
    QPushButton* browse1Btn = nullptr;
    QLineEdit* folderNameEdit = nullptr;
    QPushButton* saveBtn = nullptr;
    QLabel* message1Label = nullptr;
    QCheckBox* checkBox1 = nullptr;
    QGroupBox* radioGroup1 = nullptr;
    QRadioButton* lzhRadio = nullptr;
    QRadioButton* cabRadio = nullptr;
    QLabel* label2 = nullptr;
    QLabel* label4 = nullptr;
    QLabel* edit1 = nullptr;
    // Restore page.
    QCheckBox* checkBox2 = nullptr;
    QLineEdit* dirName2Edit = nullptr;
    QPushButton* browse2Btn = nullptr;
    QPushButton* openBtn = nullptr;
    QLabel* message2Label = nullptr;

    // Builds every control into the dialog, with its caption, texts and size.
    void setupUi(QDialog* dialog);
};

// The note under the archive kinds: the library the kind needs.
QString ArchiverNeededNote(bool cab);
// The note on which file of the backup folder to send for a repair.
QString MailNote(bool cab);

} // namespace rivola
