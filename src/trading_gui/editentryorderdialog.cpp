/*
 * Lets the user pick a pending entry order and edit its amount and rate, then sends the change
 * through the base class. A filtered view of the order table feeds both the combo box and a data
 * mapper, so choosing an id leads through slotSetEntryFromCombo and setEntry to the fields. Limits
 * and steps come from the order's offer and the account's trading settings. setForexConnect comes
 * first, then setEntry, then setRate, because each one builds on what the one before has filled
 * in.
 */
#include "trading_gui/editentryorderdialog.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "broker/session/amountbounds.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "platform/forexconnect/requestparameters.h"
#include "trading_gui/wrongsidecheck.h"

using corvexa::forexconnect::Offer;
using corvexa::forexconnect::Order;
using Parameter = OrderRequestManager::Parameter;
using OrderColumn = corvexa::forexconnect::RecordTraits<Order>::Column;

EditEntryOrderDialog::EditEntryOrderDialog(QWidget *parent) : EditOrderDialogBase(parent)
{
    buildForm();
}

EditEntryOrderDialog::~EditEntryOrderDialog() = default;

void EditEntryOrderDialog::buildForm()
{
    setObjectName(QStringLiteral("EditEntryOrderDialog"));
    setWindowTitle(tr("Edit Entry Order"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    frameLayout->addLayout(form);

    auto label = [this](const char *name, const QString &text) {
        auto *widget = new QLabel(text, m_frame);
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    m_orderId = new QComboBox(m_frame);
    m_orderId->setObjectName(QStringLiteral("orderId"));
    m_amount = new QDoubleSpinBox(m_frame);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setDecimals(0);
    // Until the broker's trading settings say otherwise, any whole amount a request can carry.
    m_amount->setRange(0, std::numeric_limits<int>::max());
    m_rate = new QDoubleSpinBox(m_frame);
    m_rate->setObjectName(QStringLiteral("rate"));
    m_rate->setDecimals(6);
    // The default maximum of 99.99 would cap rates too. updateWidgetAttributes narrows this once a
    // price is known.
    m_rate->setMaximum(std::numeric_limits<double>::max());
    m_pipValue = label("pipValue", QStringLiteral("0 USD"));
    m_usedMargin = label("usedMargin", QStringLiteral("0 USD"));
    for (QLabel *value : {m_pipValue, m_usedMargin})
        value->setSizePolicy(QSizePolicy::MinimumExpanding, value->sizePolicy().verticalPolicy());
    QLabel *idLabel = label("label", tr("Order ID"));
    QLabel *amountLabel = label("label_2", tr("Amount"));
    idLabel->setBuddy(m_orderId);
    amountLabel->setBuddy(m_amount);
    form->addRow(idLabel, m_orderId);
    form->addRow(amountLabel, m_amount);
    form->addRow(label("label_5", tr("Rate")), m_rate);
    form->addRow(label("label_3", tr("Per Pip")), m_pipValue);
    form->addRow(label("label_4", tr("Usd Mr")), m_usedMargin);
    layout->addWidget(m_frame);
    // Creates the OK button that selectEntryRow switches, so it has to run before an entry can be
    // chosen.
    addRequestWidgets(layout, m_frame);

    m_mapper = new QDataWidgetMapper(this);
    // With manual submit the mapper writes to the model only on submit(), which this class does
    // not call.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_orders = new OrderTableFilterProxyModel(this);
    m_orderId->setModel(m_orders);
    m_mapper->setModel(m_orders);
    connect(m_orderId, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EditEntryOrderDialog::slotSetEntryFromCombo);
    // Has to follow setModel above: it listens to whatever model the combo box has at that moment,
    // and it relies on the combo box having connected to that model first.
    followEntryAcrossReloads(m_orderId);
    connect(m_amount, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &EditEntryOrderDialog::updatePipValueLabel);
}

void EditEntryOrderDialog::setForexConnect(QForexConnect *forexConnect)
{
    storeForexConnect(forexConnect);
    if (!forexConnect)
        return;
    m_orders->setSourceModel(forexConnect->orderModel());
    m_orderId->setModelColumn(0);
    m_mapper->addMapping(m_amount, OrderColumn::amount);
    m_mapper->addMapping(m_rate, OrderColumn::rate);
}

// If another row is current, selectEntryRow changes the combo box, whose signal brings control
// back here with the same id. That inner call does the work, and the outer one gets -1 and
// returns.
void EditEntryOrderDialog::setEntry(const QString &orderId, const QString &)
{
    const int row = selectEntryRow(m_orderId, m_frame, orderId);
    if (row < 0)
        return;
    // The limits go first because a spin box rounds and clamps what it is given. Coming from an
    // order with 2 digits, a rate of 1.10482 loaded too early would be kept as 1.10, and a maximum
    // left from a low-priced offer would cap a high rate.
    updateWidgetAttributes();
    m_mapper->setCurrentIndex(row);
    m_mapper->revert();
}

// Call it after setEntry, whose mapper would otherwise overwrite the rate with the order's own.
// NaN and infinity are ignored, and other values are fitted to the field's digits and range.
void EditEntryOrderDialog::setRate(double rate)
{
    if (std::isfinite(rate))
        m_rate->setValue(rate);
}

void EditEntryOrderDialog::slotSetEntryFromCombo()
{
    // While rows are being reloaded the combo box may pass through other orders; following it then
    // would replace the user's typed values. entryRowsMoved settles the selection afterwards.
    if (entryRowsMoving())
        return;
    setEntry(m_orderId->currentText(), QString());
}

void EditEntryOrderDialog::updateWidgetAttributes()
{
    const Order *order = findOrder(m_orderId->currentText().toLatin1());
    m_frame->setEnabled(order != nullptr);
    if (!order) {
        // Cleared so that the account of the previously shown order does not linger.
        m_accountId.clear();
        return;
    }
    m_accountId = order->accountId;
    const QByteArray instrument = order->instrument;
    const Offer *offer = findOffer(order->offerId);
    if (!offer)
        return;
    const int digits = offer->digits;
    const double pointSize = offer->pointSize;
    const double ask = offer->ask;
    const O2G2Ptr<IO2GAccountRow> account = accountRow(m_accountId);
    const O2G2Ptr<IO2GTradingSettingsProvider> settings = tradingSettings();
    if (account && settings) {
        const int minimum = settings->getMinQuantity(instrument.constData(), account);
        const int maximum = settings->getMaxQuantity(instrument.constData(), account);
        // The base unit becomes the arrow step: with a unit of 1000, one click takes 10000 to
        // 11000.
        const int step = settings->getBaseUnitSize(instrument.constData(), account);
        // From 0, not from the minimum: an amount typed below it stays as typed and OK refuses
        // it with the reason, where the field would silently put the order's amount back.
        if (minimum >= 0 && maximum >= minimum)
            m_amount->setRange(0, maximum);
        if (step > 0)
            m_amount->setSingleStep(step);
    }
    m_rate->setDecimals(digits);
    if (pointSize > 0 && std::isfinite(pointSize))
        m_rate->setSingleStep(pointSize);
    // An offer without a price yet would cap the rate at 0.
    if (ask > 0 && std::isfinite(ask))
        m_rate->setMaximum(3 * ask);
}

// Runs when the amount changes, whether typed or loaded by the mapper. When the order, offer,
// account or settings cannot be found, the labels keep what they showed.
void EditEntryOrderDialog::updatePipValueLabel()
{
    const Order *order = findOrder(m_orderId->currentText().toLatin1());
    const Offer *offer = order ? findOffer(order->offerId) : nullptr;
    if (!offer)
        return;
    const QByteArray instrument = order->instrument;
    const double pipCost = offer->pipCost;
    const O2G2Ptr<IO2GAccountRow> account = accountRow(order->accountId);
    const O2G2Ptr<IO2GTradingSettingsProvider> settings = tradingSettings();
    if (!account || !settings)
        return;
    // Without a base unit the amounts cannot be counted in units: the labels keep their texts.
    const int baseUnitSize = settings->getBaseUnitSize(instrument.constData(), account);
    if (baseUnitSize <= 0)
        return;
    // Pip cost and margin are both taken per base unit. For an amount of 10000 and a unit of 1000
    // there are 10 units: a pip cost of 0.1 gives 1 per pip, and a margin of 30 gives 300.
    const double units = m_amount->value() / baseUnitSize;
    const double pipValue = units * pipCost;
    const double usedMargin = units * settings->getMarginRequirement(instrument.constData(), account);
    if (!std::isfinite(pipValue) || !std::isfinite(usedMargin))
        return;
    const QString currency =
        forexConnect() ? QForexConnect::systemProperties(forexConnect()->session(), {QStringLiteral("BASE_CRNCY")})
                             .value(QStringLiteral("BASE_CRNCY"))
                       : QString();
    m_usedMargin->setText(locale().toCurrencyString(usedMargin, currency));
    m_pipValue->setText(locale().toCurrencyString(pipValue, currency));
}

void EditEntryOrderDialog::accept()
{
    if (hasPendingRequests())
        return;
    const QByteArray orderId = m_orderId->currentText().toLatin1();
    const Order *order = findOrder(orderId);
    if (!order) {
        // failBeforeSending undoes what beginRequest does, so the two are called as a pair here
        // although nothing is sent.
        beginRequest();
        failBeforeSending(tr("The order %1 is no longer open.").arg(QString::fromLatin1(orderId)));
        return;
    }
    // Read once, so the bounds check, the question to the user and the request all work on the
    // same numbers.
    const double amount = m_amount->value();
    const double rate = m_rate->value();
    const AmountBounds bounds = AmountBounds::of(forexConnect() ? forexConnect()->session() : nullptr,
                                                 order->instrument, order->accountId);
    // An empty text means the amount is accepted. A refusal leaves the dialog open and editable,
    // without entering the busy state.
    const QString refusal = bounds.refusal(amount);
    if (!refusal.isEmpty()) {
        setErrorString(refusal);
        return;
    }
    // A limit entry waits for a better price, a stop entry for a worse one.
    const Offer *offer = findOffer(order->offerId);
    // Without an offer there is no price to compare with, so the question is skipped. Other order
    // types are not asked about either.
    if (offer && (order->type == "LE" || order->type == "SE")) {
        wrongside::Outgoing outgoing;
        outgoing.kind = order->type == "SE" ? wrongside::Rate::StopEntry : wrongside::Rate::LimitEntry;
        outgoing.buy = order->buySell == "B";
        outgoing.rate = rate;
        outgoing.reference = {offer->bid, offer->ask, 0.0};
        outgoing.digits = offer->digits;
        if (!wrongside::confirmed(this, {outgoing}, locale()))
            return;
    }
    beginRequest();
    // The field has no decimals and its range runs from 0 to at most an int's maximum, so the
    // conversion neither drops a fraction nor overflows.
    const int wholeAmount = int(std::trunc(amount));
    sendParameters(
        {Parameter::textValue(requestparam::Command, "EditOrder"), Parameter::textValue(requestparam::OrderId, orderId),
         Parameter::textValue(requestparam::AccountId, m_accountId), Parameter::realValue(requestparam::Rate, rate),
         Parameter::integerValue(requestparam::Amount, wholeAmount)});
}
