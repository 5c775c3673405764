/*
 * Builds the stop or limit form, fills it from the selected row and turns it into one order
 * request. A selection runs through setEntry to updateWidgetAttributes, which loads the offer's
 * pip size and digits, and then to updateStopLimitOrderMappers, which looks for an attached order
 * and prefills price and trailing. From then on the rate and pips fields follow each other, the
 * checked radio button deciding which one leads. accept() reads the row afresh and uses
 * m_existingOrderId, left by the prefill, to choose between editing, creating and deleting. The
 * selection must therefore have been loaded before OK is handled.
 */
#include "trading_gui/stoplimitorderdialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include <limits>

#include "broker/session/ordertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/trademanager.h"
#include "broker/session/tradetableproxymodel.h"
#include "platform/forexconnect/requestparameters.h"
#include "trading_gui/wrongsidecheck.h"

using corvexa::forexconnect::Offer;
using corvexa::forexconnect::Order;
using Parameter = OrderRequestManager::Parameter;

namespace {

// These values are the item data of the trailing combo box. The items are added in the same order,
// so each value is also its item's index, which the reset with setCurrentIndex(kTrailNone) relies
// on.
constexpr int kTrailNone = 0;
constexpr int kTrailDynamic = 1;
constexpr int kTrailFixed = 2;

} // namespace

// Only the pointer to the context is kept, and text() uses it for each later translation, so the
// string must outlive the dialog; a string literal does.
StopLimitOrderDialog::StopLimitOrderDialog(Kind kind, Subject subject, const char *context, QWidget *parent)
    : EditOrderDialogBase(parent), m_kind(kind), m_subject(subject), m_context(context)
{
    buildForm();
}

StopLimitOrderDialog::~StopLimitOrderDialog() = default;

QString StopLimitOrderDialog::text(const char *source) const
{
    return QCoreApplication::translate(m_context, source);
}

