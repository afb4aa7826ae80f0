// The documents of inspection cases from a real OrlimMSvr ("CGService": PrintCCM, PreViewCCM,
// PrintAcceptCCM), read back with pdftotext: each needs a sign-in and a case of the signed-in
// user, the receipt an accepted case; the declaration prints the case as stored, with its
// pages in the book's order, their notes and their values; several clients render at once.
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROException.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/platform/report/PdfTools.h"
#include "tests/support/ServerFile.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Demo cases (server/InspectionTables.cpp): 王大明's in each status, one of 陳美玲.
const QString kWangEditing = U("{0C5E0D1A-0000-4000-8000-000000000101}");
const QString kWangFiled = U("{0C5E0D1A-0000-4000-8000-000000000102}");
const QString kWangAccepted = U("{0C5E0D1A-0000-4000-8000-000000000104}");
const QString kWangReturned = U("{0C5E0D1A-0000-4000-8000-000000000105}");
const QString kChenEditing = U("{0C5E0D1A-0000-4000-8000-000000000201}");
const QString kNoCase = U("查無此檢修申報案件,或案件不屬於目前登入的使用者");

struct Client {
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  std::shared_ptr<CGLibrary::ICGService> service;

  Client(const ServerProcess& server, const QString& userId, const QString& name) {
    channel.TargetURL = server.declarationUrl();
    service = CGLibrary::CoCGService::Create(&message, &channel);
    if (!userId.isEmpty()) service->Login(userId, name);
  }
};

// The class name and message of the server's refusal, or empty texts when there was none.
std::pair<QString, QString> Refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const ro::EROServerException& e) {
    return {e.ServerClassName(), e.Message()};
  }
  return {};
}

// pdftotext's text of each printed page of a document.
QStringList Sheets(const QByteArray& pdf) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("doc.pdf"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(pdf);
  f.close();
  QStringList sheets = pdftools::text(path, false).split(QLatin1Char('\f'));
  if (!sheets.isEmpty() && sheets.last().trimmed().isEmpty()) sheets.removeLast();
  return sheets;
}

void Exec(const ServerProcess& server, const QString& sql, const QList<QVariant>& values) {
  serverfile::Query(server, sql, values);
}

// The server under these tests gives each document ten minutes to render: they judge what it
// prints and that several clients are served at once, not how fast a busy machine renders.
const QStringList kUnhurriedRenders = {U("--render-seconds"), U("600")};

class CCMDocuments : public ServerSuite {
 protected:
  static void SetUpTestSuite() { StartServer(kUnhurriedRenders); }
};

}  // namespace

TEST_F(CCMDocuments, EachDocumentNeedsASignIn) {
  Client c(*server, QString(), QString());
  const std::function<QByteArray(CGLibrary::ICGService&, const QString&)> calls[] = {
      [](CGLibrary::ICGService& s, const QString& id) { return s.PrintCCM(id); },
      [](CGLibrary::ICGService& s, const QString& id) { return s.PreViewCCM(id); },
      [](CGLibrary::ICGService& s, const QString& id) { return s.PrintAcceptCCM(id); },
  };
  for (const auto& call : calls)
    EXPECT_EQ(Refusal([&] { call(*c.service, kWangAccepted); }).first, U("ENotLogin"));
}

TEST_F(CCMDocuments, AnotherUsersCaseAndAnUnknownKeyAreRefusedAlike) {
  Client chen(*server, U("4321陳美玲"), U("陳美玲"));
  struct Case {
    const char* name;
    QString key;
  };
  const Case cases[] = {
      {"another user's case", kWangEditing},
      {"another user's accepted case", kWangAccepted},
      {"a key of no case", U("{00000000-0000-4000-8000-000000000000}")},
      {"an empty key", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal([&] { chen.service->PrintCCM(c.key); }).second, kNoCase);
    EXPECT_EQ(Refusal([&] { chen.service->PreViewCCM(c.key); }).second, kNoCase);
    EXPECT_EQ(Refusal([&] { chen.service->PrintAcceptCCM(c.key); }).second, kNoCase);
  }
  // her own case renders
  EXPECT_TRUE(chen.service->PrintCCM(kChenEditing).startsWith("%PDF"));
}

TEST_F(CCMDocuments, TheReceiptIsOnlyForAnAcceptedCase) {
  Client wang(*server, U("6789王大明"), U("王大明"));
  for (const QString& key : {kWangEditing, kWangFiled, kWangReturned})
    EXPECT_EQ(Refusal([&] { wang.service->PrintAcceptCCM(key); }).second, U("案件尚未受理,沒有受理單"))
        << key.toStdString();
  const QStringList sheets = Sheets(wang.service->PrintAcceptCCM(kWangAccepted));
  ASSERT_EQ(sheets.size(), 1);
  for (const QString& s : {U("澄岳市政府消防局辦理簡易三件式檢修申報受理單"), kWangAccepted, U("東湖旅館"),
                           U("澄岳市東湖區湖濱路120號"), U("2024/02/10 16:40"), U("2024/02/15 11:00"),
                           U("符合規定"), U("李承辦"), U("澄安消防設備工程有限公司"), U("2024/03/01 至 2024/03/03")})
    EXPECT_TRUE(sheets.first().contains(s)) << s.toStdString();
}

