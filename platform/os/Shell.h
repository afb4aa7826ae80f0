#pragma once
// Handing files, addresses and programs to the desktop. Documents and web addresses open with
// xdg-open, whose exit code tells whether it worked; programs start directly, never through a
// shell command line.
#include <QString>
#include <QStringList>

namespace os {

// Opens a document or a web address with the desktop's default program. True when xdg-open
// ended with exit code 0 within the time limit.
bool shellOpen(const QString& target, int timeoutMs = 15000);

// Starts a program with its arguments, detached from this process. True when it started.
bool startProgram(const QString& program, const QStringList& args);

// True for an existing regular file this user may execute.
bool isExecutableFile(const QString& path);

// Splits a parameter text into arguments: blanks separate, double quotes group (a doubled
// double quote inside quotes stands for one).
QStringList splitCommandLine(const QString& params);

}  // namespace os
