/*
 * Turns the active workspace or its active chart into a picture to preview, copy or save.
 * composition() gathers the form's values, renderSource() passes them with a source renderer to
 * imageexport::compose(), and the preview, clipboard and file paths all use the resulting image.
 * Printing skips that composition and paints the panes straight onto the page. Changes to the
 * controls restart a short timer, so a burst of them costs one preview. Settings are read during
 * construction and written back by the destructor.
 */
#include "chart/imageexport/exporttoimagedialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/actions/applicationactions.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/qtachartchart.h"
#include "resources/resources.h"

namespace {

const QString kBuiltInPlate = QStringLiteral(":/icons/orvane.png");
// Milliseconds without a further change before the preview is drawn again.
constexpr int kPreviewDelay = 100;
constexpr int kMaxPixels = 16777215;

// Zero is allowed as a value; compose() then yields a null image, which the callers treat as
// nothing to show or save.
QSpinBox *pixelBox(const char *name, int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setSuffix(QStringLiteral(" px"));
    box->setRange(0, kMaxPixels);
    box->setValue(value);
    return box;
}

// A slider and a spin box that hold one percentage, kept equal both ways.
QSpinBox *percentRow(QGridLayout *grid, int row, const QString &label, const char *name, int value, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name) + QStringLiteral("Slider"));
    slider->setRange(0, 100);
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, 100);
    box->setSuffix(QStringLiteral(" %"));
    // The two connections do not run in circles, because setValue() emits nothing when the value
    // is unchanged: 16 in the box moves the slider to 16, which sets the box to 16 again, and
    // there it ends.
    QObject::connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
    QObject::connect(box, qOverload<int>(&QSpinBox::valueChanged), slider, &QSlider::setValue);
    // Set after connecting, so the slider takes the starting value too.
    box->setValue(value);
    grid->addWidget(new QLabel(label, parent), row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(box, row, 2);
    return box;
}

QString applicationTitle(ApplicationActions *actions)
{
    if (actions)
        return actions->applicationTitle();
    return QGuiApplication::applicationDisplayName();
}

} // namespace

