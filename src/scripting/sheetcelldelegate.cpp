/*
 * Decides whether an in-cell editor's text is written to the model. eventFilter notes the editor
 * in which a committing key was pressed; setModelData uses up that note or, without one, compares
 * the text with the cell's.
 */
#include "scripting/sheetcelldelegate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QWidget>

SheetCellDelegate::SheetCellDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

bool SheetCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Seen before the base class commits: for Return it commits later, from the event loop.
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            m_committedByKey = object;
            break;
        default:
            break;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void SheetCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const bool byKey = m_committedByKey == editor;
    // The note serves one commit, so a later loss of focus in this editor is judged by its text
    // again.
    if (byKey)
        m_committedByKey.clear();
    if (!byKey) {
        // The user property is the one a widget edits, so this fits other editors than a line
        // edit.
        const QByteArray property = editor->metaObject()->userProperty().name();
        const QString typed = editor->property(property.constData()).toString();
        if (typed == index.data(Qt::EditRole).toString())
            return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
