/*
 * Returns the main routine's result as the exit status of the process.
 */
#include "startup/orvanemain.h"

int main(int argc, char *argv[])
{
    return orvaneMain(argc, argv);
}