// The order matters: the form has to exist before its controls are wired, and the preview timer
// before connectPreviewTriggers(), whose handler uses it. Reading the settings after that lets
// restored values schedule the first preview.
ExportToImageDialog::ExportToImageDialog(const AppServices &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
{
    // The built-in plate is loaded from a resource path, so the resources are registered first.
    orvane::initResources();
    buildForm();
    m_previewArea->setBackgroundRole(QPalette::Base);
    m_attribution->setPlaceholderText(attributionText());

    // Slots run in the order they were connected, so the dialog is already accepted and hidden
    // when exportToFile() opens the file chooser.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &ExportToImageDialog::exportToFile);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *copyButton = m_buttonBox->addButton(tr("Copy to Clipboard"), QDialogButtonBox::ActionRole);
    connect(copyButton, &QPushButton::clicked, this, &ExportToImageDialog::copyToClipboard);

    auto *copy = new QAction(tr("Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &ExportToImageDialog::copyToClipboard);
    auto *refresh = new QAction(tr("Update Preview"), this);
    refresh->setShortcut(QKeySequence::Refresh);
    connect(refresh, &QAction::triggered, this, &ExportToImageDialog::updatePreview);
    m_preview->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_preview->addAction(copy);
    m_preview->addAction(refresh);
    addAction(refresh);

    m_previewTimer = new QTimer(this);
    m_previewTimer->setInterval(kPreviewDelay);
    m_previewTimer->setSingleShot(true);
    connect(m_previewTimer, &QTimer::timeout, this, &ExportToImageDialog::updatePreview);
    connectPreviewTriggers();

    setIdentityPlate(QImage(kBuiltInPlate));
    readSettings();
    // The strip follows the settings only.
    m_attributionGroup->setEnabled(false);
    m_attribution->setReadOnly(true);
    // Connects on_identityPlatePreview_clicked() by matching the object name given in buildForm();
    // renaming either one silently drops the connection.
    QMetaObject::connectSlotsByName(this);
}

// Saving here covers each way of closing the dialog. The child widgets are still alive in this
// body, since QObject deletes them only afterwards.
ExportToImageDialog::~ExportToImageDialog()
{
    writeSettings();
}

// Creates the controls with their starting values, which stay in force for any key the settings
// file lacks. It connects nothing, so setting those values here starts no preview.
void ExportToImageDialog::buildForm()
{
    setWindowTitle(tr("Export To Image"));
    resize(976, 550);

    m_previewArea = new QScrollArea(this);
    m_previewArea->setObjectName(QStringLiteral("scrollArea"));
    m_previewArea->setWidgetResizable(true);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it; the settings widget is treated the same way.
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_previewArea->setWidget(m_preview);

    auto *settingsArea = new QScrollArea(this);
    settingsArea->setObjectName(QStringLiteral("scrollArea_2"));
    settingsArea->setWidgetResizable(true);
    auto *settings = new QWidget;
    auto *column = new QVBoxLayout(settings);

    auto *fromGroup = new QGroupBox(tr("Image From"), settings);
    fromGroup->setObjectName(QStringLiteral("groupBox_2"));
    m_from = new QComboBox(fromGroup);
    m_from->setObjectName(QStringLiteral("from"));
    // The order is part of the settings format: the index is compared with the Source values,
    // stored, and restored as an index. A new entry in front would change what saved files mean.
    m_from->addItems({tr("Active Workspace"), tr("Active Chart")});
    (new QVBoxLayout(fromGroup))->addWidget(m_from);
    column->addWidget(fromGroup);

    m_imageSizeGroup = new QGroupBox(tr("Image Size"), settings);
    m_imageSizeGroup->setObjectName(QStringLiteral("imageSizeGroup"));
    m_imageSizeGroup->setCheckable(true);
    // Unchecked means that the picture takes the size of its source on screen; see outputSize().
    m_imageSizeGroup->setChecked(false);
    auto *sizeGrid = new QGridLayout(m_imageSizeGroup);
    m_size = new QComboBox(m_imageSizeGroup);
    m_size->setObjectName(QStringLiteral("size"));
    m_size->addItem(tr("Custom"));
    m_width = pixelBox("width", 800, m_imageSizeGroup);
    m_height = pixelBox("height", 600, m_imageSizeGroup);
    sizeGrid->addWidget(m_size, 0, 0, 1, 2);
    sizeGrid->addWidget(new QLabel(tr("Width"), m_imageSizeGroup), 1, 0);
    sizeGrid->addWidget(m_width, 1, 1);
    sizeGrid->addWidget(new QLabel(tr("Height"), m_imageSizeGroup), 2, 0);
    sizeGrid->addWidget(m_height, 2, 1);
    column->addWidget(m_imageSizeGroup);

    m_identityPlateGroup = new QGroupBox(tr("Identity Plate"), settings);
    m_identityPlateGroup->setObjectName(QStringLiteral("identityPlateGroup"));
    m_identityPlateGroup->setCheckable(true);
    m_identityPlateGroup->setChecked(true);
    auto *plateGrid = new QGridLayout(m_identityPlateGroup);
    m_identityPlatePreview = new QPushButton(m_identityPlateGroup);
    m_identityPlatePreview->setObjectName(QStringLiteral("identityPlatePreview"));
    m_identityPlatePreview->setFlat(true);
    m_identityPlatePreview->setMinimumHeight(70);
    plateGrid->addWidget(m_identityPlatePreview, 0, 0, 1, 3);
    m_plateOpacity = percentRow(plateGrid, 1, tr("Opacity"), "identityPlateOpacity", 100, m_identityPlateGroup);
    m_plateScale = percentRow(plateGrid, 2, tr("Scale"), "identityPlateScale", 16, m_identityPlateGroup);
    m_plateX = percentRow(plateGrid, 3, tr("X"), "identityPlateX", 10, m_identityPlateGroup);
    m_plateY = percentRow(plateGrid, 4, tr("Y"), "identityPlateY", 70, m_identityPlateGroup);
    column->addWidget(m_identityPlateGroup);

    m_attributionGroup = new QGroupBox(tr("Attribution"), settings);
    m_attributionGroup->setObjectName(QStringLiteral("attributionGroup"));
    m_attributionGroup->setCheckable(true);
    m_attributionGroup->setChecked(true);
    m_attribution = new QLineEdit(m_attributionGroup);
    m_attribution->setObjectName(QStringLiteral("attribution"));
    (new QVBoxLayout(m_attributionGroup))->addWidget(m_attribution);
    column->addWidget(m_attributionGroup);
    column->addStretch();
    settingsArea->setWidget(settings);

    auto *top = new QHBoxLayout;
    top->addWidget(m_previewArea, 1);
    top->addWidget(settingsArea);

    // Save has the accept role and Close the reject role, which is how they reach the accepted()
    // and rejected() connections in the constructor.
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_buttonBox);
}

// Each control that affects the picture restarts the timer instead of drawing at once. A new
// control needs a connection here, or the preview will lag behind it.
void ExportToImageDialog::connectPreviewTriggers()
{
    // start() on a running timer begins the interval again, so dragging a slider renders only once
    // it has rested for 100 ms.
    const auto restart = [this] { m_previewTimer->start(); };
    connect(this, &ExportToImageDialog::workspaceChanged, this, restart);
    connect(m_from, qOverload<int>(&QComboBox::currentIndexChanged), this, restart);
    for (QGroupBox *group : {m_imageSizeGroup, m_identityPlateGroup, m_attributionGroup})
        connect(group, &QGroupBox::toggled, this, restart);
    for (QSpinBox *box : {m_width, m_height, m_plateOpacity, m_plateScale, m_plateX, m_plateY})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, restart);
    connect(m_attribution, &QLineEdit::textEdited, this, restart);
}

void ExportToImageDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The check covers a resize that arrives before the constructor has made the timer.
    if (m_previewTimer)
        m_previewTimer->start();
}

