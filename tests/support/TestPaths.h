#pragma once

#include <QString>

// The folder of the store's fixture files, ending in a slash. Kept out of
// the command line of every test file: a path there differs from clone to
// clone and would keep the compiler cache from sharing their compiles.
QString storeFixtures();
