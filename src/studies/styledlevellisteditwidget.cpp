/*
 * Keeps levels as row widgets, with no separate list behind them: setLevels builds rows from data
 * and levels() reads the data back out of them. Placing a row in m_rowsLayout makes it a direct
 * child of this widget, and levels(), setLevels and enableStrokeStyleEditWidget find rows by that
 * parentage, while rows() walks the layout instead. Clean Up and Remove All both end in setLevels,
 * so they rebuild the rows rather than move them.
 */
#include "studies/styledlevellisteditwidget.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "studies/styledleveleditwidget.h"
#include "widgets/styleeditors/strokestyleeditwidget.h"

StyledLevelListEditWidget::StyledLevelListEditWidget(QWidget *parent)
    : QWidget(parent)
    , m_rowsLayout(new QVBoxLayout)
    , m_validator(new QDoubleValidator(this))
{
    auto *add = new QPushButton(tr("Add"), this);
    auto *more = new QPushButton(tr("More"), this);
    more->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *menu = new QMenu(more);
    QAction *cleanUp = menu->addAction(tr("Clean Up"));
    QAction *removeAll = menu->addAction(tr("Remove All"));
    more->setMenu(menu);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(more);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(m_rowsLayout, 1);
    // The large stretch below takes nearly all spare height (100 parts to 1), so a few rows stay
    // packed under the buttons.
    layout->addStretch(100);

    connect(add, &QPushButton::clicked, this, &StyledLevelListEditWidget::addLevel);
    connect(cleanUp, &QAction::triggered, this, &StyledLevelListEditWidget::sortLevels);
    connect(removeAll, &QAction::triggered, this, &StyledLevelListEditWidget::removeAllLevels);
}

// The row has no parent yet, so the caller must put it into m_rowsLayout; the caller also applies
// m_strokeEditEnabled.
StyledLevelEditWidget *StyledLevelListEditWidget::createLevelRow(const StyledLevel &level)
{
    auto *row = new StyledLevelEditWidget;
    row->checkBox()->setChecked(level.enabled);
    // Written and later parsed with the widget's own locale, so a decimal comma survives the round
    // trip. Six significant digits are kept: 0.1234567 becomes 0.123457.
    row->lineEdit()->setText(locale().toString(level.value, 'g', 6));
    row->strokeStyleEditWidget()->setColor(level.color);
    row->strokeStyleEditWidget()->setWidth(level.width);
    row->strokeStyleEditWidget()->setPenStyle(level.style);
    row->lineEdit()->setValidator(m_validator);
    // The row itself sends this signal, so it is deleted from the event loop and not while its own
    // signal is still running.
    connect(row, &StyledLevelEditWidget::removeButtonClicked, row, &QObject::deleteLater);
    return row;
}

QVector<StyledLevel> StyledLevelListEditWidget::levels() const
{
    QVector<StyledLevel> out;
    for (StyledLevelEditWidget *row : findChildren<StyledLevelEditWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        StyledLevel level;
        bool ok = false;
        const double value = locale().toDouble(row->lineEdit()->text(), &ok);
        // Text that does not parse, such as an empty field, counts as level 0; the row is not
        // skipped.
        level.value = ok ? value : 0.0;
        level.enabled = row->checkBox()->isChecked();
        level.color = row->strokeStyleEditWidget()->color();
        level.width = row->strokeStyleEditWidget()->width();
        level.style = row->strokeStyleEditWidget()->penStyle();
        out << level;
    }
    return out;
}

QVector<StyledLevelEditWidget *> StyledLevelListEditWidget::rows() const
{
    QVector<StyledLevelEditWidget *> out;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto *row = qobject_cast<StyledLevelEditWidget *>(m_rowsLayout->itemAt(i)->widget()))
            out << row;
    }
    return out;
}

void StyledLevelListEditWidget::setLevels(const QVector<StyledLevel> &levels)
{
    for (StyledLevelEditWidget *row : findChildren<StyledLevelEditWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        m_rowsLayout->removeWidget(row);
        // Deleted at once because a row waiting for deleteLater would still be a child, and
        // levels() would count it beside the new ones.
        delete row;
    }
    for (const StyledLevel &level : levels) {
        StyledLevelEditWidget *row = createLevelRow(level);
        row->strokeStyleEditWidget()->setEnabled(m_strokeEditEnabled);
        m_rowsLayout->addWidget(row);
    }
}

void StyledLevelListEditWidget::addLevel()
{
    StyledLevel level;
    level.value = 0.0;
    level.width = 1.0;
    level.style = Qt::SolidLine;
    level.enabled = true;
    StyledLevelEditWidget *row = createLevelRow(level);
    row->checkBox()->setChecked(true);
    row->strokeStyleEditWidget()->setEnabled(m_strokeEditEnabled);
    m_rowsLayout->insertWidget(0, row);
}

void StyledLevelListEditWidget::sortLevels()
{
    QVector<StyledLevel> list = levels();
    // Shown levels sort before hidden ones of equal value, because std::unique keeps the first of
    // each run. For 5 hidden, 3 shown, 5 shown the order becomes 3, 5 shown, 5 hidden, and the
    // hidden 5 is dropped.
    std::sort(list.begin(), list.end(), [](const StyledLevel &a, const StyledLevel &b) {
        if (a.value != b.value)
            return a.value < b.value;
        return a.enabled && !b.enabled;
    });
    const auto last = std::unique(list.begin(), list.end(),
                                  [](const StyledLevel &a, const StyledLevel &b) { return a.value == b.value; });
    list.erase(last, list.end());
    setLevels(list);
}

void StyledLevelListEditWidget::removeAllLevels()
{
    setLevels({});
}

void StyledLevelListEditWidget::enableStrokeStyleEditWidget(bool enable)
{
    // Remembered as well as applied, so that rows made later by addLevel or setLevels get the same
    // state.
    m_strokeEditEnabled = enable;
    for (StyledLevelEditWidget *row : findChildren<StyledLevelEditWidget *>(QString(), Qt::FindDirectChildrenOnly))
        row->strokeStyleEditWidget()->setEnabled(enable);
}