// The strip is rich text, so the title is escaped: "A&B" goes in as "A&amp;B" and is shown as
// typed.
QString ExportToImageDialog::attributionText() const
{
    return tr("Source: <b>%1</b>").arg(applicationTitle(m_services.actions).toHtmlEscaped());
}

// Follows the workspace's pane changes from now on; null is accepted and leaves the preview empty.
// Setting the same workspace again neither doubles the connection nor signals a change.
void ExportToImageDialog::setWorkspace(WorkspaceWidget *workspace)
{
    if (workspace == m_workspace)
        return;
    // Drops all connections from the old workspace to this dialog, so its pane changes no longer
    // redraw the preview.
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = workspace;
    if (workspace)
        connect(workspace, &WorkspaceWidget::paneActivated, this, &ExportToImageDialog::updatePreview);
    emit workspaceChanged();
}

// Keeps the image at full resolution for composing and puts a reduced copy on the button. A null
// image brings back the built-in plate.
void ExportToImageDialog::setIdentityPlate(const QImage &image)
{
    m_identityPlate = image.isNull() ? QImage(kBuiltInPlate) : image;
    const QSize box(128, 64);
    m_identityPlatePreview->setIconSize(box);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(m_identityPlate);
    // The bound is in device pixels: at ratio 2 the 128x64 icon may use 256x128. Smaller images
    // are not enlarged.
    const QSize bound = box * ratio;
    if (pixmap.width() > bound.width() || pixmap.height() > bound.height())
        pixmap = pixmap.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    m_identityPlatePreview->setIcon(QIcon(pixmap));
}

void ExportToImageDialog::on_identityPlatePreview_clicked()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Image"),
                                                      pictures.isEmpty() ? QDir::homePath() : pictures, QString(),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    // Cancelling keeps the current plate, while a file that cannot be read gives a null QImage and
    // so the built-in one.
    if (!path.isEmpty())
        setIdentityPlate(QImage(path));
}

