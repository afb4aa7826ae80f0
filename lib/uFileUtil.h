#pragma once
// File names, file versions and handing files or addresses to the desktop.
#include <QString>

// Removes \ / : * " < > | ? and every character code page 950 cannot hold.
QString StripInvalidFileChars(const QString& aName);

// The file name without folder, cleaned and cut so that name and extension together take at
// most aMaxLength bytes in code page 950; the extension stays whole.
QString MakeValidFileName(const QString& aFileName, int aMaxLength);

// The name without folder and without extension.
QString FileNameWithoutExt(const QString& aFileName);

// The extension without its dot, or empty text.
QString FileExtNoDot(const QString& aFileName);

// The temporary folder followed by the cleaned name.
QString TempFilePath(const QString& aFileName);

// "major.minor.release.build" of our stamped binaries, or empty text.
QString GetFileVersionString(const QString& aFileName);

// True when version text `first` is newer than `second`; raises for texts that do not have
// four numeric parts.
bool IsNewerVersion(const QString& first, const QString& second);

// Starts aFile: a program directly with aParams as its arguments, anything else (a document,
// a web address) with the desktop's default program. True when it started.
bool ShellRun(const QString& aFile, const QString& aParams = {});

// Opens a web address with the desktop's URL handler.
bool OpenByUrlHandler(const QString& aTarget);
