#pragma once

// The study host process: what runs the program's JavaScript studies and reads its study files,
// so that a script which crashes its engine, or runs a built-in call past every limit, ends
// this process and never the program (studyhost.h is the program's side).
//
// The host reads requests from its standard input and answers on its standard output
// (studyhostprotocol.h), one request at a time: it says it has begun, does the work, lets
// the engines run what the work left for later (promise callbacks and the like, so that they
// belong to the request that queued them), and says it is done. It keeps one engine per study
// the program has loaded in it, and installs no crash handler: its crash is the program's to
// tell, not a crash of the program.

#include <functional>

class QJSEngine;

// Called with every engine the host makes, after it is made and before the study's text runs in
// it (a host built for a purpose of its own adds globals there).
using StudyEnginePreparer = std::function<void(QJSEngine *)>;

// The host's main routine. Returns when the program closes the host's input.
int runStudyHost(int argc, char **argv, StudyEnginePreparer prepare = {});