// Null in three cases: no workspace, no active pane, or an active pane that holds something other
// than a chart.
QTAChartChart *ExportToImageDialog::activeChart() const
{
    if (!m_workspace)
        return nullptr;
    WorkspacePane *pane = m_workspace->activePane();
    return pane ? qobject_cast<QTAChartChart *>(pane->widget()) : nullptr;
}

// The custom size wins when its group is checked. Otherwise the size comes from the chosen source
// on screen, and the width and height boxes serve as the fallback when there is no such source.
QSize ExportToImageDialog::outputSize() const
{
    if (m_imageSizeGroup->isChecked())
        return QSize(m_width->value(), m_height->value());
    if (m_from->currentIndex() == ActiveChart) {
        // The parent widget's frame is preferred, so the picture has the size of what surrounds
        // the chart.
        if (QTAChartChart *chart = activeChart())
            return chart->parentWidget() ? chart->parentWidget()->frameSize() : chart->frameSize();
        return QSize(m_width->value(), m_height->value());
    }
    return m_workspace ? m_workspace->frameSize() : QSize(m_width->value(), m_height->value());
}

// Takes a snapshot of the form for one rendering; later changes to the controls do not reach it.
imageexport::Composition ExportToImageDialog::composition() const
{
    imageexport::Composition c;
    c.size = outputSize();
    if (m_from->currentIndex() == ActiveChart) {
        // The time axis colours carry on into the strip below the chart. Without a chart the
        // structure's own white and black remain.
        if (QTAChartChart *chart = activeChart()) {
            c.background = chart->timeAxisBackgroundColor();
            c.text = chart->timeAxisForegroundColor();
        }
    } else {
        const ChartColorScheme scheme = m_services.currentColorScheme();
        c.background = scheme.color(2);
        c.text = scheme.color(3);
    }
    c.plate.enabled = m_identityPlateGroup->isChecked();
    c.plate.opacity = m_plateOpacity->value();
    c.plate.scale = m_plateScale->value();
    c.plate.x = m_plateX->value();
    c.plate.y = m_plateY->value();
    c.plateImage = m_identityPlate;
    c.attribution = m_attributionGroup->isChecked();
    c.attributionText = attributionText();
    return c;
}

// A null image means there is nothing to draw: no workspace, no chart when one is asked for, or a
// size that compose() cannot fill. The renderers run inside compose(), before it returns, so the
// pointers they capture stay valid.
QImage ExportToImageDialog::renderSource(Source source) const
{
    if (!m_workspace)
        return QImage();
    imageexport::Composition c = composition();
    if (source == ActiveChart) {
        QTAChartChart *chart = activeChart();
        if (!chart)
            return QImage();
        return imageexport::compose(c, [chart](QPainter *painter, const QSize &size) {
            chart->render(painter, size, QPoint(0, 0));
        });
    }
    // Painting the workspace is not const, because it restores maximized panes and resizes
    // documents for a moment.
    auto *self = const_cast<ExportToImageDialog *>(this);
    return imageexport::compose(c, [self](QPainter *painter, const QSize &size) {
        self->renderWorkspace(painter, size);
    });
}

QImage ExportToImageDialog::renderImage() const
{
    return renderSource(m_from->currentIndex() == ActiveChart ? ActiveChart : ActiveWorkspace);
}

