#include "GUIDUtils.h"

#include <QRandomGenerator>

QString CreateGUIDString()
{
    // A random (version 4) GUID; the generator is seeded once from the system, which keeps a
    // count of many thousand files from asking the kernel for every identifier.
    quint32 Words[4];
    QRandomGenerator::global()->fillRange(Words);
    unsigned char Bytes[16];
    for (int I = 0; I < 16; ++I)
        Bytes[I] = static_cast<unsigned char>(Words[I / 4] >> (8 * (I % 4)));
    Bytes[6] = static_cast<unsigned char>((Bytes[6] & 0x0F) | 0x40);
    Bytes[8] = static_cast<unsigned char>((Bytes[8] & 0x3F) | 0x80);
    static const char CDigits[] = "0123456789ABCDEF";
    QString Result(38, Qt::Uninitialized);
    QChar *Out = Result.data();
    *Out++ = u'{';
    for (int I = 0; I < 16; ++I) {
        if (I == 4 || I == 6 || I == 8 || I == 10)
            *Out++ = u'-';
        *Out++ = QLatin1Char(CDigits[Bytes[I] >> 4]);
        *Out++ = QLatin1Char(CDigits[Bytes[I] & 15]);
    }
    *Out = u'}';
    return Result;
}
