/*
 * Keeps the page-kind table as a constant array of raw rows (title, editor count, script flag) and
 * turns it, on first use, into the catalogue of TCCMPageKind entries that the public functions
 * return. Kind k sits at index k - 1 in both the rows and the catalogue, so both arrays are
 * exactly CCMPageKindCount long. CCMPageKind checks the range and throws on a bad number.
 * CCMPageTitle performs the same check but returns an empty string instead.
 */
#include "inspection/uCCMKinds.h"

#include <array>
#include <stdexcept>
#include <string>

namespace {

// One raw table entry: editors becomes EditorCount and script becomes TitleIsScript. In the table
// only kinds 54 and 55 set script.
struct Row {
  const char16_t* title;
  int editors;
  bool script;
};

// Kind k is kRows[k - 1].
constexpr Row kRows[CCMPageKindCount] = {
    {u"滅      火      器      檢      查      表", 281, false},  // 1
    {u"室   內   消   防   栓   檢   查   表", 313, false},
    {u"室   外   消   防   栓   檢   查   表", 293, false},
    {u"自  動  撒  水  設  備  檢  查  表", 441, false},
    {u"水 霧 滅 火 設 備 檢 查 表", 353, false},  // 5
    {u"泡 沫 滅 火 設 備 檢 查 表", 441, false},
    {u"二 氧 化 碳 滅 火 設 備", 389, false},
    {u"乾 粉 滅 火 設 備", 449, false},
    {u"海 龍 滅 火 設 備", 441, false},
    {u"火 警 自 動 警 報 設 備 檢 查 表", 244, false},  // 10
    {u"瓦 斯 漏 氣 火 警 自 動 警 報 設 備 檢 查 表", 185, false},
    {u"緊 急 廣 播 設 備 檢 查 表", 185, false},
    {u"標 示 設 備 檢 查 表", 103, false},
    {u"避 難 器 具 檢 查 表", 68, false},
    {u"緊 急 照 明 設 備 檢 查 表", 61, false},  // 15
    {u"連 結 送 水 管 檢 查 表", 237, false},
    {u"消 防 專 用 蓄 水 池 檢 查 表", 249, false},
    {u"排 煙 設 備 檢 查 表", 181, false},
    {u"無 線 電 通 信 輔 助 設 備 檢 查 表", 79, false},
    {u"緊 急 電 源 插 座 檢 查 表", 65, false},  // 20
    {u"滅      火      器      檢      查      表", 369, false},
    {u"泡 沫 滅 火 設 備 檢 查 表", 439, false},
    {u"乾 粉 滅 火 設 備 檢 查 表", 336, false},
    {u"海 龍 滅 火 設 備", 446, false},
    {u"海 龍 滅 火 設 備 檢 查 表", 336, false},  // 25
    {u"火 警 自 動 警 報 設 備 (附表一)", 551, false},
    {u"火 警 自 動 警 報 設 備 (附表二)", 229, false},
    {u"瓦斯漏氣火警自動警報設備檢查表(附表一)", 121, false},
    {u"照明燈(附表一)", 91, false},
    {u"二 氧 化 碳 滅 火 設 備 檢 查 表", 336, false},  // 30
    {u"火 警 自 動 警 報 設 備 (附表二)", 476, false},
    {u"照明燈(附表一)", 151, false},
    {u"消防安全設備種類及數量表", 512, false},
    {u"鹵 化 烴 滅 火 設 備 檢 查 表", 414, false},
    {u"惰 性 氣 體 滅 火 設 備 檢 查 表", 338, false},  // 35
    {u"冷 卻 撒 水 設 備 檢 查 表", 325, false},
    {u"射 水 設 備 檢 查 表", 305, false},
    {u"鹵 化 烴 滅 火 設 備 檢 查 表(附表一)", 336, false},
    {u"惰 性 氣 體 滅 火 設 備 檢 查 表(附表一)", 370, false},
    {u"滅火器設備有效期限", 101, false},  // 40
    {u"標 示 設 備 檢 查 表", 121, false},
    {u"簡 易 自 動 滅 火 設 備", 309, false},
    {u"簡 易 自 動 滅 火 設 備(附表一)", 336, false},
    {u"各樓層面積及有無開口情形表", 190, false},
    {u"配 線 檢 查 表", 76, false},  // 45
    {u"避 難 器 具 檢 查 表", 91, false},
    {u"避難器具檢查表(附表）", 115, false},
    {u"室   內   消   防   栓   檢   查   表", 317, false},
    {u"室   外   消   防   栓   檢   查   表", 297, false},
    {u"連 結 送 水 管 檢 查 表", 241, false},  // 50
    {u"射 水 設 備 檢 查 表", 309, false},
    {u"泡 沫 滅 火 設 備 檢 查 表", 443, false},
    {u"滅      火      器      檢      查      表", 355, false},
    {u"惰 性 氣 體 (______) 滅 火 設 備 檢 查 表   (設備方式:□全區□局部□移動式)", 413, true},
    {u"惰 性 氣 體 (________) 滅 火 設 備 檢 查 表(附表一)", 371, true},  // 55
    {u"水道連結型自動撒水設備檢查表", 106, false},
    {u"一 一 九 火 災 通 報 裝 置 檢 查 表", 127, false},
    {u"配 線 檢 查 表", 79, false},
    {u"滅      火      器      檢      查      表", 331, false},
    {u"標 示 設 備 檢 查 表", 97, false},  // 60
    {u"緊 急 照 明 設 備 檢 查 表", 37, false},
};

// Titles are not unique: kinds 1, 21, 53 and 59 share one caption, for example. Only the kind
// number identifies an entry.
const std::array<TCCMPageKind, CCMPageKindCount>& Catalogue() {
  // The lambda runs once, because a function-local static is initialised a single time,
  // thread-safely since C++11. Every later call returns the same array, so references handed out
  // by CCMPageKind stay valid for the life of the program.
  static const auto catalogue = [] {
    std::array<TCCMPageKind, CCMPageKindCount> kinds;
    for (int k = 1; k <= CCMPageKindCount; ++k) {
      const Row& row = kRows[k - 1];
      TCCMPageKind& kind = kinds[k - 1];
      kind.Kind = k;
      // The kind is zero-padded to two digits: kind 7 gives "TCCM07Frame" and kind 42 gives
      // "TCCM42Frame".
      kind.ClassName = QStringLiteral("TCCM%1Frame").arg(k, 2, 10, QLatin1Char('0'));
      // fromUtf16 without a length reads the char16_t literal up to its terminating null, blanks
      // included.
      kind.Title = QString::fromUtf16(row.title);
      kind.TitleIsScript = row.script;
      kind.EditorCount = row.editors;
    }
    return kinds;
  }();
  return catalogue;
}

}  // namespace

// Kinds run from 1 to 61; 0, negative numbers and 62 or more are rejected.
bool IsCCMPageKind(int aKind) { return aKind >= 1 && aKind <= CCMPageKindCount; }

const TCCMPageKind& CCMPageKind(int aKind) {
  // The message carries the rejected number, for example "no inspection page kind 0" for a record
  // whose CCMCODEID is 0.
  if (!IsCCMPageKind(aKind))
    throw std::out_of_range("no inspection page kind " + std::to_string(aKind));
  return Catalogue()[aKind - 1];
}

QString CCMPageTitle(int aKind) {
  // Checking first keeps the exception of CCMPageKind from escaping, so CCMPageTitle(62) simply
  // yields an empty string.
  return IsCCMPageKind(aKind) ? CCMPageKind(aKind).Title : QString();
}
