// A benchmark of the tree for the package table's check: it names two peers, one that the
// tree's list holds and one that it does not.
const char* kNoFrobnicator = "the frobnicator did not run (Debian package frobnicate-tools)";
const char* kNoXlwt = "python3-xlwt did not run (Debian package python3-xlwt)";
