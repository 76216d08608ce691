// The packed texts of the calendar store's records, as a backup brings them.
#include "FuzzSupport.h"
#include "PackedText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray text = unpackText(bytes);
    Fuzz::require(unpackText(packText(text)) == text, "an unpacked text packs and unpacks to itself");
    Fuzz::require(unpackText(packText(bytes, 0)) == bytes, "wrapped bytes unwrap to themselves");
    return 0;
}
