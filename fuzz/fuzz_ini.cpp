// Any bytes read as an INI file: lookups never crash, and writing one key changes that key and
// no other.
#include "IniFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QByteArray Text(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    const QString Missing = QStringLiteral("\x01missing");
    const QString Before = IniLookup(Text, QStringLiteral("Config"), QStringLiteral("DBName"), Missing);
    IniLookup(Text, QStringLiteral("python"), QStringLiteral("EXTS"), Missing);

    const QByteArray After = IniReplace(Text, QStringLiteral("Python"), QStringLiteral("Exts"),
                                        QStringLiteral(".py;.pyw"));
    if (IniLookup(After, QStringLiteral("PYTHON"), QStringLiteral("exts"), Missing) != QStringLiteral(".py;.pyw"))
        std::abort();
    if (IniLookup(After, QStringLiteral("Config"), QStringLiteral("DBName"), Missing) != Before)
        std::abort();
    return 0;
}
