#pragma once

#include "recalcui/gridcells.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace rivola {

// Edits one cell: the date through the "yy/mm/dd" mask, the others as free text. Tab, Enter and
// the down arrow in an editor hand the key to the grid, which commits the line.
class HistoryCellDelegate : public GridCellDelegate {
public:
    HistoryCellDelegate(QObject* parent, std::function<void(QWidget* editor, int key)> commitKey)
        : GridCellDelegate(parent)
        , m_commitKey(std::move(commitKey))
    {
    }

    QWidget* openEditor() const { return m_editor; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (index.column() == 1)
            editor->setInputMask(QStringLiteral("00/00/00;*"));
        else
            editor->setAlignment(Qt::AlignRight);
        editor->installEventFilter(const_cast<HistoryCellDelegate*>(this));
        m_editor = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    // The text the editor would write into its cell.
    QString editorText(QWidget* editor, const QModelIndex& index) const
    {
        auto* line = static_cast<QLineEdit*>(editor);
        // The mask's blanks are kept as spaces, so the untouched mask reads "  /  /  ".
        if (index.column() == 1)
            return line->displayText().replace(QLatin1Char('*'), QLatin1Char(' '));
        return line->text();
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, editorText(editor, index), Qt::EditRole);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (m_editor == editor)
            m_editor = nullptr;
        GridCellDelegate::destroyEditor(editor, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int code = key->key();
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain
                && (code == Qt::Key_Tab || code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Down)) {
                m_commitKey(static_cast<QWidget*>(object), code);
                return true;
            }
        }
        return GridCellDelegate::eventFilter(object, event);
    }

private:
    std::function<void(QWidget*, int)> m_commitKey;
    mutable QPointer<QWidget> m_editor;
};

} // namespace rivola
