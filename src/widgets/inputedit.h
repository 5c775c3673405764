#pragma once

// An inline input row: a caption over a line edit with OK and Cancel buttons. Both buttons
// close the row through signalClose(), which the owner ties to the container that shows it.

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

class InputEdit : public QWidget
{
    Q_OBJECT

public:
    explicit InputEdit(QWidget *parent = nullptr);

    void setLabelText(const QString &text);
    void setText(const QString &text);

    QLabel *label() const { return m_label; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QToolButton *okButton() const { return m_okButton; }
    QToolButton *cancelButton() const { return m_cancelButton; }

signals:
    // Only from the OK button; Return in the line edit accepts without it.
    void accepted();
    void accepted(QString text);
    void rejected();
    void signalClose(bool close);

public slots:
    void accept();
    void reject();

private:
    QLabel *m_label;
    QLineEdit *m_lineEdit;
    QToolButton *m_okButton;
    QToolButton *m_cancelButton;
};
