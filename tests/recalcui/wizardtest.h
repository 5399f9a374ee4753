#pragma once

#include "db/casestore.h"
#include "db/ensuretables.h"
#include "db/location.h"
#include "input/dateinput.h"
#include "recalc/calculatehistory.h"
#include "recalcui/casewizard.h"
#include "shell/caselistwindow.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tabletestfixture.h"
#include "tests/recalcui/wizardsupport.h"
#include "tests/support/scriptedasker.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// What the tests of the wizard share: a database folder of its own, scripted dates and messages,
// and the wizard driven from the case list or opened alone.
namespace rivola::test::wizard {

// The date-input windows answer with a scripted "yyyymmdd" ("" = cancelled).
class ScriptedDateInput final : public DateInputWindows {
public:
    QString answer;
    QString showCalendar(int, int, const QString&) override { return answer; }
    QString showCalendar2(int, int, const QString&) override { return answer; }
    QString showDyginpEx(int, int, const QString&) override { return answer; }
    QString showDysinp(int, int, const QString&) override { return answer; }
    QString showMonCalendar(int, int) override { return answer; }
};

template <typename T> T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString pageName(const CaseWizard& wizard);
void click(const QWidget* parent, const char* name);
void next(CaseWizard& wizard);
// Types the four cells of each row into the grid, each followed by Tab (an empty text skips the cell).
void typeRows(std::initializer_list<std::array<const char*, 4>> rows);
// Every cell of the view's table against the same walk run here on the same history.
void expectTableAsCalculated(const QTableView* view, ResultKind kind, const std::vector<T_RIREKI_REC>& history,
    const CaseAttributes& conditions);

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        if (onServer()) {
            QString why;
            m_address = test::NewServerDatabase(&why);
            ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
        }
        EnsureTables(location());
        SetDatabaseFolder(location());
        m_previousDates = SetDateInput(&m_dates);
    }
    void TearDown() override { SetDateInput(m_previousDates); }

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    // Where the cases are: the folder, or a database of the tests' own server.
    virtual bool onServer() const { return false; }
    QString location() const { return onServer() ? m_address : folder(); }

    // Runs steps inside the wizard that the button of the case list opens modally; a wizard still
    // open afterwards is cancelled so the test goes on.
    void drive(CaseListWindow& list, const char* button, const std::function<void(CaseWizard&)>& steps)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<CaseWizard*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            ran = true;
            wizard->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(wizard));
            steps(*wizard);
            if (wizard->isVisible())
                wizard->done(QDialog::Rejected);
        });
        // A click without mouse events: a mouse press would make the list the active window again
        // behind the modal wizard.
        if (auto* pressed = child<QPushButton>(&list, button))
            pressed->click();
        EXPECT_TRUE(ran) << button << " opened no wizard";
    }

    void selectLine(CaseListWindow& list, int row)
    {
        list.listView()->clearSelection();
        list.listView()->selectRow(row);
    }

    CaseAttributes storedCase(int seq, int rows)
    {
        CaseAttributes attributes;
        attributes.SEQ = seq;
        attributes.GYOSYA_NAME = "テスト金融";
        attributes.NAME = "山田太郎";
        attributes.RIRITSU = 18;
        std::vector<T_RIREKI_REC> history;
        for (int i = 0; i < rows; ++i)
            history.push_back(Row(2006, 3 + i, 10, i == 0 ? 500000 : 0, i == 0 ? 0 : 20000, 180000, i));
        SaveCase(location(), attributes, history);
        return attributes;
    }

    std::function<void(const std::exception&)> recordErrors()
    {
        return [this](const std::exception& error) { m_errors.push_back(QString::fromUtf8(error.what())); };
    }

    QTemporaryDir m_dir;
    QString m_address;
    test::ScriptedAsker m_asker;
    ScriptedDateInput m_dates;
    DateInputWindows* m_previousDates = nullptr;
    std::vector<QString> m_errors;
};

class StandaloneWizardTest : public WizardTest {
protected:
    std::unique_ptr<CaseWizard> open(int seq, WizardMode mode)
    {
        auto wizard = std::make_unique<CaseWizard>(seq, mode, location(), recordErrors());
        EXPECT_TRUE(wizard->Open());
        test::ShowActive(wizard.get());
        return wizard;
    }
};

// The wizard's tests that hold for both stores: each runs on a folder and on a server.
class StoreWizardTest : public StandaloneWizardTest, public ::testing::WithParamInterface<Store> {
protected:
    bool onServer() const override { return GetParam() == Store::Server; }
};

} // namespace rivola::test::wizard
