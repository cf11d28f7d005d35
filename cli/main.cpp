#include "QuillmarkCli.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication App(argc, argv);
    return RunQuillmark(QCoreApplication::arguments(), stdout, stderr);
}
