#pragma once

// A broker dialog opener for tests: it opens every requested dialog under a parent the test
// gives (null by default) and counts the requests, so a test sees that a caller asked the
// user interface instead of picking a window itself.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <memory>

#include "marketdata/ibrokerdialogopener.h"

class RecordingDialogOpener : public IBrokerDialogOpener
{
public:
    explicit RecordingDialogOpener(QWidget *parent = nullptr)
        : m_parent(parent)
    {
    }

    QDialog *openDialog(const DialogMaker &make) override
    {
        ++m_requests;
        QDialog *dialog = make(m_parent);
        if (dialog)
            dialog->show();
        m_lastDialog = dialog;
        return dialog;
    }

    int requests() const { return m_requests; }
    QDialog *lastDialog() const { return m_lastDialog; }

private:
    QPointer<QWidget> m_parent;
    QPointer<QDialog> m_lastDialog;
    int m_requests = 0;
};

// A broker dialog that opens while another window of the program is active, as when the user
// works elsewhere. The opener, when the test hands it in, parents every dialog to `host`.
struct DialogOpenerScene
{
    QWidget active;
    QWidget host;
    std::shared_ptr<RecordingDialogOpener> opener = std::make_shared<RecordingDialogOpener>(&host);

    void activate()
    {
        active.show();
        QApplication::setActiveWindow(&active);
        QVERIFY(QTest::qWaitForWindowActive(&active));
        QCOMPARE(QApplication::activeWindow(), &active);
    }

    // Through the opener under `host`, or else a window of its own; submitted at once or not.
    void verifyOpened(QDialog *dialog, bool withOpener, bool submitted) const
    {
        QVERIFY(dialog);
        QCOMPARE(opener->requests(), withOpener ? 1 : 0);
        QCOMPARE(dialog->parentWidget(), withOpener ? const_cast<QWidget *>(&host) : nullptr);
        QCOMPARE(dialog->result() == QDialog::Accepted, submitted);
    }
};
