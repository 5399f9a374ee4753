#pragma once

#include "shell/caselistwindow.h"
#include "tests/db/tabletestfixture.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rivola::test {

// The real case list window on a fresh database folder, in a throw-away program folder
// "…/Kestrum/Rivola/" whose database folder "RivolaDB/" is also this PC's "DBPath": a
// stand-alone PC. Errors the window reports are recorded.
class CaseListFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window, made on first use.
    CaseListWindow& window();
    // Runs the menu item with this caption.
    void runMenuItem(const QString& caption);
    // Selects the list lines.
    void selectLines(std::initializer_list<int> rows);
    // The list's lines as "caption|debtor|count".
    QStringList lines();

    // Runs check on the modal dialog of type Dialog as soon as one is shown; a dialog that check
    // leaves open is closed afterwards (without any question), so a failed check cannot hang the
    // test.
    template <typename Dialog> static void onModal(std::function<void(Dialog&)> check)
    {
        QTimer::singleShot(0, [check] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog of the expected kind is shown";
                if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    other->done(QDialog::Rejected);
                return;
            }
            check(*dialog);
            if (dialog->isVisible())
                dialog->QDialog::done(QDialog::Rejected);
        });
    }

    QString root() const { return m_dir.path(); }
    QString programFolder() const { return m_programFolder; }
    // The database the window works on: this PC's folder, or a database of the tests' own server.
    QString database() const { return m_database; }
    virtual bool onServer() const { return false; }
    QStringList reported;

private:
    QTemporaryDir m_dir;
    QString m_programFolder;
    QString m_database;
    std::unique_ptr<CaseListStore> m_store;
    std::unique_ptr<CaseListWindow> m_window;
};

// The case list's tests that hold for both stores: each runs on a folder and on a server.
class StoreCaseListFixture : public CaseListFixture, public ::testing::WithParamInterface<Store> {
protected:
    bool onServer() const override { return GetParam() == Store::Server; }
};

} // namespace rivola::test