void StopLimitOrderDialog::buildForm()
{
    const bool stop = m_kind == Kind::Stop;
    const QString prefix = stop ? QStringLiteral("stop") : QStringLiteral("limit");
    setObjectName(QLatin1String(m_context));
    setWindowTitle(text(stop ? "Edit Stop Order" : "Edit Limit Order"));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *idRow = new QHBoxLayout;
    idRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_idLabel = new QLabel(text(m_subject == Subject::EntryOrder ? "Order ID" : "Trade ID"), this);
    m_idLabel->setObjectName(QStringLiteral("label"));
    m_orderId = new QComboBox(this);
    m_orderId->setObjectName(QStringLiteral("orderId"));
    QSizePolicy idPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    idPolicy.setHorizontalStretch(1);
    m_orderId->setSizePolicy(idPolicy);
    idRow->addWidget(m_idLabel);
    idRow->addWidget(m_orderId);
    layout->addLayout(idRow);

    m_group = new QGroupBox(text(stop ? "Stop" : "Limit"), this);
    m_group->setObjectName(prefix + QStringLiteral("Group"));
    m_group->setCheckable(true);
    m_group->setChecked(false);
    auto *grid = new QGridLayout(m_group);
    grid->setObjectName(stop ? QStringLiteral("gridLayout") : QStringLiteral("gridLayout_2"));
    m_inPrice = new QRadioButton(text("Rate"), m_group);
    m_inPrice->setObjectName(prefix + QStringLiteral("InPrice"));
    m_rate = new QDoubleSpinBox(m_group);
    m_rate->setObjectName(prefix + QStringLiteral("Rate"));
    m_rate->setDecimals(6);
    m_rateDistance = new QLabel(stop ? QStringLiteral("< 1.000000") : QStringLiteral("> 0.000000"), m_group);
    m_rateDistance->setObjectName(prefix + QStringLiteral("RateDistance"));
    m_inPips = new QRadioButton(text("Pips"), m_group);
    m_inPips->setObjectName(prefix + QStringLiteral("InPips"));
    m_pips = new QDoubleSpinBox(m_group);
    m_pips->setObjectName(prefix + QStringLiteral("Pips"));
    m_pips->setDecimals(1);
    m_pips->setRange(-10000, 10000);
    m_pipCondition = new QLabel(stop ? QStringLiteral("> 0.0") : QStringLiteral("< 0.0"), m_group);
    m_pipCondition->setObjectName(QStringLiteral("pipCondition"));
    grid->addWidget(m_inPrice, 0, 0);
    grid->addWidget(m_rate, 0, 1);
    grid->addWidget(m_rateDistance, 0, 2);
    grid->addWidget(m_inPips, 1, 0);
    grid->addWidget(m_pips, 1, 1);
    grid->addWidget(m_pipCondition, 1, 2);
    if (stop) {
        auto *trailingLabel = new QLabel(text("Trailing"), m_group);
        trailingLabel->setObjectName(QStringLiteral("label_3"));
        m_trailingType = new QComboBox(m_group);
        m_trailingType->setObjectName(QStringLiteral("trailingType"));
        m_trailingPips = new QDoubleSpinBox(m_group);
        m_trailingPips->setObjectName(QStringLiteral("trailingPips"));
        m_trailingPips->setDecimals(1);
        m_trailingPips->setMaximum(10000);
        grid->addWidget(trailingLabel, 2, 0);
        grid->addWidget(m_trailingType, 2, 1);
        grid->addWidget(m_trailingPips, 2, 2);
    }
    layout->addWidget(m_group);
    addRequestWidgets(layout, m_group);

    // A QDoubleSpinBox stops at 99.99 by default and would silently cut a rate of 150.25 down to
    // that. The rate's minimum stays at the default 0, while pips need both signs.
    constexpr double largest = std::numeric_limits<double>::max();
    m_rate->setMaximum(largest);
    m_pips->setRange(-largest, largest);
    // The items are added before the combo's signal is connected further down, so filling it does
    // not run onTrailMethodChanged; the step field is disabled by hand for the initial "None". A
    // limit dialog has no trailing widgets, and their null pointers are what later code tests.
    if (m_trailingType) {
        m_trailingPips->setEnabled(false);
        m_trailingType->addItem(text("None"), kTrailNone);
        m_trailingType->addItem(text("Dynamic"), kTrailDynamic);
        m_trailingType->addItem(text("Fixed"), kTrailFixed);
    }
    m_rate->setEnabled(false);
    m_pips->setEnabled(false);
    // A spin box takes its size hint from the text of its range's ends, and the huge limits above
    // would make the fields very wide, hence the cap at seven wide letters.
    const int fieldWidth = 7 * fontMetrics().horizontalAdvance(QLatin1Char('W'));
    m_rate->setMaximumWidth(fieldWidth);
    m_pips->setMaximumWidth(fieldWidth);

    if (m_subject == Subject::EntryOrder)
        m_rows = new OrderTableFilterProxyModel(this);
    else
        m_rows = new QSortFilterProxyModel(this);
    m_orderId->setModel(m_rows);

    connect(m_orderId, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StopLimitOrderDialog::slotSetEntryFromCombo);
    followEntryAcrossReloads(m_orderId);
    if (m_trailingType) {
        connect(m_trailingType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &StopLimitOrderDialog::onTrailMethodChanged);
    }
    connect(m_inPrice, &QRadioButton::toggled, m_rate, &QWidget::setEnabled);
    connect(m_inPips, &QRadioButton::toggled, m_pips, &QWidget::setEnabled);
    // The two fields update each other, but each slot returns unless its own radio button is
    // checked. One change therefore causes one conversion at most, with no ping-pong and no
    // rounding of the value the user typed.
    connect(m_pips, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &StopLimitOrderDialog::updateRateFromPips);
    connect(m_rate, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &StopLimitOrderDialog::updatePipsFromRate);
    // Checking the group enables every child again; only the field of the checked mode (and
    // a fixed trailing step) may be edited.
    connect(m_group, &QGroupBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        m_rate->setEnabled(m_inPrice->isChecked());
        m_pips->setEnabled(m_inPips->isChecked());
        if (m_trailingType)
            m_trailingPips->setEnabled(m_trailingType->currentData().toInt() == kTrailFixed);
    });
}

