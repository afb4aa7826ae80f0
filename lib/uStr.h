#pragma once
// Text routines shared by the framework and the declaration screens.
#include <QString>

#include <bitset>
#include <string_view>

// A set of characters with codes 0 to 255.
using TCharSet = std::bitset<256>;
// The set holding each byte of chars, taken as a character code 0..255.
TCharSet CharSetOf(std::string_view chars);

// The text as an SQL string literal: single quotes around it, each single quote inside doubled.
QString QuotedStr(const QString& aText);

// The items of aText, read by the comma-text rule, each as an SQL string literal, joined by
// "," without blanks: a, b,"c d" gives 'a','b','c d'. Empty text gives empty text.
QString CommaTextToQuotedList(const QString& aText);

// The text in code page 950, cut or padded with blanks to exactly aWidth bytes (nothing for
// aWidth <= 0). A cut never splits a double-byte character: when the last one does not fit,
// it is left out and a blank takes its first byte's place. Characters the code page cannot
// hold count, and come back, as "?".
QString PadAnsiToWidth(const QString& aText, int aWidth);

// aValue in fixed-point with exactly aDecimals decimals after a "." (whatever the settings
// say), no thousands separators, right-aligned with blanks in at least aWidth characters.
QString FloatToWidthStr(double aValue, int aWidth, int aDecimals);

// aValue right-aligned in aWidth characters, every blank made "0": (42, 6) gives 000042,
// (-5, 4) gives 00-5; a longer number keeps all its digits.
QString IntToZeroStr(int aValue, int aWidth);

// One character per line, each followed by LF, with "(" and ")" turned into their vertical
// forms U+FE35 and U+FE36. Empty text gives empty text.
QString ToVerticalText(const QString& aText);

// Removes from S every character whose code is below 256 and in aChars, keeping the order
// of the rest; characters from 256 up always stay.
void RemoveCharSet(QString& S, const TCharSet& aChars);
