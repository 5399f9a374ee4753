#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QString>

class QCheckBox;
class QFrame;
class QPushButton;

namespace rivola {

// The proxy port edit: only the digits go in; any other character, Backspace included, is
// refused with the system beep.
class PortEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit PortEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The environment settings: dates in the Western calendar, no update confirmation, the proxy
// server. Saving writes this PC's settings (section SETTING) and then the shared row of the
// database folder.
class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    PreferencesDialog(const QString& databaseFolder, QWidget* owner = nullptr);

    // Saves what is shown and closes; returns false, with the reason shown and nothing written,
    // when the input cannot be saved.
    bool SaveBtnClick();
    // The close question, then closes unless the user keeps the dialog open.
    void reject() override;

private:
    void changed();
    void showEvent(QShowEvent* event) override;

    QString m_databaseFolder;
    QCheckBox* m_seireki;
    QCheckBox* m_update;
    QCheckBox* m_proxy;
    QFrame* m_proxyPanel;
    QLineEdit* m_address;
    PortEdit* m_port;
    QPushButton* m_save;
    bool m_openSeireki = false;
    bool m_openUpdate = false;
    bool m_openProxy = false;
};

// Opens the environment settings modally over the owner.
void ShowPreferencesDialog(QWidget* owner, const QString& databaseFolder);

} // namespace rivola
