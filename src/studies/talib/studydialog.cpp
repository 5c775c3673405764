/*
 * Lets the user pick a TA-Lib function from a filtered two-level tree. Text typed in the filter
 * goes to the proxy, which refilters and then asks the tree to expand. Enter in the filter and the
 * Apply button go through currentOrTopRow, activating a row passes its index directly, and all of
 * them meet in acceptItem, which emits indicatorSelected and so closes the dialog.
 */
#include "studies/talib/studydialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegExp>
#include <QTreeView>
#include <QVBoxLayout>

#include "widgets/lineedit.h"
#include "studies/talib/tafunctreemodel.h"
#include "studies/talib/talib.h"

// --- filter --------------------------------------------------------------------------------

void IndicatorBrowserProxyModel::setFilterRegExp(const QString &pattern)
{
    // The base class takes case sensitivity from the expression, so the current setting is passed
    // on or it would be lost with each new pattern.
    QSortFilterProxyModel::setFilterRegExp(QRegExp(pattern, filterCaseSensitivity()));
    // Sent after the refilter, so that groups which have just come back are expanded too.
    emit expandAll();
}

bool IndicatorBrowserProxyModel::functionAccepted(int sourceRow, const QModelIndex &sourceParent) const
{
    const QRegExp pattern = filterRegExp();
    // An unbalanced pattern matches nothing rather than everything.
    if (!pattern.isValid())
        return false;
    for (int column = 0; column < sourceModel()->columnCount(sourceParent); ++column) {
        const QString text = sourceModel()->index(sourceRow, column, sourceParent).data().toString();
        // One matching column is enough, and an empty pattern matches any text, so clearing the
        // filter brings back all functions.
        if (text.contains(pattern))
            return true;
    }
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

bool IndicatorBrowserProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // A valid parent means a function row; top-level rows are groups and are judged by their
    // functions below. A group with three functions stays if one matches, and a group with none is
    // hidden even without a filter.
    if (sourceParent.isValid())
        return functionAccepted(sourceRow, sourceParent);
    const QModelIndex group = sourceModel()->index(sourceRow, 0, sourceParent);
    const int functions = sourceModel()->rowCount(group);
    for (int row = 0; row < functions; ++row) {
        if (functionAccepted(row, group))
            return true;
    }
    return false;
}

// --- dialog --------------------------------------------------------------------------------

StudyDialog::StudyDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Insert Study"));
    m_filter = new LineEdit(this);
    m_filter->setPlaceholderText(tr("Filter studies"));
    m_filter->installEventFilter(this);

    m_library = new TALib(this);
    m_model = new TAFuncTreeModel(this);
    m_model->setTALib(m_library);
    m_proxy = new IndicatorBrowserProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_tree = new QTreeView(this);
    m_tree->setModel(m_proxy);
    m_tree->setAlternatingRowColors(true);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Needed once here because the proxy asks for expansion only when the filter changes.
    m_tree->expandAll();

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Close, Qt::Horizontal, this);
    // Enter belongs to the filter field: no button may take it as the dialog's default and
    // close the dialog when the filter chose nothing.
    for (QAbstractButton *button : m_buttonBox->buttons()) {
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setAutoDefault(false);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_tree);
    layout->addWidget(m_buttonBox);

    connect(m_filter, &QLineEdit::returnPressed, this, &StudyDialog::firstIndicatorSelected);
    connect(m_filter, &QLineEdit::textChanged, m_proxy, &IndicatorBrowserProxyModel::setFilterRegExp);
    connect(m_tree, &QTreeView::activated, this, &StudyDialog::acceptItem);
    connect(m_proxy, &IndicatorBrowserProxyModel::expandAll, m_tree, &QTreeView::expandAll);
    // Apply has its own role and triggers neither accepted nor rejected, so it is picked out of
    // clicked.
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &StudyDialog::onClicked);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QWidget::close);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    // Connected before a caller can connect, so with direct connections accept() has already run
    // when the caller's slot receives the name.
    connect(this, &StudyDialog::indicatorSelected, this, &QDialog::accept);
}

QSize StudyDialog::sizeHint() const
{
    return QSize(600, 450);
}

// Prefers the selection, then the row at the top of the viewport. If that is a group, its first
// function is taken: with "sma" typed and nothing selected, Enter chooses the first match. An
// empty tree gives an invalid index, which acceptItem ignores.
QModelIndex StudyDialog::currentOrTopRow() const
{
    QModelIndex index;
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        index = selected.first();
    else
        index = m_tree->indexAt(QPoint(0, 0));
    // Children hang under column 0, so the question is put to that column whichever one was
    // selected.
    if (index.isValid() && m_proxy->hasChildren(index.sibling(index.row(), 0)))
        index = m_proxy->index(0, 0, index.sibling(index.row(), 0));
    return index;
}

void StudyDialog::acceptItem(const QModelIndex &index)
{
    if (!index.isValid() || !index.parent().isValid())
        return;
    // The name is in column 0, though the activated cell may be in another column.
    const QModelIndex first = index.sibling(index.row(), 0);
    if (m_proxy->hasChildren(first))
        return;
    emit indicatorSelected(first.data().toString());
}

void StudyDialog::firstIndicatorSelected()
{
    acceptItem(currentOrTopRow());
}

void StudyDialog::onClicked(QAbstractButton *button)
{
    if (m_buttonBox->buttonRole(button) == QDialogButtonBox::ApplyRole)
        acceptItem(currentOrTopRow());
}

bool StudyDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Shift+Tab arrives as Key_Backtab and keeps its usual meaning.
        if (key == Qt::Key_Tab || key == Qt::Key_Down) {
            m_tree->setFocus();
            const QModelIndex top = m_tree->indexAt(QPoint(0, 0));
            if (top.isValid())
                m_tree->setCurrentIndex(top);
            // Swallowed, or Tab would go on to move the focus a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
