#pragma once

#include <QDialog>
#include <QString>

class QToolButton;
class QVBoxLayout;

namespace rivola {

class CaseEditor;
class HistoryGrid;

// What a tool of the history page works on: the window it opens over, the case being edited and
// the grid that shows its history.
struct HistoryToolTarget {
    QWidget* window = nullptr;
    CaseEditor* editor = nullptr;
    HistoryGrid* grid = nullptr;
};

// What the three tools of the history page share: a grey tool bar with the action button
// (SBSave, disabled when the dialog opens) and "閉じる(&C)" (SpeedButton1), a fixed size, a place
// at the wizard's lower right corner, and Enter moving the focus to the next field. A dialog whose
// typed values can be left unapplied asks on closing whether to apply them first.
class HistoryToolDialog : public QDialog {
    Q_OBJECT

public:
    QToolButton* saveButton() const { return m_saveButton; }

    // Fixes the size to the contents, at least wide enough for the caption in the title bar, then
    // places the dialog so that its right edge meets the window's right edge and its bottom edge
    // lies 30 pixels above the window's bottom edge.
    void placeOnWizard();

    // Closing: with pendingInput() asks whether to apply first (Yes applies and closes accepted,
    // No closes without applying, Cancel stays open).
    void reject() override;

protected:
    HistoryToolDialog(
        const HistoryToolTarget& target, const QString& name, const QString& caption, const QString& saveCaption);

    // The layout below the tool bar, for the dialog's fields.
    QVBoxLayout* body() const { return m_body; }
    CaseEditor& editor() const { return *m_target.editor; }
    HistoryGrid& grid() const { return *m_target.grid; }

    // The action button was pressed.
    virtual void SBSaveClick() = 0;
    // True when typed values have not been applied; with the question to ask about them.
    virtual bool pendingInput() const { return false; }
    virtual QString pendingQuestion() const { return {}; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HistoryToolTarget m_target;
    QVBoxLayout* m_body = nullptr;
    QToolButton* m_saveButton = nullptr;
};

} // namespace rivola
