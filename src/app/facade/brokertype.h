#pragma once

// The data path a build is made for. The numbers are the ones stored and passed around as the
// broker type (the program entry sets it from the build setting), so they never change; 1 and
// 3 name feeds for which no handler exists. Only the application core and the program entry
// use it: the windows ask the session's capabilities instead.

enum class BrokerType : int {
    Unset = -1,
    Fxcm = 0,
    Oanda = 1,
    Iex = 3,
    Crypto = 4,
};