TEST_F(CCMDocuments, TheDeclarationPrintsTheStoredCaseWithItsPagesInTheBooksOrder) {
  const QString id = U("{0C5E0D1A-0000-4000-8000-00000000E001}");
  Exec(*server,
       U("INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS, MNAME, MID, SBMNAME, SBMADDR, AREA, IYEAR, ISEQ, BDATE, EDATE, "
         "S103, MBIRTHDAY, BUFLOOR, USERCCMID) VALUES (?, '6789王大明', '編輯中', '王大明', 'A123456789', '文件測試大樓', "
         "'澄岳市文件路1號', '120.250', '2024', '全年度', '2024-04-01 00:00:00.000', '2024-04-02 00:00:00.000', '201', "
         "'1970-05-12 00:00:00.000', '7', 'W-0042')"),
       {id});
  // stored in the order 10, 2, 1: the book prints them in the catalogue's order
  const std::pair<int, const char*> pages[] = {{10, "三樓-走廊"}, {2, "二樓-機房"}, {1, "一樓-大廳"}};
  int n = 0;
  for (const auto& [kind, note] : pages)
    Exec(*server, U("INSERT INTO CCMPAGE (CCMPAGEGUID, CCMID, CCMCODEID, CCMDATA, CCMPAGENOTE) VALUES (?, ?, ?, ?, ?)"),
         {U("{0C5E0D1A-0000-4000-8000-00000000E10%1}").arg(++n), id, QString::number(kind),
          U("1=Q%1A\r\n2=Q%1B\r\n").arg(kind), U(note)});
  ASSERT_EQ(serverfile::Value(*server, U("SELECT COUNT(*) FROM CCMPAGE WHERE CCMID = ?"), {id}).toInt(), 3);

  Client wang(*server, U("6789王大明"), U("王大明"));
  const QStringList sheets = Sheets(wang.service->PrintCCM(id));
  ASSERT_GE(sheets.size(), 4);
  for (const QString& s : {U("文件測試大樓"), U("澄岳市文件路1號"), U("120.25 平方公尺"), U("全年度"),
                           U("2024/04/01 至 2024/04/02"), U("1970/05/12"), U("地上7層"), U("北辰分隊"),
                           U("自定編號：W-0042")})
    EXPECT_TRUE(sheets.first().contains(s)) << s.toStdString();
  auto firstSheetOf = [&](const QString& note) {
    for (int i = 1; i < sheets.size(); ++i)
      if (sheets[i].contains(note)) return i;
    return -1;
  };
  const int one = firstSheetOf(U("一樓-大廳")), two = firstSheetOf(U("二樓-機房")), ten = firstSheetOf(U("三樓-走廊"));
  EXPECT_GT(one, 0);
  EXPECT_GT(two, one);
  EXPECT_GT(ten, two);
  const QString all = sheets.join(QLatin1Char('\n'));
  for (const int kind : {1, 2, 10})
    for (const char* part : {"A", "B"})
      EXPECT_TRUE(all.contains(U("Q%1%2").arg(kind).arg(QLatin1String(part)))) << kind << part;
  EXPECT_FALSE(all.contains(U("申報書預覽")));

  // the preview is the same document, marked on every sheet
  const QStringList preview = Sheets(wang.service->PreViewCCM(id));
  ASSERT_EQ(preview.size(), sheets.size());
  for (const QString& sheet : preview) EXPECT_TRUE(sheet.contains(U("申報書預覽,僅供核對內容,不得作為申報文件")));
}

TEST_F(CCMDocuments, SeveralClientsRenderAtOnce) {
  constexpr int kClients = 5;
  std::vector<QByteArray> pdfs(kClients);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i)
    threads.emplace_back([&, i] {
      try {
        Client c(*server, U("6789王大明"), U("王大明"));
        pdfs[i] = i % 2 ? c.service->PreViewCCM(kWangFiled) : c.service->PrintCCM(kWangFiled);
      } catch (...) {
        ++failures;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  const QStringList first = Sheets(pdfs[0]);
  ASSERT_GE(first.size(), 2);
  for (int i = 2; i < kClients; i += 2) EXPECT_EQ(Sheets(pdfs[i]), first) << i;
  EXPECT_TRUE(server->running());
}

TEST(CCMDocumentsServer, EndsCleanlyAfterRendering) {
  ServerProcess server({}, kUnhurriedRenders);
  {
    Client wang(server, U("6789王大明"), U("王大明"));
    ASSERT_TRUE(wang.service->PrintCCM(kWangEditing).startsWith("%PDF"));
  }
  // Whether it ends cleanly is the point, not how soon: a server that waits its turn on a busy
  // machine is given a minute.
  EXPECT_EQ(server.stop(), 0);
}
