#pragma once

// Edits the curves of one study, one foldable editor per curve, stacked at the top.

#include <QList>
#include <QVector>
#include <QWidget>

#include "widgets/styleeditors/curvestyleinfo.h"

class CurveStyleEditWidget;
class QVBoxLayout;

class CurveStyleListEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CurveStyleListEditWidget(QWidget *parent = nullptr);

    void setCurveStyles(const QList<CurveStyleInfo> &styles);
    QList<CurveStyleInfo> curveStyles() const;
    // Shows the value in one row; an index outside the rows does nothing.
    void setCurveStyle(int index, const CurveStyleInfo &style);
    QVector<CurveStyleEditWidget *> rows() const { return m_rows; }

private:
    static void show(CurveStyleEditWidget *row, const CurveStyleInfo &style);

    QVBoxLayout *m_rowsLayout;
    QVector<CurveStyleEditWidget *> m_rows;
};
