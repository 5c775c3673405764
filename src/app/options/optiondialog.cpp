/*
 * Fills the form from the settings object, the shell and "config.ini", and writes it back on OK or
 * Apply. readSettings() runs during construction and after a rejection; writeSettings() runs on
 * acceptance, or through slotClicked() for Apply. Both go through the groups in the same order and
 * drive the data range, proxy and locale pages. The identity plate has its own path: a picked
 * image is previewed and remembered as pending, writeSettings() copies it into the configuration
 * folder, and restoring the default deletes that copy at once.
 */
#include "app/options/optiondialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>

#include "app/options/datarangesettingspage.h"
#include "app/settings/orvanesettings.h"
#include "app/facade/iapplicationshell.h"
#include "resources/resources.h"
#include "ui_optiondialog.h"

namespace {

const QString kDefaultIdentityPlate = QStringLiteral(":/icons/orvane.png");

// The identity plate's preview size in logical pixels.
constexpr int kPlateWidth = 128;
constexpr int kPlateHeight = 64;

} // namespace

OptionDialog::OptionDialog(const AppServices &services, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::OptionDialog)
    , m_services(services)
    , m_settings(services.settings)
{
    orvane::initResources();
    m_ui->setupUi(this);

    // Owned by the tab as its Qt parent, so the raw member pointer is never deleted here.
    m_dataRange = new DataRangeSettingsPage(services.settings, m_ui->tabData);
    m_dataRange->setObjectName(QStringLiteral("dataRange"));
    m_ui->dataLayout->addWidget(m_dataRange);

    auto *plateMenu = new QMenu(m_ui->identityPlatePreview);
    QAction *restoreDefault = plateMenu->addAction(tr("Restore Default"));
    connect(restoreDefault, &QAction::triggered, this, &OptionDialog::restoreDefaultIdentityPlate);
    m_ui->identityPlatePreview->setMenu(plateMenu);

    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK and Cancel reach the settings through the dialog's own signals, so calling accept() or
    // reject() from code, or closing with Escape, behaves like the buttons.
    connect(this, &QDialog::accepted, this, &OptionDialog::writeSettings);
    connect(this, &QDialog::rejected, this, &OptionDialog::readSettings);
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &OptionDialog::slotClicked);
    connect(m_ui->listWidget, &QListWidget::currentRowChanged, m_ui->stackedWidget, &QStackedWidget::setCurrentIndex);
    connect(m_ui->listWidget, &QListWidget::currentTextChanged, m_ui->heading, &QLabel::setText);
    connect(m_ui->autosave, &QAbstractButton::toggled, m_ui->saveInterval, &QWidget::setEnabled);
    connect(m_ui->useFontSize, &QAbstractButton::toggled, m_ui->fontSizeSpinBox, &QWidget::setEnabled);

    // Done after the connections above, so that the row change also sets the visible page and the
    // heading.
    m_ui->listWidget->setCurrentRow(0);
    readSettings();
    // readSettings() emits toggled() only where a stored value differs from the form's, so both
    // dependent fields get their first state explicitly.
    m_ui->saveInterval->setEnabled(m_ui->autosave->isChecked());
    m_ui->fontSizeSpinBox->setEnabled(m_ui->useFontSize->isChecked());
}

OptionDialog::~OptionDialog() = default;

QString OptionDialog::identityPlatePath(const AppServices &services)
{
    // The two-argument arg() fills both places in one pass, so a folder name that contains "%2" is
    // not substituted again.
    return QStringLiteral("%1/%2").arg(services.settingsPath(QStringLiteral("assets")),
                                       QStringLiteral("identity-plate.png"));
}

bool OptionDialog::replaceIdentityPlate(const QString &source, const QString &target)
{
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    if (!sourceInfo.exists())
        return false;
    // Choosing the plate itself: deleting the target first would delete the source.
    if (targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
        return true;

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file beside the target; leaving early without commit()
    // discards it and keeps the old plate.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        // read() gives the bytes read, 0 at the end and -1 on an error. A file of 150000 bytes
        // comes as 65536, 65536 and 18928, then 0 ends the loop.
        const qint64 count = in.read(buffer, sizeof buffer);
        if (count < 0) {
            out.cancelWriting();
            return false;
        }
        if (count == 0)
            break;
        if (out.write(buffer, count) != count) {
            out.cancelWriting();
            return false;
        }
    }
    // The rename over target happens here, so the copy counts as successful only if this succeeds
    // too.
    return out.commit();
}

// Works in device pixels and then marks the pixmap with the screen's ratio, which keeps the
// preview sharp on scaled displays. At ratio 2 the limit is 256 by 128: an image of 400 by 100
// becomes 256 by 64 and takes 128 by 32 logical pixels. Smaller images are not enlarged.
void OptionDialog::loadIdentityPlate(const QString &path)
{
    QToolButton *button = m_ui->identityPlatePreview;
    QImage image(path);
    if (image.isNull()) {
        // The old icon goes too, so the message does not stand beside a picture from an earlier
        // file.
        button->setIcon(QIcon());
        button->setText(tr("Could not load image '%1'").arg(QFileInfo(path).fileName()));
        return;
    }

    const qreal ratio = devicePixelRatioF();
    const QSize target(qRound(kPlateWidth * ratio), qRound(kPlateHeight * ratio));
    if (image.width() > target.width() || image.height() > target.height())
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    button->setIconSize(QSize(kPlateWidth, kPlateHeight));
    button->setText(QString());
    button->setIcon(QIcon(pixmap));
}

