#pragma once

// What a document plug-in offers the main window. The plug-in names its document keys in its
// metadata ("name", "keys" and optionally "texts"); the window makes one Extensions entry per
// key and asks create() for the widget when the entry is chosen. The first three operations
// are for the plug-in's other hosts; the window calls only create().

#include <QString>
#include <QtPlugin>

class QWidget;

class DocumentInterface
{
public:
    virtual ~DocumentInterface() = default;
    virtual QString name() const = 0;
    virtual QStringList keys() const = 0;
    virtual QString text(const QString &key) const = 0;
    // A new widget for the document key, or null.
    virtual QWidget *create(const QString &key) = 0;
};

#define DocumentInterface_iid "com.corvexa.Orvane.DocumentInterface/1.0"
Q_DECLARE_INTERFACE(DocumentInterface, DocumentInterface_iid)
