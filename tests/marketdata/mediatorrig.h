#pragma once

// What the tests of the two broker-row mediators (orders, positions) share: a mediator wired
// to a stand-in for the broker's row store and to a recording broker widget factory, as the
// application wires it to the real ones, and the check of the dialog a request opened.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <memory>

#include "support/fakebrokerwidgetfactory.h"
#include "support/recordingdialogopener.h"

template<class Mediator, class Table>
struct MediatorRig
{
    // The broker's factory: stop and limit dialogs of their own (capabilities 6).
    std::shared_ptr<FakeBrokerWidgetFactory> factory =
        std::make_shared<FakeBrokerWidgetFactory>(IBrokerWidgetFactory::Capabilities(6));
    Table table;
    Mediator mediator{factory, nullptr};

    // `follow` is the mediator's followOrderTable or followTradeTable for the stand-in.
    explicit MediatorRig(void (Mediator::*follow)(Table *)) { (mediator.*follow)(&table); }

    // The factory was asked for exactly `call`, and the dialog is open or was submitted at once.
    void verifyDialog(const QString &call, bool submitted) const
    {
        QCOMPARE(factory->calls(), QStringList{call});
        QDialog *dialog = factory->lastDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->isVisible(), !submitted);
        QCOMPARE(dialog->result() == QDialog::Accepted, submitted);
    }

    // Another window is active; the mediator gets the scene's opener when `withOpener`. False
    // when the window could not be activated (the test has failed then).
    bool openDialogsFrom(DialogOpenerScene &scene, bool withOpener)
    {
        scene.activate();
        if (QTest::currentTestFailed())
            return false;
        if (withOpener)
            mediator.setDialogOpener(scene.opener);
        return true;
    }
};

// The ids of records in their order.
template<class Record>
QStringList recordIds(const QList<Record> &records, QString Record::*id)
{
    QStringList result;
    for (const Record &record : records)
        result.append(record.*id);
    return result;
}
