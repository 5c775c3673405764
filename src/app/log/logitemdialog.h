#pragma once

// Read-only view of one log record, bound to the log model so it shows the row as the
// table does.

#include <QDialog>

class QAbstractItemModel;
class QDataWidgetMapper;
class QDialogButtonBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kestal {

class LogItemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogItemDialog(QWidget *parent = nullptr);
    ~LogItemDialog() override;

    void setModel(QAbstractItemModel *model);
    void setCurrentIndex(int row);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setupUi();
    void retranslateUi();

    QLabel *m_loggedLabel = nullptr;
    QLineEdit *m_loggedEdit = nullptr;
    QPlainTextEdit *m_textEdit = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QDataWidgetMapper *m_mapper = nullptr;
};

} // namespace kestal
