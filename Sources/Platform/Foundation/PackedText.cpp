#include "PackedText.h"

#include <zlib.h>
#include <zstd.h>

#include <limits>
#include <memory>

namespace {

// More than any record holds (the store reads no file over 10 MiB): a
// packed text claiming more is not one of ours.
constexpr unsigned long long largestUnpacked = 16ull << 20;

// zlib's stored form, with qCompress's header (the text's length,
// big-endian), which qUncompress reads.
QByteArray wrapText(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > std::numeric_limits<uInt>::max()) return qCompress(text, 0);
    z_stream stream{};
    // A 4 KiB window and a small hash: zlib's defaults cost each text a
    // quarter megabyte set up and cleared.
    if (deflateInit2(&stream, 0, Z_DEFLATED, 12, 4, Z_DEFAULT_STRATEGY) != Z_OK) return qCompress(text, 0);
    const uLong bound = deflateBound(&stream, uLong(text.size()));
    QByteArray packed(qsizetype(4 + bound), Qt::Uninitialized);
    const quint32 length = quint32(text.size());
    for (int i = 0; i < 4; ++i) packed[i] = char(length >> (24 - 8 * i));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data() + 4);
    stream.avail_out = uInt(bound);
    const int result = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return qCompress(text, 0);
    packed.truncate(qsizetype(4 + written));
    return packed;
}

bool isZstdFrame(const QByteArray& bytes)
{
    // The frame's magic number, little-endian; a qCompress header starting
    // so would announce a text of more than 600 MB.
    return bytes.size() >= 4 && quint8(bytes[0]) == 0x28 && quint8(bytes[1]) == 0xB5 && quint8(bytes[2]) == 0x2F
           && quint8(bytes[3]) == 0xFD;
}

}  // namespace

QByteArray packText(const QByteArray& text, int level)
{
    if (level == 0) return wrapText(text);
    // One context per thread: the scan's and the writers' threads pack side
    // by side, and a context made for each text cost more than its packing.
    thread_local const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    QByteArray packed(qsizetype(ZSTD_compressBound(size_t(text.size()))), Qt::Uninitialized);
    const size_t written = context ? ZSTD_compressCCtx(context.get(), packed.data(), size_t(packed.size()),
                                                       text.constData(), size_t(text.size()), level)
                                   : size_t(-1);
    if (!context || ZSTD_isError(written)) return wrapText(text);
    packed.truncate(qsizetype(written));
    return packed;
}

QByteArray unpackText(const QByteArray& packed)
{
    if (!isZstdFrame(packed)) {
        // Also guards qUncompress, which trusts the length it is given.
        if (packed.size() < 4) return {};
        const quint32 length = (quint32(quint8(packed[0])) << 24) | (quint32(quint8(packed[1])) << 16)
                               | (quint32(quint8(packed[2])) << 8) | quint32(quint8(packed[3]));
        if (length > largestUnpacked) return {};
        return qUncompress(packed);
    }
    const unsigned long long size = ZSTD_getFrameContentSize(packed.constData(), size_t(packed.size()));
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR || size > largestUnpacked) return {};
    QByteArray text(qsizetype(size), Qt::Uninitialized);
    const size_t read = ZSTD_decompress(text.data(), size_t(size), packed.constData(), size_t(packed.size()));
    if (ZSTD_isError(read) || read != size) return {};
    return text;
}
