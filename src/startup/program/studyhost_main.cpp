// The study host: the process in which the program runs its JavaScript studies and reads its
// study files (scripting/studyhost/studyhostserver.h). No crash handler: when a script crashes
// this process, the program tells which study did it; it is no crash of the program.

#include "scripting/studyhost/studyhostserver.h"

int main(int argc, char **argv)
{
    return runStudyHost(argc, argv);
}
