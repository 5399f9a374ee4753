#pragma once

#include "recalcui/gridcells.h"
#include "recalcui/typedgriddate.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>

#include <functional>

namespace rivola {

// Edits one cell: the date as digits and "/" (six or eight digits, see TypedGridDate), the others
// as free text. Tab, Enter and the down arrow in an editor hand the key to the grid, which commits
// the line.
class HistoryCellDelegate : public GridCellDelegate {
public:
    HistoryCellDelegate(QObject* parent, std::function<void(QWidget* editor, int key)> commitKey)
        : GridCellDelegate(parent)
        , m_commitKey(std::move(commitKey))
    {
    }

    QWidget* openEditor() const { return m_editor; }
    // Ctrl+K in an editor marks the row (in a line edit it would delete to the end of the line).
    void setMarkKey(std::function<void()> markKey) { m_markKey = std::move(markKey); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // No "00/00/00" input mask: it would silently drop the last two digits of yyyymmdd.
        if (index.column() == 1) {
            editor->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), editor));
            editor->setMaxLength(10);
        } else {
            editor->setAlignment(Qt::AlignRight);
        }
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
        const QString text = static_cast<QLineEdit*>(editor)->text();
        return index.column() == 1 ? TypedGridDate(text) : text;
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
            if (m_markKey && QKeySequence(key->keyCombination()) == QKeySequence(Qt::CTRL | Qt::Key_K)) {
                m_markKey();
                return true;
            }
        }
        return GridCellDelegate::eventFilter(object, event);
    }

private:
    std::function<void(QWidget*, int)> m_commitKey;
    std::function<void()> m_markKey;
    mutable QPointer<QWidget> m_editor;
};

} // namespace rivola
