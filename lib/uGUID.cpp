/*
 * Produces fresh random identifiers, upper-cased as braced or bare hexadecimal text.
 */
#include "uGUID.h"

QUuid NewGUID() { return QUuid::createUuid(); }

QString NewGUIDString() { return NewGUID().toString(QUuid::WithBraces).toUpper(); }

QString NewGUIDHex() { return NewGUID().toString(QUuid::Id128).toUpper(); }
