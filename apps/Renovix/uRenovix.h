#pragma once
// The updater: replaces the client's program file with the one the update service offers,
// then starts the client again.
#include <QString>

// Exit codes of the updater.
enum TRenovixResult { rrUpdated = 0, rrFailed = 1, rrUsage = 2 };

// Downloads `fileName` through the update service at `updateUrl` into `folder`, replacing
// the file there, and starts it. Waits first (up to waitMs) until the client that started the
// updater has ended. On failure the old file stays as it was and `error` says why.
TRenovixResult RunUpdate(const QString& updateUrl, const QString& fileName, const QString& folder,
                         int waitMs, QString& error);
