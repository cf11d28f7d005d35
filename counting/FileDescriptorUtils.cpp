/*
 * Closes the held descriptor when replaced or destroyed; negative means none.
 */
#include "FileDescriptorUtils.h"

#include <unistd.h>

TFileDescriptor::~TFileDescriptor()
{
    Reset(-1);
}

void TFileDescriptor::Reset(int AFd)
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = AFd;
}
