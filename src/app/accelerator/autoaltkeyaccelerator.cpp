/*
 * Gives menu texts their "&" by treating the choice as a minimum-cost assignment of free
 * characters to texts. assign() walks a widget's actions and the menus below it, assignToActions()
 * handles one list after its submenus, and acceleratedTexts() does the choosing. There, characters
 * already marked are taken out first, each remaining text becomes a candidate with a cost per
 * character, and AssignmentSolver picks the cheapest combination. Each action list has its own set
 * of free characters, so submenus do not compete with their parent.
 */
#include "app/accelerator/autoaltkeyaccelerator.h"

#include "app/accelerator/assignmentsolver.h"

#include <QAction>
#include <QMenu>
#include <QVector>
#include <QWidget>

namespace {

// In Qt "&&" displays a plain ampersand and marks nothing. Without the pairs "R&&D" becomes "RD",
// which has no marker, while "A && &B" still shows the marker before B.
QString withoutEscapedAmpersands(const QString &text)
{
    QString copy = text;
    copy.remove(QStringLiteral("&&"));
    return copy;
}

// Menus whose accelerators are being assigned further up the current call: a menu that
// (through its submenus) opens itself again is not entered twice.
thread_local QSet<const QWidget *> menusInProgress;

} // namespace

AcceleratorCandidate::AcceleratorCandidate(const QString &text, const QSet<QChar> &available)
    : m_text(text)
{
    for (const QChar ch : text) {
        const QChar upper = ch.toUpper();
        if (available.contains(upper))
            m_letters.insert(upper);
    }
    if (m_letters.isEmpty() || available.isEmpty())
        return;

    // With 36 free characters "Save As" holds four of them, S, A, V and E, so share is 4 / 36,
    // about 0.11.
    const double share = double(m_letters.size()) / double(available.size());
    for (int p = 0; p < text.size(); ++p) {
        const QChar upper = text.at(p).toUpper();
        if (!m_letters.contains(upper))
            continue;
        const double cost = letterCost(text, p, share);
        const auto known = m_costs.constFind(upper);
        // The cheapest occurrence wins. In "Save As" the A at index 1 costs 1 + 111.1 and the one
        // at index 5, a capital after a space, 5 + 1.1, so position() gives 5 for A.
        if (known == m_costs.constEnd() || cost < known.value()) {
            m_costs.insert(upper, cost);
            m_positions.insert(upper, p);
        }
    }
}

double AcceleratorCandidate::cost(QChar letter) const
{
    return m_costs.value(letter.toUpper(), MaximumCost);
}

int AcceleratorCandidate::position(QChar letter) const
{
    return m_positions.value(letter.toUpper(), -1);
}

double AcceleratorCandidate::letterCost(const QString &text, int position, double share)
{
    double cost;
    if (position == 0) {
        cost = share;
    } else if (text.at(position - 1) == QLatin1Char(' ')) {
        cost = position + (text.at(position).isUpper() ? 10.0 : 100.0) * share;
    } else {
        cost = position + 1000.0 * share;
    }
    // The cap keeps a character the text holds from costing more than one it lacks.
    return qMin(cost, MaximumCost);
}

QString AutoAltKeyAccelerator::alphabet()
{
    return tr("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", "AutoAltKeyAccelerator Alphabet");
}

QStringList AutoAltKeyAccelerator::acceleratedTexts(const QStringList &texts)
{
    QSet<QChar> available;
    for (const QChar ch : alphabet())
        available.insert(ch.toUpper());

    QStringList result;
    result.reserve(texts.size());
    QStringList toAccelerate;
    for (const QString &text : texts) {
        const QString copy = withoutEscapedAmpersands(text);
        const int marker = copy.indexOf(QLatin1Char('&'));
        if (marker >= 0 && marker < copy.size() - 1) {
            // This loop must finish before candidates are built, so that a marker in a later text
            // also blocks its character for earlier ones.
            available.remove(copy.at(marker + 1).toUpper());
            result.append(text);
        } else {
            // An empty entry holds the place until the final loop fills it; a text that was empty
            // from the start stays empty.
            result.append(QString());
            if (!text.isEmpty())
                toAccelerate.append(text);
        }
    }
    if (toAccelerate.isEmpty())
        return result;

    QVector<AcceleratorCandidate> candidates;
    candidates.reserve(toAccelerate.size());
    QVector<QChar> letters;
    QSet<QChar> seen;
    for (const QString &text : qAsConst(toAccelerate)) {
        candidates.append(AcceleratorCandidate(text, available));
        // Letters in order of first appearance, so the same menu gives the same texts on
        // every run.
        for (const QChar ch : text) {
            const QChar upper = ch.toUpper();
            if (candidates.last().letters().contains(upper) && !seen.contains(upper)) {
                seen.insert(upper);
                letters.append(upper);
            }
        }
    }

    AssignmentSolver solver;
    const auto assignment = solver.assign<AcceleratorCandidate, QChar>(
        candidates, letters, [](const AcceleratorCandidate &candidate, const QChar &letter) {
            return candidate.cost(letter);
        });

    QStringList accelerated;
    accelerated.reserve(assignment.size());
    for (const auto &pair : assignment) {
        QString text = pair.first.text();
        if (pair.second >= 0) {
            const QChar letter = letters.at(pair.second);
            // The solver can fill a row with a character the text lacks, at MaximumCost. Such a
            // text stays unmarked.
            if (pair.first.letters().contains(letter))
                text.insert(pair.first.position(letter), QLatin1Char('&'));
        }
        accelerated.append(text);
    }

    // The accelerated texts are in input order, so one running index matches them to the empty
    // places whose input was not empty.
    int next = 0;
    for (int i = 0; i < result.size(); ++i) {
        const QString &input = texts.at(i);
        if (result.at(i).isEmpty() && !input.isEmpty())
            result[i] = accelerated.at(next++);
    }
    return result;
}

void AutoAltKeyAccelerator::assignToActions(const QList<QAction *> &actions)
{
    QStringList texts;
    texts.reserve(actions.size());
    for (QAction *action : actions) {
        if (action->isSeparator()) {
            // Separators take an empty place so that indexes in texts and actions stay equal.
            texts.append(QString());
            continue;
        }
        if (QMenu *submenu = action->menu())
            assign(submenu);
        texts.append(action->text());
    }

    const QStringList accelerated = acceleratedTexts(texts);
    for (int i = 0; i < actions.size(); ++i) {
        QAction *action = actions.at(i);
        if (!action->isSeparator())
            action->setText(accelerated.at(i));
    }
}

void AutoAltKeyAccelerator::assign(QWidget *widget)
{
    if (!widget || menusInProgress.contains(widget))
        return;
    menusInProgress.insert(widget);

    // Menus reached here through an action may turn up again among the child menus below; the
    // markers set the first time are then kept.
    assignToActions(widget->actions());
    // findChildren walks depth first, each parent before its children, in child order.
    const QList<QMenu *> menus = widget->findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        if (!menusInProgress.contains(menu))
            assignToActions(menu->actions());
    }

    menusInProgress.remove(widget);
}
