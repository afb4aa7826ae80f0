#pragma once
// Check digit of national identification numbers.
#include <QString>

// True when aID is a well-formed national ID number with a correct check digit: ten
// characters, a letter A-Z (any case), then a digit or a letter, then eight digits.
// Anything else gives False.
bool CheckRocID(const QString& aID);
