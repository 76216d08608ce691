/*
 * Checks that unpackText reads back text packed now, at level 1, at level 0 and by plain
 * qCompress. It also checks that unpackText gives an empty array for a record cut short, a stored
 * length no record can hold, input shorter than a header, or text that was never packed, and that
 * large repetitive text shrinks below a quarter of its size.
 */
#include "PackedText.h"

#include <gtest/gtest.h>

namespace {

// Repeats one event block per index, so 2000 events give long, repetitive input for the size check
// at the end.
QByteArray calendarText(int events)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    for (int i = 0; i < events; ++i)
        text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "@example.org\r\nDTSTART:20270101T090000Z\r\n"
                "SUMMARY:Caf\xC3\xA9 " + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// Records packed now and by earlier versions read back; bytes that are
// neither, or that claim more than a record holds, read as nothing.
TEST(PackedText, ReadsWhatEveryVersionPackedAndNothingElse)
{
    const QByteArray small = calendarText(1);
    const QByteArray large = calendarText(2000);
    struct Case {
        const char* name;
        QByteArray packed;
        QByteArray expected;
    };
    QByteArray claimsTooMuch = packText(small);
    // Twelve bytes keep a header whose claimed size the remaining bytes cannot hold.
    claimsTooMuch.truncate(12);
    QByteArray hugeLength = qCompress(small);
    // qCompress stores the uncompressed size big-endian in its first four bytes, so a high first
    // byte claims a huge size.
    hugeLength[0] = char(0x7F);
    const Case cases[] = {
        {"packed now", packText(large), large},
        {"packed at level 1 before", packText(large, 1), large},
        {"wrapped for the journal", packText(small, 0), small},
        {"packed by qCompress before", qCompress(large), large},
        {"empty text", packText(QByteArray()), QByteArray()},
        {"cut short", claimsTooMuch, QByteArray()},
        {"a length no record has", hugeLength, QByteArray()},
        {"too short for a header", QByteArray("\x28\xB5", 2), QByteArray()},
        {"not packed", QByteArray("BEGIN:VCALENDAR"), QByteArray()},
    };
    for (const Case& c : cases) EXPECT_EQ(unpackText(c.packed), c.expected) << c.name;
    EXPECT_LT(packText(large).size(), large.size() / 4);
}

}  // namespace
