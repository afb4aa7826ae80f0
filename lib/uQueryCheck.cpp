#include "lib/uQueryCheck.h"

#include <QStringView>

#include "lib/uDateUtil.h"
#include "platform/text/Codec950.h"
#include "platform/text/DateTime.h"
#include "platform/text/Exception.h"

void CheckQueryText(const QString& aCaption, const QString& aText) {
  // By whole characters: a character outside the basic plane is two UTF-16 units and must be
  // named whole.
  for (const char32_t c : QStringView(aText).toUcs4()) {
    const QString ch = QString::fromUcs4(&c, 1);
    if (!cp950::canEncode(ch))
      throw Exception(QStringLiteral("%1含有無法查詢的字元「%2」，請修改後再讀取資料").arg(aCaption, ch));
  }
}

void CheckQueryPeriod(const QString& aCaption, const QDate& aFrom, const QDate& aTo) {
  if (!aFrom.isValid() || !aTo.isValid() || aTo >= aFrom) return;
  throw Exception(QStringLiteral("%1的結束日期 %2 早於開始日期 %3，請修改後再讀取資料")
                      .arg(aCaption, DateToYMD(QDateToDateTime(aTo)), DateToYMD(QDateToDateTime(aFrom))));
}
