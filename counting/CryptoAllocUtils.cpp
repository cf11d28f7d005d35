// Sanitizer builds only. Opening an encrypted database derives its key with hundreds of thousands
// of HMAC rounds inside libcrypto, each of which allocates; under AddressSanitizer every one of
// those allocations is recorded and quarantined, which made each database open take ten times as
// long and dominated the run time of the tests. libcrypto is not instrumented and nothing of ours
// touches its memory, so its allocations go to the C library directly; ours stay checked.
#include <openssl/crypto.h>

#include <cstddef>

extern "C" {
void *__libc_malloc(size_t ASize);
void *__libc_realloc(void *APointer, size_t ASize);
void __libc_free(void *APointer);
}

namespace {

void *CryptoMalloc(size_t ASize, const char *, int)
{
    return __libc_malloc(ASize);
}

void *CryptoRealloc(void *APointer, size_t ASize, const char *, int)
{
    return __libc_realloc(APointer, ASize);
}

void CryptoFree(void *APointer, const char *, int)
{
    __libc_free(APointer);
}

// Before main, so before libcrypto's first allocation; it refuses once it has allocated.
const int CInstalled = CRYPTO_set_mem_functions(CryptoMalloc, CryptoRealloc, CryptoFree);

} // namespace

// Named by the link options of sanitizer builds, so that every program takes this file in.
extern "C" int QmkCryptoAllocatorsInstalled()
{
    return CInstalled;
}