void StopLimitOrderDialog::setForexConnect(QForexConnect *forexConnect)
{
    storeForexConnect(forexConnect);
    if (!forexConnect)
        return;
    if (m_subject == Subject::EntryOrder)
        m_rows->setSourceModel(forexConnect->orderModel());
    else
        m_rows->setSourceModel(forexConnect->tradeModel());
    // currentId() reads the combo's text back as the id, so the shown column must be the one that
    // holds the order or trade id.
    m_orderId->setModelColumn(0);
}

void StopLimitOrderDialog::setEntry(const QString &id, const QString &)
{
    // A negative row means the id could not be selected; the fields then keep what they show.
    if (selectEntryRow(m_orderId, m_group, id) >= 0)
        updateWidgetAttributes();
}

void StopLimitOrderDialog::setRate(double rate)
{
    if (!std::isfinite(rate))
        return;
    // The mode has to change before the value: updatePipsFromRate ignores a new rate while the
    // pips button is checked, and the pips would stay behind.
    m_inPrice->setChecked(true);
    m_rate->setValue(rate);
}

void StopLimitOrderDialog::slotSetEntryFromCombo()
{
    // Loading an entry resets the rate and the pips, so index changes made while entryRowsMoving()
    // holds must not get through, or they would discard what the user has typed.
    if (entryRowsMoving())
        return;
    setEntry(m_orderId->currentText(), QString());
}

QByteArray StopLimitOrderDialog::currentId() const
{
    return m_orderId->currentText().toLatin1();
}

StopLimitOrderDialog::Target StopLimitOrderDialog::target(const QByteArray &id) const
{
    // Both branches fill the struct by position, so the values must keep the order of Target's
    // members. A trade leaves out the last one, ownRate, which stays 0, and an id without a row
    // yields a target with found false.
    Target found;
    if (m_subject == Subject::EntryOrder) {
        if (const Order *order = findOrder(id)) {
            found = Target{true,         order->accountId,  order->tradeId, order->offerId,
                           order->buySell, order->instrument, order->amount,  order->rate,
                           m_kind == Kind::Stop ? order->stop : order->limit};
        }
    } else if (const corvexa::forexconnect::Trade *trade = findTrade(id)) {
        found = Target{true,         trade->accountId,  trade->tradeId, trade->offerId,
                       trade->buySell, trade->instrument, trade->amount,  trade->openRate};
    }
    return found;
}

const Order *StopLimitOrderDialog::existingOrder(const QByteArray &id) const
{
    const QVector<Order> rows = orderRows();
    // An entry order's own stop or limit names it as its primary order; a trade's names it as
    // its trade. Contingent orders of type 3 name it as their contingent order.
    auto owner = [this](const Order &order) {
        return m_subject == Subject::EntryOrder ? order.primaryId : order.tradeId;
    };
    const QByteArrayList attachedTypes = m_kind == Kind::Stop ? QByteArrayList{"S", "ST"} : QByteArrayList{"L"};
    // The types form the outer loop, so a match of type "S" anywhere in the table wins over an
    // "ST" that comes earlier. Contingent orders are looked at only when no directly attached
    // order matched.
    for (const QByteArray &type : attachedTypes) {
        for (const Order &order : rows) {
            if (owner(order) == id && order.type == type)
                return findOrder(order.orderId);
        }
    }
    const QByteArray contingentType = m_kind == Kind::Stop ? "SE" : "LE";
    for (const Order &order : rows) {
        if (order.contingentOrderId == id && order.contingencyType == 3 && order.type == contingentType)
            return findOrder(order.orderId);
    }
    return nullptr;
}

