#pragma once
// Makes small ELF files carrying a chosen file version, as the build stamps ours.
#include <QString>

// Copies /bin/true to `path` and stamps `version` ("a.b.c.d") into it with objcopy; an empty
// version leaves the copy unstamped. False when a step failed.
bool MakeVersionedFile(const QString& path, const QString& version);
