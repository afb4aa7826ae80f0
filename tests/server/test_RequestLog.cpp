// The request log: bounded lines, bounded files, rotation.
#include "server/RequestLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RequestLog, LinesAreBoundedAndFilesRotate) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log/requests.log"));
  constexpr qint64 kMax = 4096;
  // Each file may grow to kMax bytes, and the last argument bounds the rotated copies: the test
  // expects requests.log with .1 to .3 beside it and nothing older.
  svr::RequestLog log(path, kMax, 3);

  svr::HttpExchange x;
  x.peer = QStringLiteral("127.0.0.9");
  // The operation runs past 5000 characters and ends in a tab and a newline, and the user holds CR
  // LF before a forged second line, so Line() must clip fields and drop every tab, CR and LF that
  // would split or shift them.
  x.operation = QStringLiteral("CGService.") + QString(5000, QLatin1Char('X')) + QStringLiteral("\t\n");
  x.user = QString::fromUtf8("6789王大明\r\n偽造的一行");
  x.bytesIn = 123;
  x.bytesOut = 45;
  x.milliseconds = 6;
  x.result = QStringLiteral("ELoginError");
  const QByteArray line = svr::RequestLog::Line(x);
  EXPECT_FALSE(line.contains('\n'));
  EXPECT_FALSE(line.contains('\r'));
  EXPECT_EQ(line.count('\t'), 7) << "eight fields";
  EXPECT_LT(line.size(), 400);
  const QList<QByteArray> fields = line.split('\t');
  EXPECT_EQ(fields[1], "127.0.0.9");
  EXPECT_EQ(fields[4], "123");
  EXPECT_EQ(fields[7], "ELoginError");

  for (int i = 0; i < 200; ++i) log.write(x);
  log.flush();
  const QDir d(dir.filePath(QStringLiteral("log")));
  QStringList files = d.entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(files, (QStringList{QStringLiteral("requests.log"), QStringLiteral("requests.log.1"),
                                QStringLiteral("requests.log.2"), QStringLiteral("requests.log.3")}));
  for (const QString& f : files) {
    QFile file(d.filePath(f));
    EXPECT_LE(file.size(), kMax) << f.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every line in every file keeps all eight fields, so rotation never splits a line across two
    // files; the empty piece is what follows the last newline.
    for (const QByteArray& l : file.readAll().split('\n')) EXPECT_TRUE(l.isEmpty() || l.count('\t') == 7) << l.constData();
  }
}
