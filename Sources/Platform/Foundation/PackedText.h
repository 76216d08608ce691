#pragma once

#include <QByteArray>

// Packs a file's text as qCompress does (qUncompress reads it back) with a
// small window: the store keeps one text per file it writes or takes in,
// and zlib's default window cost each of them a quarter megabyte set up
// and cleared, many times the packing of a text of a few hundred bytes.
// Level 0 only wraps the text, for rows that live a moment.
QByteArray packText(const QByteArray& text, int level = 1);