void StopLimitOrderDialog::updateWidgetAttributes()
{
    m_rate->setValue(0);
    m_pips->setValue(0);
    const Target current = target(currentId());
    // The pip size of another order's offer must not convert this one's pips.
    m_pipSize = 0.0;
    if (current.found) {
        if (const Offer *offer = findOffer(current.offerId)) {
            m_buySell = current.side;
            m_pipSize = offer->pointSize;
            m_baseRate = current.baseRate;
            // The digits are set before a rate is filled in, as the spin box rounds to its
            // decimals: with 3 decimals left from another instrument, 1.23456 would be stored as
            // 1.235.
            m_rate->setDecimals(offer->digits);
            if (pipsUsable())
                m_rate->setSingleStep(m_pipSize);
            if (m_kind == Kind::Stop) {
                if (const O2G2Ptr<IO2GTradingSettingsProvider> settings = tradingSettings()) {
                    m_minTrailingStep = settings->getMinTrailingStep();
                    m_maxTrailingStep = settings->getMaxTrailingStep();
                }
            }
        }
    }
    // Runs even when the row or its offer was not found: it disables the group for a missing row.
    // With a row but no offer the pip size stays 0, so the form still fills in but the two price
    // fields no longer convert into each other.
    updateStopLimitOrderMappers();
}

void StopLimitOrderDialog::updateStopLimitOrderMappers()
{
    const QByteArray id = currentId();
    const Order *existing = existingOrder(id);
    const Target current = target(id);
    m_group->setEnabled(current.found);
    if (!current.found)
        return;
    m_buySell = current.side;

    const bool buy = m_buySell == "B";
    // True when the price belongs below the reference: for a buy the stop lies below and the limit
    // above, for a sell the other way round. A sell limit gives false == false, hence true, and
    // the label reads "<".
    const bool below = (m_kind == Kind::Stop) == buy;
    const QString reference = m_subject == Subject::EntryOrder ? text("Entry") : (buy ? text("Bid") : text("Ask"));
    m_rateDistance->setText((below ? QStringLiteral("< %1") : QStringLiteral("> %1")).arg(reference));
    m_pipCondition->setText((m_kind == Kind::Stop ? QStringLiteral("< ") : QStringLiteral("> "))
                            + locale().toString(0.0, 'f', 1));

    // With no separate order found, an entry order may still carry the stop or limit as a rate in
    // its own row. Such a rate counts only when it is finite and above 0; otherwise the group
    // starts unchecked.
    const bool own = !existing && m_subject == Subject::EntryOrder;
    const bool hasOwn = own && current.ownRate > 0 && std::isfinite(current.ownRate);
    // The broker keeps no trailing of an entry order's own stop that the order's form could change.
    if (m_trailingType)
        m_trailingType->setEnabled(!own);
    m_group->setChecked(existing != nullptr || hasOwn);
    if (!existing) {
        // An empty id is the mark that no separate order exists. accept() and ownOfEntryOrder()
        // decide by it, so it must be cleared whenever the newly selected entry has none.
        m_existingOrderId.clear();
        if (m_trailingType) {
            m_trailingType->setCurrentIndex(kTrailNone);
            // setCurrentIndex emits nothing when the index stays the same, so the handler is
            // called directly to reset the step field in that case too.
            onTrailMethodChanged();
        }
        m_rate->setValue(0);
        if (hasOwn) {
            m_inPrice->setChecked(true);
            m_rate->setValue(current.ownRate);
        }
        return;
    }
    // The needed fields are copied out of the row before any widget changes, so the slots those
    // changes trigger cannot affect what is read here.
    m_existingOrderId = existing->orderId;
    const QByteArray pegType = existing->pegType;
    const double rate = existing->rate;
    const double pegOffset = existing->pegOffset;
    const int step = existing->trailStep;
    if (pegType.isEmpty()) {
        m_inPrice->setChecked(true);
        if (std::isfinite(rate))
            m_rate->setValue(rate);
    } else {
        m_inPips->setChecked(true);
        // Pips count in the order's favour, while the peg offset is a plain price distance, so a
        // sell flips the sign. An offset of 20 on a sell shows as -20 pips, and addPrice turns it
        // back into 20 when sending.
        if (std::isfinite(pegOffset))
            m_pips->setValue(isSell() ? -pegOffset : pegOffset);
    }
    if (!m_trailingType)
        return;
    // The trailing step encodes the method: 0 is none, 1 is dynamic, and other values are a fixed
    // step in pips. A step of 10 selects "Fixed" and shows 10.0, while 1 selects "Dynamic" and
    // shows 0.1.
    const int method = step == 0 ? kTrailNone : (step == 1 ? kTrailDynamic : kTrailFixed);
    m_trailingType->setCurrentIndex(m_trailingType->findData(method));
    onTrailMethodChanged();
    // Must come after onTrailMethodChanged, which overwrites the field with the method's starting
    // value and sets the range this value has to fit.
    m_trailingPips->setValue(step == 0 ? 0.0 : (step == 1 ? 0.1 : double(step)));
}

