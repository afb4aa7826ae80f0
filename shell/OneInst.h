#pragma once
// One copy of the client per desktop.
#include <QString>

// The default title of a program file: its name without folder, cut at the first ".", every
// letter after the first in lower case, at most 259 characters ("OrlimCln.exe" -> "Orlimcln").
QString DefaultTitle(const QString& programFile);
