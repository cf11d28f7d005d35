// expect: lines=17 source=11 comment=9 todo=1 blank=2 mixed=5
#include <cstdio>
#include "shapes.h" // local header

/* Counts the arguments.
   Prints them, one per line. */
int main(int argc, char **argv)
{
    const char *sep = "\\"; // a backslash
    const char *url = "http://example.org/\"x\"";
    char quote = '\'';
    for (int i = 0; i < argc; ++i) /* each */
        std::printf("%s%s\n", argv[i], sep);
    // todo: return an error code
    return 0; /* done */ }

/* C:\path\*/ int unused;
