#pragma once

// The account a trader chose in a combo box of the session's accounts, kept across the
// reloads a reconnection or a new login brings.

#include <QObject>
#include <QString>

class QAbstractItemModel;
class QComboBox;

class AccountChoice : public QObject
{
    Q_OBJECT
public:
    // Follows the box's choices; the box owns the object.
    explicit AccountChoice(QComboBox *box);

    // Shows the account column of the session's accounts. As rows arrive the box starts on
    // the first one, and the session says its tables are loaded only later: the chosen
    // account is put back as soon as its row is there, so that no order goes out on another.
    void setModel(QAbstractItemModel *model, int accountColumn);

    // Once the tables are loaded: the chosen account when it came back, else the first.
    void settle();

    QString chosen() const { return m_chosen; }

private:
    void putBack();

    QComboBox *m_box;
    QString m_chosen;
};
