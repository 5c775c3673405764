/*
 * Accepts only the ten exact bar lengths listed, in seconds; 7200, for instance, is refused rather
 * than rounded.
 */
#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"

namespace hitb {

bool HitBtcReader::isIntervalSupported(int seconds)
{
    switch (seconds) {
    case 60: case 180: case 300: case 900: case 1800: case 3600: case 14400: case 86400: case 604800: case 2592000:
        return true;
    default:
        return false;
    }
}

} // namespace hitb
