// Vaultprep: prepares the data folder at installation. No window, arguments ignored, exit status
// always 0; the outcome is recorded in "Install.ini" beside the program.
#include "VaultprepUtils.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication App(argc, argv);
    RunVaultprep();
    return 0;
}
