#pragma once

// A broker dialog opener for tests: it opens every requested dialog under a parent the test
// gives (null by default) and counts the requests, so a test sees that a caller asked the
// user interface instead of picking a window itself.

#include <QDialog>
#include <QPointer>
#include <QWidget>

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
