/*
 * Remembers the account text picked in a combo box and selects its row again whenever the model
 * inserts rows or is reset.
 */
#include "trading_gui/accountchoice.h"

#include <QAbstractItemModel>
#include <QComboBox>

AccountChoice::AccountChoice(QComboBox *box)
    : QObject(box)
    , m_box(box)
{
    // Only a user's pick emits activated; setCurrentIndex and model changes do not, so the box
    // falling back to its first row leaves the choice intact.
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this] { m_chosen = m_box->currentText(); });
}

void AccountChoice::setModel(QAbstractItemModel *model, int accountColumn)
{
    if (m_box->model() != model) {
        // After the box's own handlers, which pick the first row.
        m_box->setModel(model);
        connect(model, &QAbstractItemModel::rowsInserted, this, &AccountChoice::putBack);
        connect(model, &QAbstractItemModel::modelReset, this, &AccountChoice::putBack);
    }
    m_box->setModelColumn(accountColumn);
}

void AccountChoice::settle()
{
    putBack();
    if (m_box->currentText().isEmpty() && m_box->count() > 0)
        m_box->setCurrentIndex(0);
    if (!m_box->currentText().isEmpty())
        m_chosen = m_box->currentText();
}

void AccountChoice::putBack()
{
    // A row not there yet gives -1, and the box stays as it is.
    const int row = m_chosen.isEmpty() ? -1 : m_box->findText(m_chosen);
    if (row >= 0 && row != m_box->currentIndex())
        m_box->setCurrentIndex(row);
}
