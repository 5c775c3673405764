/*
 * Only hands the parent to QObject; there is no other behaviour here.
 */
#include "broker/session/tradetablemodel.h"

TradeTableModel::TradeTableModel(QObject *parent) : QObject(parent) {}

TradeTableModel::~TradeTableModel() = default;