void StopLimitOrderDialog::onTrailMethodChanged()
{
    if (!m_trailingType)
        return;
    // Each method sets its minimum before its value, because the spin box clamps to the current
    // range. Only a fixed step can be edited, between the limits read from the trading settings;
    // for the other two the field merely displays 0 or 0.1, and trailStep() does not read it.
    switch (m_trailingType->currentData().toInt()) {
    case kTrailNone:
        m_trailingPips->setMinimum(0);
        m_trailingPips->setValue(0);
        m_trailingPips->setEnabled(false);
        break;
    case kTrailDynamic:
        m_trailingPips->setMinimum(0.1);
        m_trailingPips->setValue(0.1);
        m_trailingPips->setEnabled(false);
        break;
    case kTrailFixed:
        m_trailingPips->setMinimum(m_minTrailingStep);
        m_trailingPips->setMaximum(m_maxTrailingStep);
        m_trailingPips->setValue(m_minTrailingStep);
        m_trailingPips->setEnabled(true);
        break;
    default:
        break;
    }
}

int StopLimitOrderDialog::trailStep() const
{
    if (!m_trailingType)
        return 0;
    switch (m_trailingType->currentData().toInt()) {
    case kTrailDynamic:
        return 1;
    case kTrailFixed:
        return int(m_trailingPips->value()); // a fixed step is whole pips, cut toward zero
    default:
        return 0;
    }
}

bool StopLimitOrderDialog::pipsUsable() const
{
    // Guards the live conversion between the fields. updateWidgetAttributes clears the pip size
    // before each lookup, so this stays false until the selected entry's own offer is found, even
    // though m_baseRate may still hold an earlier entry's rate.
    return m_pipSize > 0 && std::isfinite(m_pipSize) && std::isfinite(m_baseRate);
}

void StopLimitOrderDialog::updateRateFromPips()
{
    if (!m_inPips->isChecked() || !pipsUsable())
        return;
    const double rate = TradeManager::rateFromPips(m_baseRate, m_pips->value(), m_pipSize, !isSell());
    if (std::isfinite(rate))
        m_rate->setValue(rate);
}

void StopLimitOrderDialog::updatePipsFromRate()
{
    if (!m_inPrice->isChecked() || !pipsUsable())
        return;
    const double pips = TradeManager::pipsFromRate(m_baseRate, m_rate->value(), m_pipSize, !isSell());
    if (std::isfinite(pips))
        m_pips->setValue(pips);
}

