#include "broker/session/historicaloffer.h"

HistoricalOffer::HistoricalOffer(QObject *parent) : QObject(parent) {}

HistoricalOffer::~HistoricalOffer() = default;
