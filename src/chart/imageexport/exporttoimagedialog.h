#pragma once

// The "Export To Image" dialog of the main window: renders the active chart window or the
// whole workspace (every sub-window at its place, scaled) into a picture, optionally with an
// identity plate and an attribution strip, previews it live, saves it or copies it. Printing
// and the print preview use the same workspace rendering without showing the dialog.
//
// The controls keep the dialog's whole state; the settings group "export" is read when the
// dialog is made and written when it goes, so every closing remembers the choices.

#include <QDialog>
#include <QImage>
#include <QPointer>

#include "app/facade/appservices.h"
#include "app/workspace/workspacewidget.h"
#include "chart/imageexport/exportcomposition.h"

class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTAChartChart;
class QTimer;


class ExportToImageDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(WorkspaceWidget *workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)

public:
    enum Source { ActiveWorkspace = 0, ActiveChart = 1 };

    // The services give the settings file the choices are kept in, the colour scheme of a
    // workspace picture, the application's title and the log of failed saves.
    explicit ExportToImageDialog(const AppServices &services, QWidget *parent = nullptr);
    ~ExportToImageDialog() override;

    WorkspaceWidget *workspace() const { return m_workspace; }
    // A null image gives the built-in plate.
    void setIdentityPlate(const QImage &image);
    QImage identityPlate() const { return m_identityPlate; }

    // The picture of the chosen source as Save and Copy make it; null without a source.
    QImage renderImage() const;
    QSize outputSize() const;
    imageexport::Composition composition() const;
    // The file name Save offers.
    static QString proposedFilePath();

signals:
    void workspaceChanged();

public slots:
    void setWorkspace(WorkspaceWidget *workspace);
    void renderWorkspace(QPainter *painter, QSize size);
    void renderWorkspace(QPrinter *printer);

private slots:
    void copyToClipboard();
    void exportToFile();
    void updatePreview();
    bool exportWorkspace(QString filename);
    bool exportChart(QString filename);
    void on_identityPlatePreview_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void connectPreviewTriggers();
    void readSettings();
    void writeSettings() const;
    QTAChartChart *activeChart() const;
    QImage renderSource(Source source) const;
    bool saveImage(Source source, const QString &filename);
    QString attributionText() const;

    const AppServices m_services;
    QPointer<WorkspaceWidget> m_workspace;
    QTimer *m_previewTimer = nullptr;
    QImage m_identityPlate;

    QScrollArea *m_previewArea = nullptr;
    QLabel *m_preview = nullptr;
    QComboBox *m_from = nullptr;
    QGroupBox *m_imageSizeGroup = nullptr;
    QComboBox *m_size = nullptr;
    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
    QGroupBox *m_identityPlateGroup = nullptr;
    QPushButton *m_identityPlatePreview = nullptr;
    QSpinBox *m_plateOpacity = nullptr;
    QSpinBox *m_plateScale = nullptr;
    QSpinBox *m_plateX = nullptr;
    QSpinBox *m_plateY = nullptr;
    QGroupBox *m_attributionGroup = nullptr;
    QLineEdit *m_attribution = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