bool StopLimitOrderDialog::addPrice(OrderRequestManager::Parameters &parameters, const Target &target,
                                    QString *error) const
{
    // In rate mode the field goes out as it stands; no pip size is needed, so a missing offer does
    // not matter here.
    if (!m_inPips->isChecked()) {
        parameters << Parameter::realValue(requestparam::Rate, m_rate->value());
        return true;
    }
    const double pips = m_pips->value();
    if (!std::isfinite(pips)) {
        *error = text("The pips are not a number.");
        return false;
    }
    // An entry order gets here only when its stop or limit is a separate order, since accept()
    // hands the order's own one to acceptOwnOfEntryOrder. The offset is sent unconverted and needs
    // no pip size either.
    if (m_subject == Subject::EntryOrder) {
        // The broker keeps an entry order's pegged stop or limit at its distance from the entry.
        parameters << Parameter::textValue(requestparam::PegType, "O")
                   << Parameter::realValue(requestparam::PegOffset, isSell() ? -pips : pips);
        return true;
    }
    // A trade's stop or limit is sent as a rate, from the pip size of the trade's instrument.
    const Offer *offer = findOfferByInstrument(target.instrument);
    const double pointSize = offer ? offer->pointSize : 0.0;
    // Written as a negated comparison so that NaN is refused along with 0 and negative sizes. The
    // message names the instrument, or the offer id when the instrument is empty.
    if (!(pointSize > 0) || !std::isfinite(pointSize)) {
        *error = text("There is no pip size for %1, so its pips cannot be turned into a rate. "
                      "Give the rate instead.")
                     .arg(QString::fromLatin1(target.instrument.isEmpty() ? "offer " + target.offerId
                                                                          : target.instrument));
        return false;
    }
    const double rate = TradeManager::rateFromPips(target.baseRate, pips, pointSize, target.side == "B");
    parameters << Parameter::realValue(requestparam::Rate, rate);
    return true;
}

double StopLimitOrderDialog::rateToSend(const Target &target) const
{
    // The rate field is authoritative only in rate mode. In pips mode the rate is worked out again
    // from the pips, because the field holds a value rounded to the instrument's digits, or an old
    // one when no conversion was possible.
    if (!m_inPips->isChecked())
        return m_rate->value();
    // The 0 stands for "no rate can be worked out"; acceptOwnOfEntryOrder turns it into an error
    // instead of sending it, since a sent 0 would remove the stop or limit.
    if (m_subject == Subject::EntryOrder)
        return pipsUsable() ? TradeManager::rateFromPips(m_baseRate, m_pips->value(), m_pipSize, !isSell()) : 0.0;
    const Offer *offer = findOfferByInstrument(target.instrument);
    const double pointSize = offer ? offer->pointSize : 0.0;
    return TradeManager::rateFromPips(target.baseRate, m_pips->value(), pointSize, target.side == "B");
}

bool StopLimitOrderDialog::wrongSideConfirmed(const Target &target)
{
    // An unchecked group means removal, which has no price to ask about.
    if (!m_group->isChecked())
        return true;
    const Offer *offer = findOffer(target.offerId);
    wrongside::Outgoing outgoing;
    // An entry order is compared with its own entry rate, a trade with the current bid and ask of
    // its offer. Only the reference that applies is filled in.
    if (m_subject == Subject::EntryOrder) {
        outgoing.reference.entryRate = target.baseRate;
    } else if (offer) {
        outgoing.reference.bid = offer->bid;
        outgoing.reference.ask = offer->ask;
    }
    outgoing.kind = m_kind == Kind::Stop ? wrongside::Rate::Stop : wrongside::Rate::Limit;
    outgoing.buy = target.side == "B";
    outgoing.rate = rateToSend(target);
    outgoing.digits = offer ? offer->digits : 0;
    return wrongside::confirmed(this, {outgoing}, locale());
}

