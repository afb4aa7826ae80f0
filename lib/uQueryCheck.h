#pragma once
// Checks of what a user typed into the query conditions of a case list, made before the
// condition text is built: a condition the user cannot have meant gets a clear message
// instead of a list that stays silently empty or a request the server refuses.
#include <QDate>
#include <QString>

// Fails with a message naming aCaption and the first character of aText that code page 950
// cannot hold. The case fields keep code page 950 text, so no case could match such a
// character, and the condition itself travels to the server as code page 950 text, where
// the character would turn into "?".
void CheckQueryText(const QString& aCaption, const QString& aText);

// Fails when both dates are set and aTo lies before aFrom: such a period matches no case.
// aCaption names the period ("收件期間").
void CheckQueryPeriod(const QString& aCaption, const QDate& aFrom, const QDate& aTo);
