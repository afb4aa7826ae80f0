#pragma once
// Where the running program file lives. Works without an application object.
#include <QString>

namespace os {

// Full path of the running program file (/proc/self/exe).
QString programFilePath();

// Folder of the running program file, ending with "/".
QString programFolder();

// The folder for temporary files: $TEMP, else $TMPDIR, else /tmp; ends with "/".
QString tempFolder();

// The default title of a program file: its name without folder, cut at the first ".", every
// letter after the first in lower case, at most 259 characters ("OrlimCln.exe" -> "Orlimcln").
QString defaultTitle(const QString& programPath);

}  // namespace os
