/*
 * Shows an editable level list and moves it to and from preset files. Levels live in the list
 * widget, and the check box holds the stroke switch, whose sense is the reverse of the file's
 * perLineColors flag. The presets menu is rebuilt each time it opens; choosing a preset goes
 * through slotLoadLevelsPreset to loadLevelsPreset, and the save entry runs a nested name dialog
 * before writing. A successful load leaves its name behind as the proposal for the next save.
 */
#include "studies/styledlevellisteditdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

#include "studies/levelspreset.h"
#include "studies/presetname.h"
#include "studies/savepresetdialog.h"
#include "studies/styledlevellisteditwidget.h"

namespace {
const QString kSuffix = QStringLiteral(".json");
} // namespace

StyledLevelListEditDialog::StyledLevelListEditDialog(const AppServices &services, QWidget *parent)
    : QDialog(parent)
    , m_list(new StyledLevelListEditWidget)
    , m_useStroke(new QCheckBox(tr("Use the Stroke color, style and weight for all lines")))
    , m_presetsButton(new QPushButton(tr("&Presets")))
    , m_presetsMenu(new QMenu(this))
    , m_services(services)
{
    setWindowTitle(tr("Levels"));
    resize(440, 450);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // m_list was created without a parent; setWidget makes the scroll area its owner.
    scroll->setWidget(m_list);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->addButton(m_presetsButton, QDialogButtonBox::ActionRole);
    m_presetsButton->setMenu(m_presetsMenu);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(m_useStroke);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_useStroke, &QCheckBox::toggled, this, &StyledLevelListEditDialog::onUseStrokeColorToggled);
    connect(m_presetsMenu, &QMenu::aboutToShow, this, &StyledLevelListEditDialog::slotAboutToShowPresetMenu);
}

QVector<StyledLevel> StyledLevelListEditDialog::levels() const
{
    return m_list->levels();
}

void StyledLevelListEditDialog::setLevels(const QVector<StyledLevel> &levels)
{
    m_list->setLevels(levels);
}

bool StyledLevelListEditDialog::useStrokeForAllLines() const
{
    return m_useStroke->isChecked();
}

// toggled fires only when the state changes, and that signal is what switches the row stroke
// editors.
void StyledLevelListEditDialog::setUseStrokeForAllLines(bool use)
{
    m_useStroke->setChecked(use);
}

QString StyledLevelListEditDialog::presetsFolder() const
{
    return m_services.settingsPath(QStringLiteral("presets/levels"));
}

// The list takes the opposite sense: checking the box passes false and turns the per-row stroke
// editors off.
void StyledLevelListEditDialog::onUseStrokeColorToggled(bool enable)
{
    m_list->enableStrokeStyleEditWidget(!enable);
}

void StyledLevelListEditDialog::slotAboutToShowPresetMenu()
{
    // clear() deletes the actions the menu owns, and their connections with them, so entries do
    // not pile up between openings.
    m_presetsMenu->clear();
    const QFileInfoList files = QDir(presetsFolder()).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    for (const QFileInfo &file : files) {
        // A "&" in a file name is a letter of the name, not a mnemonic.
        QAction *action = m_presetsMenu->addAction(file.baseName().replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The full path is kept because baseName stops at the first dot: a.b.json is listed as
        // "a", yet its own file is opened.
        action->setData(file.absoluteFilePath());
        connect(action, &QAction::triggered, this, &StyledLevelListEditDialog::slotLoadLevelsPreset);
    }
    m_presetsMenu->addSeparator();
    QAction *save = m_presetsMenu->addAction(tr("&Save Preset..."));
    connect(save, &QAction::triggered, this, &StyledLevelListEditDialog::saveLevelsPreset);
}

void StyledLevelListEditDialog::slotLoadLevelsPreset()
{
    auto *action = qobject_cast<QAction *>(sender());
    const QString path = action ? action->data().toString() : QString();
    if (!path.isEmpty())
        loadLevelsPreset(path);
}

void StyledLevelListEditDialog::loadLevelsPreset(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const LevelsPreset preset = readLevelsPreset(file.readAll());
    if (!preset.valid)
        return;
    // Set after the checks, so a failed load keeps the earlier name.
    m_presetName = QFileInfo(path).baseName();
    setUseStrokeForAllLines(!preset.perLineColors);
    // A preset without levels still sets the stroke switch above and leaves the rows in place.
    if (preset.hasLevels)
        setLevels(preset.levels);
}

void StyledLevelListEditDialog::saveLevelsPreset()
{
    QString name;
    {
        auto *dialog = new SavePresetDialog(this);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setName(m_presetName);
        if (dialog->exec() == QDialog::Accepted)
            name = dialog->name();
        // As a child of this dialog it would otherwise stay until this one is destroyed; the name
        // has been copied out by now.
        delete dialog;
    }
    if (name.isEmpty())
        return;
    // The line edit's validator is not the only way a name arrives: the file is made only
    // for a valid name, inside the presets folder.
    const QString path = presetFilePath(presetsFolder(), name, kSuffix);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the preset in commit(), so a failed write
    // leaves an existing preset as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(writeLevelsPreset(levels(), !useStrokeForAllLines()));
    file.commit();
}
