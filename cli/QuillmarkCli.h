#pragma once

#include <QStringList>

#include <cstdio>

// The command-line front end: runs one command and returns the exit status
// (0 success, 1 failure, 2 wrong usage). Results go to AOut, messages to AErr.
int RunQuillmark(const QStringList &AArguments, FILE *AOut, FILE *AErr);