void StopLimitOrderDialog::acceptOwnOfEntryOrder(const Target &target)
{
    // The entry order's own stop or limit changes with the order: its id, and the rate (0 removes it).
    double rate = 0.0;
    if (m_group->isChecked()) {
        rate = rateToSend(target);
        // The 0 that removes a stop or limit may come only from the unchecked group. With the
        // group checked, a rate of 0 is an error, so an empty field cannot delete anything by
        // accident.
        if (!(rate > 0) || !std::isfinite(rate)) {
            failBeforeSending(m_inPips->isChecked()
                                  ? text("There is no pip size for the order's instrument, so its pips cannot be "
                                         "turned into a rate. Give the rate instead.")
                                  : text("Give a rate above 0."));
            return;
        }
    }
    sendParameters(
        {Parameter::textValue(requestparam::Command, "EditOrder"),
         Parameter::textValue(requestparam::OrderId, currentId()),
         Parameter::textValue(requestparam::AccountId, target.accountId),
         Parameter::realValue(m_kind == Kind::Stop ? requestparam::StopRate : requestparam::LimitRate, rate)});
}

void StopLimitOrderDialog::accept()
{
    // While a request is still pending, another press of OK does nothing, so the same change is
    // not sent twice.
    if (hasPendingRequests())
        return;
    const Target current = target(currentId());
    const bool stop = m_kind == Kind::Stop;
    const bool hadOwn = current.ownRate > 0 && std::isfinite(current.ownRate);
    // With the group unchecked there is something to remove only if a separate order exists or the
    // entry order's row carries its own rate. For a trade only the separate order counts, as its
    // ownRate is 0.
    if (!m_group->isChecked() && m_existingOrderId.isEmpty() && !(ownOfEntryOrder() && hadOwn)) {
        // Nothing to delete: nothing is sent.
        done(QDialog::Rejected);
        return;
    }
    // The question comes before beginRequest(), so answering no leaves the dialog as it was with
    // no request begun. A row that has vanished skips the question and is reported just below.
    if (current.found && !wrongSideConfirmed(current))
        return;
    beginRequest();
    if (!current.found) {
        failBeforeSending(text(m_subject == Subject::EntryOrder ? "The order %1 is no longer open."
                                                                : "The trade %1 is no longer open.")
                              .arg(QString::fromLatin1(currentId())));
        return;
    }
    // Has to precede the building of parameters: past this point either a separate order exists or
    // the target is a trade, so the "CreateOrder" branch is reached for trades only.
    if (ownOfEntryOrder()) {
        acceptOwnOfEntryOrder(current);
        return;
    }
    OrderRequestManager::Parameters parameters;
    if (!m_group->isChecked()) {
        parameters << Parameter::textValue(requestparam::Command, "DeleteOrder")
                   << Parameter::textValue(requestparam::OrderId, m_existingOrderId)
                   << Parameter::textValue(requestparam::AccountId, current.accountId);
        sendParameters(parameters);
        return;
    }
    if (!m_existingOrderId.isEmpty()) {
        parameters << Parameter::textValue(requestparam::Command, "EditOrder")
                   << Parameter::textValue(requestparam::OrderId, m_existingOrderId)
                   << Parameter::textValue(requestparam::AccountId, current.accountId);
    } else {
        // A stop or limit closes the trade, so it takes the opposite side, "S" for a trade with
        // side "B", and the trade's full amount.
        parameters << Parameter::textValue(requestparam::Command, "CreateOrder")
                   << Parameter::textValue(requestparam::OrderType, stop ? "S" : "L")
                   << Parameter::textValue(requestparam::Symbol, current.instrument)
                   << Parameter::textValue(requestparam::AccountId, current.accountId)
                   << Parameter::textValue(requestparam::TradeId, current.tradeId)
                   << Parameter::textValue(requestparam::BuySell, current.side == "B" ? "S" : "B")
                   << Parameter::integerValue(requestparam::Amount, current.amount);
    }
    QString error;
    if (!addPrice(parameters, current, &error)) {
        failBeforeSending(error);
        return;
    }
    // The step goes with edits as well as new stops, so choosing "None" sends 0 and replaces an
    // earlier trailing step. A fixed step of 10.7 is sent as 10.
    if (stop)
        parameters << Parameter::integerValue(requestparam::TrailStep, trailStep());
    sendParameters(parameters);
}
