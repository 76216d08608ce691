#include "PackedText.h"

#include <zlib.h>

#include <limits>

QByteArray packText(const QByteArray& text, int level)
{
    if (text.isEmpty() || text.size() > std::numeric_limits<uInt>::max()) return qCompress(text, level);
    z_stream stream{};
    // A 4 KiB window and a small hash: a calendar file repeats itself
    // within a few lines, and larger texts still pack, only a little less.
    if (deflateInit2(&stream, level, Z_DEFLATED, 12, 4, Z_DEFAULT_STRATEGY) != Z_OK) return qCompress(text, level);
    const uLong bound = deflateBound(&stream, uLong(text.size()));
    QByteArray packed(qsizetype(4 + bound), Qt::Uninitialized);
    // qCompress's header: the text's length, big-endian.
    const quint32 length = quint32(text.size());
    for (int i = 0; i < 4; ++i) packed[i] = char(length >> (24 - 8 * i));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data() + 4);
    stream.avail_out = uInt(bound);
    const int result = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return qCompress(text, level);
    packed.truncate(qsizetype(4 + written));
    return packed;
}
