#pragma once

#include "caseedit/historygridtext.h"
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "db/location.h"
#include "input/numberedit.h"
#include "recalc/daynumber.h"
#include "recalcui/casewizard.h"
#include "recalcui/historygrid.h"
#include "tests/db/dbtestsupport.h"
#include "tests/recalcui/wizardsupport.h"
#include "tests/support/scriptedasker.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// What the tests of the history page's tools share: a stored case opened on that page, and its tools run.
namespace rivola::test::historytools {

using test::Texts;

template <typename T> T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void typeInto(QWidget* field, const char* text);
std::vector<T_RIREKI_REC> FiveRows();

class HistoryToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        EnsureTables(folder());
        SetDatabaseFolder(folder());
    }

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // The wizard on the history page of a stored case at 29.2 % with the rows.
    std::unique_ptr<CaseWizard> openHistoryPage(const std::vector<T_RIREKI_REC>& rows, DayNumber startDay = 0)
    {
        CaseAttributes attributes;
        attributes.SEQ = 1;
        attributes.GYOSYA_NAME = "テスト金融";
        attributes.NAME = "山田太郎";
        attributes.RIRITSU = 29.2;
        attributes.START_DAY = startDay;
        SaveCase(folder(), attributes, rows);
        auto wizard = std::make_unique<CaseWizard>(
            1, WizardMode::Change, folder(), [](const std::exception& error) { ADD_FAILURE() << error.what(); });
        EXPECT_TRUE(wizard->Open());
        test::ShowActive(wizard.get());
        const int pages = startDay != 0 ? 5 : 4;
        for (int i = 0; i < pages; ++i)
            child<QPushButton>(wizard.get(), "NextBtn")->click();
        EXPECT_EQ(wizard->currentPage()->objectName(), QStringLiteral("TabSheet4"));
        return wizard;
    }

    // Opens a tool by its button and runs the steps in its modal dialog; a dialog still open
    // afterwards is closed without a question. Returns the dialog's result.
    template <typename Dialog>
    int runTool(CaseWizard& wizard, const char* button, const std::function<void(Dialog&)>& steps)
    {
        bool ran = false;
        int result = -1;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << button;
            ran = true;
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            QObject::connect(dialog, &QDialog::finished, [&](int code) { result = code; });
            steps(*dialog);
            if (dialog->isVisible())
                dialog->done(-2);
        });
        child<QPushButton>(&wizard, button)->click();
        EXPECT_TRUE(ran) << button << " opened no dialog";
        return result;
    }

    // The texts of columns 1 to 4 of a grid line.
    static QStringList line(const CaseWizard& wizard, int n)
    {
        QStringList texts;
        for (int column = 1; column <= 4; ++column)
            texts << wizard.historyGrid()->gridModel()->cell(n, column);
        return texts;
    }
    static std::vector<T_RIREKI_REC> rows(const CaseWizard& wizard)
    {
        std::vector<T_RIREKI_REC> list;
        for (std::size_t i = 0; i < wizard.historyList().size(); ++i)
            list.push_back(wizard.historyList()[i]);
        return list;
    }
    static QString total(const CaseWizard& wizard, const char* name)
    {
        return child<NumberEdit>(&wizard, name)->Text();
    }
    static void click(const QWidget* dialog, const char* name) { child<QAbstractButton>(dialog, name)->click(); }

    QTemporaryDir m_dir;
    // A fresh record of the messages for the next case.
    void newAsker()
    {
        m_asker.reset();
        m_asker = std::make_unique<test::ScriptedAsker>();
    }

    std::unique_ptr<test::ScriptedAsker> m_asker = std::make_unique<test::ScriptedAsker>();
};

} // namespace rivola::test::historytools
