// A benchmark of the tree for the package table's check: it names three peers, one that the
// tree's list holds and two that it does not, one of them with digits in its name.
const char* kNoFrobnicator = "the frobnicator did not run (Debian package frobnicate-tools)";
const char* kNoXlwt = "python3-xlwt did not run (Debian package python3-xlwt)";
const char* kNoShell = "the sqlite3 shell did not run (Debian package sqlite3)";
