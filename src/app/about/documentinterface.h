#pragma once

// What a document plug-in offers the program: a Qt plug-in in the "plugins" folder beside the
// program whose root object implements this interface. The plug-in's metadata object
// "MetaData" describes it: "name", "version", "keys" (the document kinds it creates) and
// "texts" (a display text per key, by position). The main window creates documents through
// create(); the about box only lists the plug-ins.
//
// Plug-ins are recognised by the interface identifier below. Changing the operations or their
// order breaks every plug-in built against the old ones: give the identifier a new version.

#include <QString>
#include <QStringList>
#include <QtPlugin>

class QWidget;

class DocumentInterface
{
public:
    virtual ~DocumentInterface() = default;

    // The plug-in's own description, matching its metadata.
    virtual QString name() const = 0;
    virtual QStringList keys() const = 0;
    // The display text of a document kind; empty for a key the plug-in does not know.
    virtual QString text(const QString &key) const = 0;

    // A new, parentless widget for a document of the kind key, or null.
    virtual QWidget *create(const QString &key) = 0;
};

#define DocumentInterface_iid "example.corvexa.orvane.DocumentInterface/1.0"
Q_DECLARE_INTERFACE(DocumentInterface, DocumentInterface_iid)
