#pragma once

// A document plug-in for tst_aboutdialog, loaded from a folder of the test's own.

#include <QObject>

#include "app/about/documentinterface.h"

class TestDocumentPlugin : public QObject, public DocumentInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DocumentInterface_iid FILE "testdocumentplugin.json")
    Q_INTERFACES(DocumentInterface)

public:
    QString name() const override;
    QStringList keys() const override;
    QString text(const QString &key) const override;
    QWidget *create(const QString &key) override;
};
