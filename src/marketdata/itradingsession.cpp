#include "marketdata/itradingsession.h"

ITradingSession::ITradingSession(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<cxdata::session::SessionState>("cxdata::session::SessionState");
}

ITradingSession::~ITradingSession() = default;

