#pragma once

#include <QByteArray>

// Packs a file's text for the store's records. A text is packed by zstd at
// its first fast level: zlib took 30 µs or more of each text of a kilobyte
// or two, and zstd's level 1 about 7 µs (most of it building the tables of
// a block this small), the bulk of a first sync's reading of thousands of
// files; level -1 takes under 3 µs for texts about a sixth larger. Level 0
// only wraps the text, as qCompress does, for rows that live a moment.
QByteArray packText(const QByteArray& text, int level = -1);

// The text a packText gave, or a qCompress did (the records kept before):
// nothing where the bytes are neither, or would unpack to more than a
// record can hold.
QByteArray unpackText(const QByteArray& packed);
