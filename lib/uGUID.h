#pragma once
// New identifiers: the key of every new record and unique object names.
#include <QString>
#include <QUuid>

// A new random GUID from the operating system's random source.
QUuid NewGUID();

// A new GUID as 38 characters: "{", 8, "-", 4, "-", 4, "-", 4, "-", 12 upper-case
// hexadecimal digits, "}".
QString NewGUIDString();

// A new GUID as 32 upper-case hexadecimal digits.
QString NewGUIDHex();