// Only the preview changes here; the file on disk is replaced in writeSettings().
void OptionDialog::setPendingIdentityPlate(const QString &path)
{
    m_pendingIdentityPlate = path;
    loadIdentityPlate(path);
}

void OptionDialog::readSettings()
{
    if (m_settings) {
        m_ui->stayInDrawingMode->setChecked(m_settings->stayInDrawingMode());
        m_ui->magnetEnabled->setChecked(m_settings->magnetEnabled());
        m_ui->autosave->setChecked(m_settings->autosave());
        m_ui->saveInterval->setValue(m_settings->saveInterval());
    }
    if (const IApplicationShell *shell = m_services.shell)
        m_ui->notificationsEnabled->setChecked(shell->notificationsEnabled());
    {
        QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
        m_ui->proxy->readSettings(settings);
    }
    if (m_settings) {
        m_ui->enablePriceStreamServer->setChecked(m_settings->enablePriceStreamServer());
        m_ui->priceStreamServerPort->setValue(m_settings->priceStreamServerPort());
    }
    // Outside the check above because the page handles a missing settings object itself.
    m_dataRange->loadSettings();

    const QString platePath = identityPlatePath(m_services);
    loadIdentityPlate(QFileInfo::exists(platePath) ? platePath : kDefaultIdentityPlate);

    // A size of 0 stands for the application's own font. A stored 12.0 shows 12 with the box
    // checked; 0.0 shows the application font's size, unchecked, as a starting point for the user.
    const double fontSize = m_settings ? m_settings->fontSize() : 0.0;
    if (fontSize > 0) {
        m_ui->fontSizeSpinBox->setValue(int(fontSize));
        m_ui->useFontSize->setChecked(true);
    } else {
        m_ui->fontSizeSpinBox->setValue(QApplication::font().pointSize());
        m_ui->useFontSize->setChecked(false);
    }

    m_ui->widgetConfLocale->readSettings(m_settings);
}

void OptionDialog::writeSettings()
{
    if (m_settings) {
        m_settings->setStayInDrawingMode(m_ui->stayInDrawingMode->isChecked());
        m_settings->setMagnetEnabled(m_ui->magnetEnabled->isChecked());
        m_settings->setAutosave(m_ui->autosave->isChecked());
        m_settings->setSaveInterval(m_ui->saveInterval->value());
    }
    if (IApplicationShell *shell = m_services.shell)
        shell->setNotificationsEnabled(m_ui->notificationsEnabled->isChecked());
    {
        // Saved to "config.ini" when the object goes out of scope.
        QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
        m_ui->proxy->writeSettings(settings);
    }
    if (m_settings) {
        m_settings->setEnablePriceStreamServer(m_ui->enablePriceStreamServer->isChecked());
        m_settings->setPriceStreamServerPort(ushort(m_ui->priceStreamServerPort->value()));
    }
    m_dataRange->saveSettings();

    // Kept after a copy, so a second Apply copies the image again. A chosen file that has
    // disappeared in the meantime leaves the existing plate alone.
    if (!m_pendingIdentityPlate.isEmpty() && QFileInfo::exists(m_pendingIdentityPlate))
        replaceIdentityPlate(m_pendingIdentityPlate, identityPlatePath(m_services));

    if (m_settings) {
        // The reverse of readSettings(): an unchecked box stores 0.0, whatever number the disabled
        // field shows.
        m_settings->setFontSize(m_ui->useFontSize->isChecked() ? double(m_ui->fontSizeSpinBox->value()) : 0.0);
        m_ui->widgetConfLocale->writeSettings(m_settings);
    }
}

// The signal comes for every button of the box. OK already writes through accepted(), so only the
// Apply role is handled; otherwise OK would write twice.
void OptionDialog::slotClicked(QAbstractButton *button)
{
    if (m_ui->buttonBox->buttonRole(button) == QDialogButtonBox::ApplyRole)
        writeSettings();
}

void OptionDialog::restoreDefaultIdentityPlate()
{
    // At once, not on Apply: the menu entry says what it does.
    QFile::remove(identityPlatePath(m_services));
    // Without this the next Apply would copy the earlier choice back over the restored default.
    m_pendingIdentityPlate.clear();
    loadIdentityPlate(kDefaultIdentityPlate);
}

// Connected by setupUi() through its name, which must keep matching the button's object name;
// renaming either one breaks the click without a compile error.
void OptionDialog::on_identityPlatePreview_clicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Image"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // A cancelled file dialog returns an empty path; an earlier choice then stays pending.
    if (path.isEmpty())
        return;
    setPendingIdentityPlate(path);
}
