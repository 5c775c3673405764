#pragma once

// Alt-key accelerators for menus filled at run time. Texts that already carry an "&" keep
// it; the others get one before a character no other action of the same menu uses, first
// characters and word starts preferred.

#include <QChar>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

// One text that needs an accelerator, measured against the characters still free.
class AcceleratorCandidate
{
public:
    AcceleratorCandidate() = default;
    AcceleratorCandidate(const QString &text, const QSet<QChar> &available);

    QString text() const { return m_text; }
    QSet<QChar> letters() const { return m_letters; }
    // Cost of marking letter (any case); 10000 when the text lacks it.
    double cost(QChar letter) const;
    // Index of the cheapest occurrence of letter in the text, or -1.
    int position(QChar letter) const;

    // Cost of marking the character at index position of text, share being the part of
    // the free characters the text holds.
    static double letterCost(const QString &text, int position, double share);

    static constexpr double MaximumCost = 10000.0;

private:
    QString m_text;
    QSet<QChar> m_letters;
    QHash<QChar, double> m_costs;
    QHash<QChar, int> m_positions;
};

class AutoAltKeyAccelerator : public QObject
{
    Q_OBJECT

public:
    AutoAltKeyAccelerator() = delete;

    // The actions of widget and of every menu below it.
    static void assign(QWidget *widget);
    static void assignToActions(const QList<QAction *> &actions);
    // Same length and order as texts; each text unchanged or with one "&" inserted.
    static QStringList acceleratedTexts(const QStringList &texts);
    static QString alphabet();
};
