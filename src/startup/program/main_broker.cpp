// The broker program (broker type 0): the same program as orvane with the broker side active,
// built next to it so that one build tree holds and tests both.

#include "startup/orvanemain.h"

int main(int argc, char *argv[])
{
    return orvaneMain(argc, argv, 0);
}
