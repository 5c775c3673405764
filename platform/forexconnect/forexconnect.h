#pragma once

// The broker's client library and its price history companion, as the broker session sees
// them. The session, the table mirror, the response manager, the live prices, and the order and
// history code of the program include this header only.

#include "platform/forexconnect/o2gbase.h"
#include "platform/forexconnect/o2gdateutils.h"
#include "platform/forexconnect/o2grequests.h"
#include "platform/forexconnect/o2grows.h"
#include "platform/forexconnect/o2gsession.h"
#include "platform/forexconnect/pricehistorymgr.h"