// Paints each pane at its place, scaled from the viewport to the requested size. With a 1000x500
// viewport and a 500x250 target both factors are 0.5, so a 500x300 pane at (100, 50) lands at (50,
// 25) as 250x150. The factors are independent, so a target of another shape stretches the
// arrangement.
void ExportToImageDialog::renderWorkspace(QPainter *painter, QSize size)
{
    if (!m_workspace || !painter)
        return;
    const QSize area = m_workspace->viewport()->frameSize();
    // Also keeps the divisions below from dividing by zero.
    if (area.isEmpty())
        return;
    const double sx = double(size.width()) / area.width();
    const double sy = double(size.height()) / area.height();
    for (WorkspacePane *pane : m_workspace->panes()) {
        // A maximized pane reports the whole viewport as its frame and would cover the others, so
        // it goes back to normal before its geometry is read.
        if (pane->isMaximized())
            pane->showNormal();
        const QRect frame = pane->frameGeometry();
        const QPoint at(qRound(frame.x() * sx), qRound(frame.y() * sy));
        const QSize scaled(qRound(frame.width() * sx), qRound(frame.height() * sy));
        QWidget *document = pane->widget();
        if (!document)
            continue;
        if (auto *chart = qobject_cast<QTAChartChart *>(document)) {
            // A chart can render itself at any size and position, so its widget need not be
            // resized.
            chart->render(painter, scaled, at);
            continue;
        }
        // Any other document draws itself at the scaled size, then takes its place back.
        const QSize before = document->size();
        document->resize(scaled);
        // The translation belongs to this pane only; without save() and restore() the offsets of
        // successive panes would add up.
        painter->save();
        painter->translate(at);
        document->render(painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter->restore();
        document->resize(before);
        document->updateGeometry();
    }
}

// Fills the printable page with the panes, without plate or attribution strip. begin() fails when,
// for instance, the output file cannot be opened.
void ExportToImageDialog::renderWorkspace(QPrinter *printer)
{
    if (!printer)
        return;
    QPainter painter;
    if (!painter.begin(printer)) {
        // Printing uses the dialog unseen and often only for this call: the message goes to
        // the workspace's window, so it outlives the dialog and is seen.
        QWidget *owner = (isVisible() || !m_workspace) ? static_cast<QWidget *>(this) : m_workspace->window();
        const QString target = printer->outputFileName();
        imageexport::reportFailure(m_services.log, owner,
                                   target.isEmpty() ? tr("Could not start printing.")
                                                    : tr("Could not print to \"%1\".").arg(target));
        return;
    }
    renderWorkspace(&painter, printer->pageRect(QPrinter::DevicePixel).size().toSize());
}

// Renders at the full output size and shrinks the result, so the preview shows the same picture
// that is saved. The label is cleared first and stays empty when there is nothing to draw.
void ExportToImageDialog::updatePreview()
{
    // A direct call, such as from a pane change or the refresh action, makes a pending timer run
    // needless.
    m_previewTimer->stop();
    m_preview->clear();
    if (!m_workspace)
        return;
    const QImage image = renderImage();
    if (image.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    // In device pixels: a 600x400 area at ratio 1.5 gives 900x600, so a 1200x900 picture is
    // reduced to 800x600. One that already fits keeps its pixels.
    const QSize bound = m_previewArea->viewport()->contentsRect().size() * ratio;
    QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.width() > bound.width() || pixmap.height() > bound.height())
        pixmap = pixmap.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    m_preview->setPixmap(pixmap);
}

void ExportToImageDialog::copyToClipboard()
{
    QApplication::clipboard()->setImage(renderImage());
}

// The time is written without colons, which Windows does not allow in file names.
QString ExportToImageDialog::proposedFilePath()
{
    return QStringLiteral("%1/Orvane on %2.png")
        .arg(imageexport::picturesFolder(), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hhmmss")));
}

void ExportToImageDialog::exportToFile()
{
    // Has to match the text writableImageFilters() builds for PNG, or the chooser cannot preselect
    // it.
    QString selected = QStringLiteral("PNG (*.png)");
    // This dialog is already hidden by accept(), so the chooser is attached to the parent's window
    // instead.
    const QString path = QFileDialog::getSaveFileName(parentWidget() ? parentWidget()->window() : nullptr,
                                                      tr("Export To"), proposedFilePath(),
                                                      imageexport::writableImageFilters().join(QStringLiteral(";;")),
                                                      &selected, QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        saveImage(m_from->currentIndex() == ActiveChart ? ActiveChart : ActiveWorkspace, path);
}

// Saves without asking for a path. An empty name returns false and reports nothing, unlike the
// failures inside saveImage().
bool ExportToImageDialog::exportWorkspace(QString filename)
{
    return !filename.isEmpty() && saveImage(ActiveWorkspace, filename);
}

bool ExportToImageDialog::exportChart(QString filename)
{
    return !filename.isEmpty() && saveImage(ActiveChart, filename);
}

// Returns true only once the file is written; both failures are reported to the user before false
// is returned. QImage::save() picks the format from the file name's suffix.
bool ExportToImageDialog::saveImage(Source source, const QString &filename)
{
    const QImage image = renderSource(source);
    if (image.isNull()) {
        imageexport::reportFailure(m_services.log, this, tr("There is nothing to export to \"%1\".").arg(filename));
        return false;
    }
    if (!image.save(filename)) {
        imageexport::reportFailure(m_services.log, this, tr("Could not write the image \"%1\".").arg(filename));
        return false;
    }
    return true;
}

// A missing key leaves the control as buildForm() set it. Keys and groups must stay in step with
// writeSettings().
void ExportToImageDialog::readSettings()
{
    QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("export"));
    settings.beginGroup(QStringLiteral("image"));
    const QVariant source = settings.value(QStringLiteral("source"));
    // An unknown number is ignored, so a damaged file cannot select an entry that does not exist.
    if (source.isValid() && (source.toInt() == ActiveWorkspace || source.toInt() == ActiveChart))
        m_from->setCurrentIndex(source.toInt());
    // Under export/image this key holds the custom size switch; the plate's group has a key of the
    // same name that holds a percentage.
    if (settings.contains(QStringLiteral("scale")))
        m_imageSizeGroup->setChecked(settings.value(QStringLiteral("scale")).toBool());
    // toInt() gives 0 for a missing or unreadable value, so the test for a positive number covers
    // those cases too and 800 stays.
    const int width = settings.value(QStringLiteral("width")).toInt();
    if (width > 0)
        m_width->setValue(width);
    const int height = settings.value(QStringLiteral("height")).toInt();
    if (height > 0)
        m_height->setValue(height);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("identity-plate"));
    // The spin box limits what it is given, so a stored 250 becomes 100, and its slider follows.
    const auto readPercent = [&settings](const QString &key, QSpinBox *box) {
        if (settings.contains(key))
            box->setValue(settings.value(key).toInt());
    };
    readPercent(QStringLiteral("opacity"), m_plateOpacity);
    readPercent(QStringLiteral("scale"), m_plateScale);
    readPercent(QStringLiteral("x"), m_plateX);
    readPercent(QStringLiteral("y"), m_plateY);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("attribution"));
    if (settings.contains(QStringLiteral("enabled")))
        m_attributionGroup->setChecked(settings.value(QStringLiteral("enabled")).toBool());
    if (settings.contains(QStringLiteral("text")))
        m_attribution->setText(settings.value(QStringLiteral("text")).toString());
}

// Stores the form's state but not the chosen plate image, so the next dialog starts with the
// built-in plate. QSettings writes pending changes when it is destroyed at the end.
void ExportToImageDialog::writeSettings() const
{
    QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("export"));
    settings.beginGroup(QStringLiteral("image"));
    settings.setValue(QStringLiteral("source"), m_from->currentIndex() == ActiveChart ? 1 : 0);
    settings.setValue(QStringLiteral("scale"), m_imageSizeGroup->isChecked());
    settings.setValue(QStringLiteral("width"), m_width->value());
    settings.setValue(QStringLiteral("height"), m_height->value());
    settings.endGroup();
    settings.beginGroup(QStringLiteral("identity-plate"));
    settings.setValue(QStringLiteral("opacity"), m_plateOpacity->value());
    settings.setValue(QStringLiteral("scale"), m_plateScale->value());
    settings.setValue(QStringLiteral("x"), m_plateX->value());
    settings.setValue(QStringLiteral("y"), m_plateY->value());
    settings.endGroup();
    settings.beginGroup(QStringLiteral("attribution"));
    settings.setValue(QStringLiteral("enabled"), m_attributionGroup->isChecked());
    settings.setValue(QStringLiteral("text"), m_attribution->text());
}
