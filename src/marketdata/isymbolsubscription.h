#pragma once

// The editable subscription list behind the broker-neutral symbol subscription dialog: a
// model with check boxes whose changes stay pending until applyChanges(), which ends with
// finished() once the broker has taken them (at once or later, as the broker can).

#include <QObject>
#include <QString>

class QAbstractItemModel;

namespace cxgui {

class ISymbolSubscription : public QObject
{
    Q_OBJECT

public:
    explicit ISymbolSubscription(QObject *parent = nullptr) : QObject(parent) {}

    // Owned by the subscription object.
    virtual QAbstractItemModel *model() const = 0;
    virtual void applyChanges() = 0;
    virtual bool hasChanges() const = 0;

public slots:
    // A slot, so that the dialog's filter line edit can be connected to it directly.
    virtual void setFilterString(const QString &text) = 0;

signals:
    // Before finished(), when the broker refused some or all of the changes, with its text.
    void applyFailed(QString error);
    void finished();
};

} // namespace cxgui
