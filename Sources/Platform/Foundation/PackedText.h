#pragma once

#include <QByteArray>

// Packs a file's text for the store's records. A text is packed by zstd at
// its fastest level of full ratio: zlib took 30 µs or more of each text of a
// kilobyte or two, the bulk of a first sync's writing of tens of thousands
// of files, for the same size. Level 0 only wraps the text, as qCompress
// does, for rows that live a moment.
QByteArray packText(const QByteArray& text, int level = 1);

// The text a packText gave, or a qCompress did (the records kept before):
// nothing where the bytes are neither, or would unpack to more than a
// record can hold.
QByteArray unpackText(const QByteArray& packed);
