#pragma once

// A line edit with a clear button inside its right edge, shown only while there is text.
// The text is padded on the right by the button's width, so typing never runs under it.

#include <QLineEdit>

class QToolButton;

class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit LineEdit(QWidget *parent = nullptr);

    QToolButton *clearButton() const { return m_clearButton; }

public slots:
    void updateClearButton(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_clearButton;
};
