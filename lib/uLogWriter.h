#pragma once
// Appends lines to UTF-16LE text logs beside the program file.
#include <QString>

// Appends aText and CR LF to the file aFileName in the program's folder, first the mark
// FF FE when the file is empty, and with aWithTime the local time as "yyyy/mm/dd hh:nn:ss:"
// (separators from the program-wide settings) right before the text. An empty text does
// nothing. Appends are serialised within the process; the file is locked exclusively while
// it is written, and when another holder has it locked the entry is dropped. Never reports
// a failure.
void AppendTextLog(const QString& aFileName, const QString& aText, bool aWithTime);

// The program file's full path with its extension replaced by ".data.txt" and by ".sql".
const QString& DataTextFileName();
const QString& SqlFileName();
