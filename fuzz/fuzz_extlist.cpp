// Any text read as an extension list: writing the list and reading it back gives the same list.
#include "TextUtils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString Text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    const QStringList List = ReadExtList(Text);
    const QString Written = WriteExtList(List);
    if (ReadExtList(Written) != List || WriteExtList(ReadExtList(Written)) != Written)
        std::abort();
    return 0;
}
