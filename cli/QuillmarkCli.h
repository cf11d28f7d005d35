#pragma once

#include <QStringList>

#include <cstdio>

// The command-line front end: runs one command and returns the exit status (0 success, 1 failure,
// 2 wrong usage, 3 "check" found changes). AArguments[0] is the program's name, as in argv.
// Results go to AOut, messages to AErr; both are flushed, neither is closed. Results that cannot
// be written to AOut fail the command (1), with a message on AErr. A progress line is drawn on
// AErr only when it is a terminal.
//
// Callable any number of times in one process (tests run the command line this way): whatever
// the command does or raises, the process-wide state it may change (the data folder override,
// the database busy timeout, the desktop program's manager and link handler) is as it was when
// the call returns. Needs a QCoreApplication, for the program folder.
int RunQuillmark(const QStringList &AArguments, FILE *AOut, FILE *AErr);

// Overwrites with "x" the password of every address (scheme://USER:PASSWORD@...) among the program's
// arguments, so that other users do not read it in the process list; AArgv[0] is left alone.
void HideArgumentPasswords(int AArgc, char *AArgv[]);
