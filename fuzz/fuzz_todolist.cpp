// Any text read as a TODO marker list: writing the list and reading it back gives the same list,
// and no marker of it is empty.
#include "TextUtils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString Text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    const QStringList List = ReadToDoList(Text);
    const QString Written = WriteToDoList(List);
    if (ReadToDoList(Written) != List || WriteToDoList(ReadToDoList(Written)) != Written)
        std::abort();
    for (const QString &Marker : List)
        if (TrimControl(Marker).isEmpty())
            std::abort();
    return 0;
}
