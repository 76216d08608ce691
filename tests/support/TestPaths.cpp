/*
 * Builds the fixture folder path from a macro set at compile time.
 */
#include "TestPaths.h"

QString storeFixtures()
{
    // Adjacent literals join, so the macro must expand to a string literal.
    return QStringLiteral(ZORAVEL_STORE_FIXTURES "/");
}
