#pragma once
// Where the declaration server lives. The address is compiled in and may be overridden by
// the environment variable ORLIM_SERVER ("host:port"), for tests and for sites.
#include <QString>

// The compiled-in server address.
extern const char* const kDefaultServerHost;  // "127.0.0.1:8099"

// The server's host and port: ORLIM_SERVER when set and not blank, else the default.
QString ServerHost();

// "http://" followed by the host, without a path.
QString ServerBaseURL();
