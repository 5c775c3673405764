#pragma once

// The list of level rows with Add, Clean Up and Remove All. Rows are made without a parent
// and given to the rows layout; levels() reads them back in the order they were made (the
// rows of the last setLevels, then added rows oldest first), whatever order they show in.

#include <QVector>
#include <QWidget>

#include "plot/styledlevel.h"

class QDoubleValidator;
class QVBoxLayout;
class StyledLevelEditWidget;

class StyledLevelListEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StyledLevelListEditWidget(QWidget *parent = nullptr);

    QVector<StyledLevel> levels() const;
    // Replaces every row (old rows are deleted at once) by one row per level, in order.
    void setLevels(const QVector<StyledLevel> &levels);
    // The rows in display order.
    QVector<StyledLevelEditWidget *> rows() const;

public slots:
    // A new level (value 0, no colour, width 1, solid, shown) at the top.
    void addLevel();
    // "Clean Up": ascending by value, one level per value (a shown one where there is one).
    void sortLevels();
    void removeAllLevels();
    void enableStrokeStyleEditWidget(bool enable);

private:
    StyledLevelEditWidget *createLevelRow(const StyledLevel &level);

    QVBoxLayout *m_rowsLayout;
    QDoubleValidator *m_validator;
    bool m_strokeEditEnabled = true;
};
