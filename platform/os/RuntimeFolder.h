#pragma once
// The user's runtime folder: where a program keeps what lives only while it runs (its
// single-instance lock and socket; Qt's own files). A desktop session
// names it in XDG_RUNTIME_DIR. Where nothing does (a console, a container, a service), the
// programs share a private folder of their own, TMPDIR/orlim-UID (TMPDIR: /tmp when not set):
// made when missing, owned by the user and open to nobody else (0700), as a runtime folder
// must be.
#include <QString>

namespace os {

// The private folder used when XDG_RUNTIME_DIR is not set: TMPDIR (else /tmp) + "/orlim-" +
// the user's id, as ./run computes it too.
QString privateRuntimeFolderPath();

// Makes `path` a private folder of this user: made (0700) when missing; one of this user's
// that others may enter is closed to them. Anything else is refused, and false returned: a
// folder of another user (whoever owns it could read or replace the files kept there), a
// symbolic link, a file.
bool makePrivateFolder(const QString& path);

// The runtime folder in force: XDG_RUNTIME_DIR when set (taken as it is), else the private
// folder, made private first; empty when the private folder is refused (see above).
QString runtimeFolder();

// To be called first in main, before the application object: when XDG_RUNTIME_DIR is not
// set, sets it to `privateFolder`, made private, so that Qt uses that folder without a word
// (it would warn and pick a folder of its own) and the programs this one starts use the same.
// When the folder is refused it says so in one line on stderr, leaves the variable unset and
// returns false.
bool setUpRuntimeFolder(const QString& privateFolder = privateRuntimeFolderPath());

}  // namespace os
