#pragma once
// File names, file versions, temporary files and handing files or addresses to the desktop.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace data {
class TBlobField;
}

// Removes \ / : * " < > | ? and every character code page 950 cannot hold.
QString StripInvalidFileChars(const QString& aName);

// The file name without folder, cleaned and cut so that name and extension together take at
// most aMaxLength bytes in code page 950; the extension stays whole. Only the trailing
// extension is taken off the name before it is cut.
QString MakeValidFileName(const QString& aFileName, int aMaxLength);

// The name without folder and without extension.
QString FileNameWithoutExt(const QString& aFileName);

// The extension without its dot, or empty text.
QString FileExtNoDot(const QString& aFileName);

// A new path for a temporary copy of aFileName: a fresh sub-folder of this process's private
// temporary folder (made with mode 0700 in the temporary folder, removed at exit) followed
// by the cleaned name. Each call gives a folder of its own, so that attachments of the same
// name never overwrite each other. Raises when the folder cannot be made.
QString TempFilePath(const QString& aFileName);

// Writes the content of a stored attachment (the blob field of the current record) to a temporary file named after aFileName and
// opens it with its default program (OpenWithDefaultProgram). True: the file stays, listed
// for deletion at program end (after a wait of one second that lets the viewer start);
// false: the file was saved elsewhere or discarded and the temporary copy is gone. Raises
// when the temporary file cannot be written.
bool OpenBlobAsTempFile(data::TBlobField* aField, const QString& aFileName);
// The same for bytes already at hand.
bool OpenBlobAsTempFile(const QByteArray& aBlob, const QString& aFileName);

// Opens aFile with the desktop's default program. When that fails, asks whether to save it
// elsewhere: No returns false; Yes shows a save dialog and moves the file to the chosen place
// (false), or keeps it where it is when the dialog is cancelled (true). A file already at the
// chosen place (the dialog has asked before replacing it) stays whole until the new one is
// whole in its place: on the same file system the new file is renamed over it in one step; on
// another one it is copied to a temporary file in the chosen folder, synced and renamed over
// it (keeping the old file's permissions); only then is aFile removed. A move
// that fails (a full disk, no permission) leaves the old file as it was and nothing of the new
// one at the chosen place, is reported with its reason ("無法儲存檔案 <path>: 磁碟空間不足"),
// and the file stays where it was (true). True means the file is still at its place.
bool OpenWithDefaultProgram(const QString& aFile);

// The temporary files opened so far, in order (a file opened twice is listed twice).
QStringList TempFileList();
// Deletes every listed file first to last, ignoring failures, empties the list and removes
// the private temporary folder. Runs by itself when the program ends.
void DeleteTempFiles();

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
