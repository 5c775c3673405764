/*
 * Construction only passes the parent to QObject, which deletes the model with it.
 */
#include "broker/session/ordertablemodel.h"

OrderTableModel::OrderTableModel(QObject *parent) : QObject(parent) {}

OrderTableModel::~OrderTableModel() = default;
