#pragma once

// One row of the level list editor: whether the level shows, its value, its stroke, and a
// button that asks for the row's removal.

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QToolButton;
class StrokeStyleEditWidget;

class StyledLevelEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StyledLevelEditWidget(QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return m_checkBox; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    StrokeStyleEditWidget *strokeStyleEditWidget() const { return m_strokeStyleEdit; }
    QToolButton *removeButton() const { return m_removeButton; }

signals:
    void removeButtonClicked(StyledLevelEditWidget *w);

private slots:
    void onRemoveButtonClicked();

private:
    QCheckBox *m_checkBox;
    QLineEdit *m_lineEdit;
    StrokeStyleEditWidget *m_strokeStyleEdit;
    QToolButton *m_removeButton;
};
