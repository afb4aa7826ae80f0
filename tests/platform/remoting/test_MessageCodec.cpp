#include "platform/remoting/ROException.h"
#include "platform/remoting/ROMessageCodec.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ro;

namespace {

MessageData sample(int payload = 10) {
  MessageData m;
  m.clientId = QUuid::createUuid();
  m.library = QStringLiteral("CGLibrary");
  m.interfaceName = QStringLiteral("CGService");
  m.operation = QStringLiteral("Login");
  m.params = {
      {QStringLiteral("UserID"), Value::ansi(QStringLiteral("6789王大明"))},
      {QStringLiteral("UserName"), Value::wide(QString::fromUtf8("王大明\xF0\xA0\xAE\x9F"))},
      {QStringLiteral("Count"), Value::integer(-7)},
      {QStringLiteral("Big"), Value::int64(-(int64_t(1) << 40))},
      {QStringLiteral("Ratio"), Value::real(3.25)},
      {QStringLiteral("When"), Value::dateTime(45254.5)},
      {QStringLiteral("Flag"), Value::boolean(true)},
      {QStringLiteral("Empty"), Value()},
      {QStringLiteral("Data"), Value::binary(QByteArray(payload, 'x'))},
      {QStringLiteral("User"), Value::complex(QStringLiteral("DCUserInfo"),
                                              {{QStringLiteral("UserID"), Value::wide(QStringLiteral("a"))}})},
      {QStringLiteral("List"), Value::array({Value::integer(1), Value::wide(QStringLiteral("二"))})},
  };
  return m;
}

uint8_t flagsOf(const QByteArray& b) { return uint8_t(b[5]); }

}  // namespace

TEST(MessageCodec, RoundTripsEveryValueType) {
  const MessageData m = sample();
  const MessageData back = DecodeMessage(EncodeMessage(m));
  EXPECT_EQ(back.clientId, m.clientId);
  EXPECT_EQ(back.kind, MessageKind::Request);
  EXPECT_EQ(back.library, m.library);
  EXPECT_EQ(back.interfaceName, m.interfaceName);
  EXPECT_EQ(back.operation, m.operation);
  EXPECT_EQ(back.params, m.params);
}

TEST(MessageCodec, EightBitTextLosesWhatCodePage950CannotHoldWideTextArrivesIntact) {
  const QString name = QString::fromUtf8("林\xF0\xA0\xAE\x9F明");  // the middle one is outside 950
  MessageData m = sample();
  m.params = {{QStringLiteral("A"), Value::ansi(name)}, {QStringLiteral("W"), Value::wide(name)}};
  const MessageData back = DecodeMessage(EncodeMessage(m));
  EXPECT_EQ(back.param(QStringLiteral("A"))->toString(), QStringLiteral("林?明"));
  EXPECT_EQ(back.param(QStringLiteral("W"))->toString(), name);
}

TEST(MessageCodec, BodiesFrom4096BytesTravelCompressed) {
  // Find the payload size at which the body reaches exactly 4096 bytes.
  const int bodyOverhead = int(EncodeMessage(sample(0)).size()) - kHeaderSize;
  const int atThreshold = 4096 - bodyOverhead;
  const QByteArray below = EncodeMessage(sample(atThreshold - 1));
  const QByteArray at = EncodeMessage(sample(atThreshold));
  EXPECT_EQ(flagsOf(below) & 1, 0);
  EXPECT_EQ(flagsOf(at) & 1, 1);
  EXPECT_LT(at.size(), below.size());  // 4 KB of 'x' shrinks
  EXPECT_EQ(DecodeMessage(at).params, sample(atThreshold).params);
  // A megabyte of random bytes survives the compressed path too.
  QByteArray random(1 << 20, Qt::Uninitialized);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
  MessageData m = sample();
  m.params = {{QStringLiteral("Result"), Value::binary(random)}};
  EXPECT_EQ(DecodeMessage(EncodeMessage(m)).param(QStringLiteral("Result"))->toBytes(), random);
}

TEST(MessageCodec, ExceptionMessagesCarryClassAndText) {
  MessageData m;
  m.kind = MessageKind::Exception;
  m.exceptionClass = QStringLiteral("ENotLogin");
  m.exceptionMessage = QStringLiteral("尚未登入");
  const MessageData back = DecodeMessage(EncodeMessage(m));
  EXPECT_EQ(back.kind, MessageKind::Exception);
  EXPECT_EQ(back.exceptionClass, m.exceptionClass);
  EXPECT_EQ(back.exceptionMessage, m.exceptionMessage);
}

TEST(MessageCodec, EveryTruncationIsRefusedCleanly) {
  for (int payload : {10, 5000}) {  // plain and compressed
    const QByteArray full = EncodeMessage(sample(payload));
    for (int n = 0; n < full.size(); ++n)
      EXPECT_THROW(DecodeMessage(full.left(n)), EROInvalidMessage) << "cut at " << n;
  }
}

TEST(MessageCodec, HostileBytesAreRefused) {
  const QByteArray good = EncodeMessage(sample());
  auto patched = [&](int at, const QByteArray& bytes) {
    QByteArray b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"bad magic", patched(0, "XXXX")},
      {"unknown version", patched(4, QByteArray(1, 9))},
      {"unknown flag", patched(5, QByteArray(1, 4))},
      {"compressed flag on a plain body", patched(5, QByteArray(1, 1))},
      {"body size past the end", patched(24, u32(0xFFFFFFF0))},
      {"stored size too large", patched(28, u32(uint32_t(good.size())))},
      {"trailing garbage", good + "zz"},
      {"unknown kind", patched(32, QByteArray(1, 7))},
      {"library length past the end", patched(33, QByteArray("\xFF\xFF", 2))},
  };
  for (const auto& c : cases) EXPECT_THROW(DecodeMessage(c.bytes), EROInvalidMessage) << c.what;
}

TEST(MessageCodec, CorruptOrLyingZlibStreamsAreRefused) {
  const QByteArray good = EncodeMessage(sample(9000));
  ASSERT_EQ(flagsOf(good) & 1, 1);
  QByteArray flipped = good;
  flipped[kHeaderSize + 40] = char(flipped[kHeaderSize + 40] ^ 0x55);
  EXPECT_THROW(DecodeMessage(flipped), EROInvalidMessage);

  // A stream that inflates to more than the header declares (a small bomb).
  const QByteArray big(1 << 20, 'a');
  uLongf cap = compressBound(uLong(big.size()));
  QByteArray z(qsizetype(cap), Qt::Uninitialized);
  compress2(reinterpret_cast<Bytef*>(z.data()), &cap, reinterpret_cast<const Bytef*>(big.data()),
            uLong(big.size()), 9);
  z.truncate(qsizetype(cap));
  QByteArray bomb = good.left(kHeaderSize);
  const uint32_t declared = 5000, stored = uint32_t(z.size());
  bomb.replace(24, 4, QByteArray(reinterpret_cast<const char*>(&declared), 4));
  bomb.replace(28, 4, QByteArray(reinterpret_cast<const char*>(&stored), 4));
  EXPECT_THROW(DecodeMessage(bomb + z), EROInvalidMessage);
}

TEST(MessageCodec, DeepNestingIsRefused) {
  Value v = Value::integer(1);
  for (int i = 0; i < kMaxNesting + 2; ++i) v = Value::array({v});
  MessageData m = sample();
  m.params = {{QStringLiteral("Deep"), v}};
  EXPECT_THROW(EncodeMessage(m), EROException);

  // Hand-made: arrays nested past the limit, each holding the next.
  QByteArray body;
  body.append(char(1));
  for (int i = 0; i < 3; ++i) body.append(QByteArray("\x00\x00", 2));  // empty names
  body.append(QByteArray("\x01\x00", 2));                                  // one parameter
  body.append(QByteArray("\x00\x00", 2));                                  // unnamed
  for (int i = 0; i < 100; ++i) body.append(QByteArray("\x0A\x01\x00\x00\x00", 5));
  body.append(char(0));
  QByteArray msg = EncodeMessage(MessageData{}).left(kHeaderSize);
  const uint32_t n = uint32_t(body.size());
  msg.replace(24, 4, QByteArray(reinterpret_cast<const char*>(&n), 4));
  msg.replace(28, 4, QByteArray(reinterpret_cast<const char*>(&n), 4));
  EXPECT_THROW(DecodeMessage(msg + body), EROInvalidMessage);
}

TEST(MessageCodec, RandomBytesNeverCrash) {
  QRandomGenerator rng(42);
  const QByteArray good = EncodeMessage(sample(6000));
  for (int i = 0; i < 3000; ++i) {
    QByteArray b = good;
    const int flips = 1 + int(rng.bounded(4));
    for (int k = 0; k < flips; ++k) b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
    try {
      (void)DecodeMessage(b);
    } catch (const EROInvalidMessage&) {
    }
  }
  SUCCEED();
}

TEST(MessageCodec, WrongTypeReadsRaise) {
  const Value v = Value::integer(3);
  EXPECT_THROW(v.toBool(), EROInvalidMessage);
  EXPECT_THROW(v.toComplex(), EROInvalidMessage);
  EXPECT_EQ(v.toInt64(), 3);
}

namespace {

// A request whose one parameter is an array of `count` nulls: one byte each on the wire.
QByteArray nullArrayBody(uint32_t count) {
  QByteArray body;
  body.append(char(1));
  for (int i = 0; i < 3; ++i) body.append(QByteArray("\x00\x00", 2));  // library, interface, operation
  body.append(QByteArray("\x01\x00\x00\x00\x0A", 5));  // one unnamed parameter, an array
  body.append(reinterpret_cast<const char*>(&count), 4);
  body.append(QByteArray(qsizetype(count), '\0'));
  return body;
}

// The message around a body, stored as it is or deflated.
QByteArray framed(const QByteArray& body, bool deflated) {
  QByteArray stored = body;
  if (deflated) {
    uLongf cap = compressBound(uLong(body.size()));
    stored.resize(qsizetype(cap));
    compress2(reinterpret_cast<Bytef*>(stored.data()), &cap, reinterpret_cast<const Bytef*>(body.data()),
              uLong(body.size()), 1);
    stored.truncate(qsizetype(cap));
  }
  QByteArray msg = EncodeMessage(MessageData{}).left(kHeaderSize);
  msg[5] = char(deflated ? 1 : 0);
  const uint32_t bodySize = uint32_t(body.size()), storedSize = uint32_t(stored.size());
  msg.replace(24, 4, QByteArray(reinterpret_cast<const char*>(&bodySize), 4));
  msg.replace(28, 4, QByteArray(reinterpret_cast<const char*>(&storedSize), 4));
  return msg + stored;
}

}  // namespace

TEST(MessageCodec, ManyTinyValuesAreRefusedBeforeTheyAreBuilt) {
  // A null takes one byte on the wire and some forty in memory: past what a body may build.
  EXPECT_NO_THROW(DecodeMessage(framed(nullArrayBody(1000), false)));
  const QByteArray plain = framed(nullArrayBody(1 << 20), false);
  EXPECT_THROW(DecodeMessage(plain), EROInvalidMessage);
  // The same deflated (a 16 MiB array in a few kilobytes): refused by the budget too.
  const QByteArray bomb = framed(nullArrayBody(16 << 20), true);
  ASSERT_LT(bomb.size(), 200 * 1024);
  EXPECT_THROW(DecodeMessage(bomb), EROInvalidMessage);
}

TEST(MessageCodec, ARequestTakesItsMemoryFromItsShareAndTheSharedBudget) {
  MemoryBudget budget(24 << 20);  // room for one such request at a time
  MessageData big = sample();
  big.params = {{QStringLiteral("Delta"), Value::binary(QByteArray(8 << 20, 'd'))}};
  const QByteArray bytes = EncodeMessage(big);

  {
    MemoryShare share(&budget, 32 << 20);
    EXPECT_EQ(DecodeMessage(bytes, &share).params, big.params);
    // The inflated body and the decoded binary at least.
    EXPECT_GE(share.taken(), 16 << 20);
    EXPECT_EQ(budget.used(), share.taken());
  }
  EXPECT_EQ(budget.used(), 0) << "given back when the request ends";

  // Past the request's own ceiling: refused as larger than one request may take, before the
  // body is inflated.
  {
    MemoryShare share(&budget, 4 << 20);
    EXPECT_THROW(DecodeMessage(bytes, &share), ERequestTooLarge);
    EXPECT_LE(share.taken(), 4 << 20);
  }
  // The deflated bomb cannot take more than the share's ceiling.
  {
    MemoryShare share(&budget, 16 << 20);
    EXPECT_THROW(DecodeMessage(framed(nullArrayBody(32 << 20), true), &share), ERequestTooLarge);
  }
  // Requests at once: when the shared budget runs out the next one is told the server is busy.
  MemoryShare first(&budget, 32 << 20);
  ASSERT_NO_THROW(DecodeMessage(bytes, &first));
  MemoryShare second(&budget, 32 << 20);
  EXPECT_THROW(DecodeMessage(bytes, &second), EServerBusy);
  second.release();
  first.release();
  EXPECT_EQ(budget.used(), 0);
  MemoryShare third(&budget, 32 << 20);
  EXPECT_NO_THROW(DecodeMessage(bytes, &third));
}

// A compressed message whose header declares `declared` body bytes and whose stored bytes
// inflate to a few hundred bytes only.
QByteArray messageDeclaring(uint32_t declared) {
  QByteArray m = EncodeMessage(sample(600), 0);
  EXPECT_EQ(flagsOf(m), 1);
  for (int i = 0; i < 4; ++i) m[24 + i] = char((declared >> (8 * i)) & 0xFF);
  return m;
}

// Decodes `bytes` in a child process whose address space may grow by `budget` bytes only.
// The child's exit code: 0 refused as an invalid message, 1 accepted, 2 out of memory, 3 any
// other failure.
int decodeWithinBudget(const QByteArray& bytes, uint64_t budget) {
  const pid_t pid = fork();
  if (pid == 0) {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlimit lim{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + budget, RLIM_INFINITY};
    if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) _exit(4);
    int code = 3;
    try {
      DecodeMessage(bytes);
      code = 1;
    } catch (const EROInvalidMessage&) {
      code = 0;
    } catch (const std::bad_alloc&) {
      code = 2;
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The declared body size is checked against the limit before any memory is taken for it: a
// message declaring 4 GiB is refused within a budget far below that; one declaring exactly
// the limit is let through to inflating (and refused there, as it inflates to less).
TEST(MessageCodec, TheDeclaredBodySizeIsCappedBeforeMemoryIsTaken) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any budget";
#else
  const uint64_t budget = uint64_t(kMaxBodySize) + 64u * 1024u * 1024u;
  EXPECT_EQ(decodeWithinBudget(messageDeclaring(0xFFFFFFFFu), budget), 0);
  EXPECT_EQ(decodeWithinBudget(messageDeclaring(kMaxBodySize + 1), budget), 0);
  EXPECT_EQ(decodeWithinBudget(messageDeclaring(kMaxBodySize), budget), 0);
  // The same limit in its own process, where nothing but the check stands in the way: the
  // message declaring one byte past the limit must not reach the allocation at all.
  EXPECT_EQ(decodeWithinBudget(messageDeclaring(kMaxBodySize + 1), 64u * 1024u * 1024u), 0);
#endif
}

// A body declared past what any message may carry: a request (decoded within its share) is
// refused as too large, naming the share's limit or the message's, whichever is smaller; a
// message decoded elsewhere (a reply) is not a valid message. Either says so in Chinese.
TEST(MessageCodec, ABodyDeclaredPastTheLimitIsRefusedNamingIt) {
  MemoryBudget budget(int64_t(1) << 40);
  MemoryShare small(&budget, 64 << 20), large(&budget, int64_t(512) << 20);
  const struct {
    const char* what;
    MemoryShare* share;
    const char* refusedAs;
    const char* message;
  } cases[] = {
      {"a request of at most 64 MiB", &small, "ERequestTooLarge", "請求的資料超過伺服器一次能接受的 64 MiB,請減少內容後再試"},
      {"a request of at most 512 MiB", &large, "ERequestTooLarge", "請求的資料超過伺服器一次能接受的 256 MiB,請減少內容後再試"},
      {"a reply", nullptr, "EROInvalidMessage", "訊息格式錯誤: 訊息內容超過 256 MiB"},
  };
  for (const auto& c : cases) {
    for (const uint32_t declared : {kMaxBodySize + 1, 0xFFFFFFFFu}) {
      QString cls, message;
      try {
        DecodeMessage(messageDeclaring(declared), c.share);
      } catch (const Exception& e) {
        cls = e.ClassName();
        message = e.Message();
      }
      EXPECT_EQ(cls.toStdString(), c.refusedAs) << c.what;
      EXPECT_EQ(message.toStdString(), c.message) << c.what;
    }
  }
  EXPECT_EQ(budget.used(), 0) << "nothing taken for a body refused by its header";
}

TEST(MessageCodec, LargeValuesAmongSmallOnesRoundTripPlainAndCompressed) {
  // Large binary and text values are written from where they are; the bytes on the wire
  // are the same as ever.
  QByteArray random(300000, Qt::Uninitialized);
  QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
  MessageData m = sample();
  m.params = {{QStringLiteral("A"), Value::binary(QByteArray(20000, 'a'))},
              {QStringLiteral("n"), Value::integer(5)},
              {QStringLiteral("B"), Value::binary(random)},
              {QStringLiteral("C"), Value::ansiBytes(QByteArray(70000, 'c'))},
              {QStringLiteral("D"), Value::array({Value::binary(QByteArray(16384, 'd')), Value::binary("e")})},
              {QStringLiteral("W"), Value::wide(QString(40000, QChar(0x6D88)))}};
  const QByteArray plain = EncodeMessage(m, kMaxBodySize);
  const QByteArray compressed = EncodeMessage(m);
  EXPECT_EQ(flagsOf(plain) & 1, 0);
  EXPECT_EQ(flagsOf(compressed) & 1, 1);
  uint32_t declared, stored;
  std::memcpy(&declared, plain.constData() + 24, 4);
  std::memcpy(&stored, plain.constData() + 28, 4);
  EXPECT_EQ(declared, stored);
  EXPECT_EQ(qsizetype(stored) + kHeaderSize, plain.size());
  EXPECT_EQ(DecodeMessage(plain).params, m.params);
  EXPECT_EQ(DecodeMessage(compressed).params, m.params);
  EXPECT_EQ(compressed.left(28), plain.left(28).replace(5, 1, QByteArray(1, 1))) << "same header, same body size";
}

namespace {

// A zlib stream of the body cut into stretches of `each` bytes, each ended by a sync flush:
// stretches that stand alone (a fresh deflate each), or one deflate running on through them.
// With `first`, the first stretch is of that size instead.
QByteArray deflatedInStretches(const QByteArray& body, qsizetype each, bool standAlone, qsizetype first = 0) {
  QByteArray out("\x78\x01", 2);
  z_stream zs{};
  auto start = [&] { deflateInit2(&zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); };
  start();
  for (qsizetype at = 0, n = first ? first : each; at < body.size(); at += n, n = each) {
    const bool last = at + n >= body.size();
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData() + at));
    zs.avail_in = uInt(std::min(n, body.size() - at));
    QByteArray buf(qsizetype(deflateBound(&zs, zs.avail_in) + 64), Qt::Uninitialized);
    zs.next_out = reinterpret_cast<Bytef*>(buf.data());
    zs.avail_out = uInt(buf.size());
    deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.append(buf.constData(), buf.size() - qsizetype(zs.avail_out));
    if (standAlone && !last) {
      deflateEnd(&zs);
      start();
    }
  }
  deflateEnd(&zs);
  const uLong a = adler32_z(1, reinterpret_cast<const Bytef*>(body.constData()), size_t(body.size()));
  const char trailer[4] = {char(a >> 24), char(a >> 16), char(a >> 8), char(a)};
  return out.append(trailer, 4);
}

QByteArray framedAs(const QByteArray& stored, uint32_t bodySize) {
  QByteArray msg = EncodeMessage(MessageData{}).left(kHeaderSize);
  msg[5] = 1;
  const uint32_t storedSize = uint32_t(stored.size());
  msg.replace(24, 4, QByteArray(reinterpret_cast<const char*>(&bodySize), 4));
  msg.replace(28, 4, QByteArray(reinterpret_cast<const char*>(&storedSize), 4));
  return msg + stored;
}

}  // namespace

TEST(MessageCodec, LargeBodiesAreDeflatedInStretchesThatInflateOnTheirOwn) {
  // Text that repeats with variations, so that a deflate running on would refer back across.
  QByteArray text;
  for (int i = 0; text.size() < (6 << 20); ++i) text += "臺北市信義區松仁路" + QByteArray::number(i % 977) + "號;";
  MessageData m = sample();
  m.params = {{QStringLiteral("Result"), Value::binary(text)}};
  const QByteArray wire = EncodeMessage(m);
  ASSERT_EQ(flagsOf(wire) & 1, 1);
  EXPECT_EQ(DecodeMessage(wire).params, m.params);

  // Cut after each empty stored block, every stretch inflates without the ones before it.
  const char* z = wire.constData() + kHeaderSize + 2;
  const char* end = wire.constData() + wire.size() - 4;
  QByteArray whole;
  int stretches = 0;
  while (z < end) {
    const char* cut = static_cast<const char*>(memmem(z, size_t(end - z), "\0\0\xFF\xFF", 4));
    const char* next = cut ? cut + 4 : end;
    z_stream zs{};
    ASSERT_EQ(inflateInit2(&zs, -15), Z_OK);
    QByteArray part(8 << 20, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z));
    zs.avail_in = uInt(next - z);
    zs.next_out = reinterpret_cast<Bytef*>(part.data());
    zs.avail_out = uInt(part.size());
    const int rc = inflate(&zs, Z_SYNC_FLUSH);
    EXPECT_TRUE(rc == Z_OK || rc == Z_STREAM_END) << "stretch " << stretches << ": " << (zs.msg ? zs.msg : "");
    whole += part.left(part.size() - qsizetype(zs.avail_out));
    inflateEnd(&zs);
    z = next;
    ++stretches;
  }
  EXPECT_GE(stretches, 2);
  EXPECT_TRUE(whole.contains(text.right(4096)));
}

TEST(MessageCodec, StreamsOfOtherMakersInflateWholeOrAreRefused) {
  QByteArray text;
  for (int i = 0; text.size() < (3 << 20); ++i) text += "消防安全設備檢修申報" + QByteArray::number(i % 613) + ";";
  MessageData m = sample();
  m.params = {{QStringLiteral("Result"), Value::binary(text)}};
  const QByteArray plain = EncodeMessage(m, kMaxBodySize);
  const QByteArray body = plain.mid(kHeaderSize);
  const uint32_t size = uint32_t(body.size());

  // Flush points whose stretches refer back into the ones before: inflated as one stream.
  EXPECT_EQ(DecodeMessage(framedAs(deflatedInStretches(body, 300000, false), size)).params, m.params);
  EXPECT_EQ(DecodeMessage(framedAs(deflatedInStretches(body, 300000, true), size)).params, m.params);
  // Stretches that stand alone but differ in size from the first: inflated whole.
  EXPECT_EQ(DecodeMessage(framedAs(deflatedInStretches(body, 300000, true, 200000), size)).params, m.params);
  EXPECT_EQ(DecodeMessage(framedAs(deflatedInStretches(body, 300000, true, 400000), size)).params, m.params);

  struct Case {
    const char* what;
    QByteArray stored;
    uint32_t declared;
  };
  QByteArray flipped = deflatedInStretches(body, 300000, true);
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5A);
  QByteArray badSum = deflatedInStretches(body, 300000, true);
  badSum[badSum.size() - 1] = char(badSum[badSum.size() - 1] ^ 1);
  const Case cases[] = {
      {"a damaged stretch", flipped, size},
      {"a wrong checksum", badSum, size},
      {"stretches that give more than declared", deflatedInStretches(body, 300000, true), size - 100000},
      {"stretches that give less than declared", deflatedInStretches(body, 300000, true), size + 100000},
      {"a bomb in stretches", deflatedInStretches(QByteArray(64 << 20, 'a'), 1 << 20, true), size},
  };
  for (const Case& c : cases) EXPECT_THROW(DecodeMessage(framedAs(c.stored, c.declared)), EROInvalidMessage) << c.what;
}

namespace {

// Bytes that deflate cannot shrink.
QByteArray noise(qsizetype n, quint32 seed) {
  QByteArray b(n, Qt::Uninitialized);
  quint32 x = seed;
  for (char& c : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return b;
}

// The body as a plain zlib reader (zlib's uncompress) reads the stored bytes of a message.
QByteArray plainlyInflated(const QByteArray& wire, qsizetype bodySize) {
  QByteArray out(bodySize, Qt::Uninitialized);
  uLongf n = uLongf(bodySize);
  const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                            reinterpret_cast<const Bytef*>(wire.constData() + kHeaderSize), uLong(wire.size() - kHeaderSize));
  return rc == Z_OK ? out.left(qsizetype(n)) : QByteArray();
}

}  // namespace

TEST(MessageCodec, BytesThatDoNotCompressAreStoredAndReadByAnyZlibReader) {
  QByteArray text;
  for (int i = 0; text.size() < (2 << 20); ++i) text += "消防安全設備檢修申報" + QByteArray::number(i % 613) + ";";
  const struct {
    const char* what;
    QByteArray value;
    double mostOfBody;  // stored bytes at most this share of the body
  } cases[] = {
      {"a file that does not compress", noise(3 << 19, 2463534242u), 1.001},
      {"text, then such a file", text + noise(1 << 20, 88172645u), 0.5},
      {"such a file, then text", noise(1 << 20, 521288629u) + text, 0.5},
      {"a small file that does not compress", noise(20000, 7u), 1.01},
  };
  for (const auto& c : cases) {
    MessageData m = sample();
    m.params = {{QStringLiteral("Result"), Value::binary(c.value)}};
    const QByteArray plain = EncodeMessage(m, kMaxBodySize);
    const QByteArray body = plain.mid(kHeaderSize);
    const QByteArray wire = EncodeMessage(m);
    ASSERT_EQ(flagsOf(wire) & 1, 1) << c.what;
    EXPECT_LE(double(wire.size() - kHeaderSize), c.mostOfBody * double(body.size())) << c.what;
    EXPECT_EQ(plainlyInflated(wire, body.size()), body) << c.what;
    EXPECT_EQ(DecodeMessage(wire).params, m.params) << c.what;
  }
}

TEST(MessageCodec, StoredStreamsThatLieAreRefused) {
  MessageData m = sample();
  m.params = {{QStringLiteral("Result"), Value::binary(noise(1 << 20, 99u))}};
  const QByteArray wire = EncodeMessage(m);
  const QByteArray stored = wire.mid(kHeaderSize);
  const uint32_t size = uint32_t(EncodeMessage(m, kMaxBodySize).size() - kHeaderSize);
  ASSERT_EQ(uint8_t(stored[2]), 0) << "the first block is stored, its header on a byte of its own";
  auto patched = [&stored](qsizetype at, char x) {
    QByteArray b = stored;
    b[at] = char(b[at] ^ x);
    return b;
  };
  const struct {
    const char* what;
    QByteArray stored;
    uint32_t declared;
  } cases[] = {
      {"a wrong checksum", patched(stored.size() - 1, 1), size},
      {"a byte of the file changed", patched(stored.size() / 2, 0x20), size},
      {"a block length that does not match its complement", patched(3, 1), size},
      {"more bytes declared than stored", stored, size + 10},
      {"fewer bytes declared than stored", stored, size - 10},
      {"bytes after the end", stored + QByteArray(3, '\0'), size},
      {"cut short", stored.left(stored.size() - 7), size},
  };
  for (const auto& c : cases) EXPECT_THROW(DecodeMessage(framedAs(c.stored, c.declared)), EROInvalidMessage) << c.what;
  // Bits after a stored block's header up to the byte's end mean nothing to deflate: the
  // stream is valid, only not of our own making, and is inflated.
  EXPECT_EQ(DecodeMessage(framedAs(patched(2, 0x08), size)).params, m.params);
}

TEST(MessageCodec, ALargeBinaryParameterKeepsTheInflatedBodyAndArrivesExactly) {
  // The largest binary parameter of 64 KiB or more takes the inflated body's bytes; whatever
  // stands before or after it, or beside it, arrives as it was sent.
  QByteArray random(3 << 19, Qt::Uninitialized);  // 1.5 MiB that do not compress
  QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
  const Value big = Value::binary(random);
  const Value small = Value::integer(-3);
  const QByteArray first = random.left(4) + QByteArray(200000, 'q') + random.right(4);
  struct Case {
    const char* what;
    QList<Param> params;
  } cases[] = {
      {"alone", {{QStringLiteral("Result"), big}}},
      {"first of several", {{QStringLiteral("Delta"), big}, {QStringLiteral("MaxErrors"), small}}},
      {"last of several", {{QStringLiteral("Name"), Value::ansi(QStringLiteral("p"))}, {QStringLiteral("Delta"), big}}},
      {"beside another large one",
       {{QStringLiteral("A"), Value::binary(first)}, {QStringLiteral("B"), big}, {QStringLiteral("C"), small}}},
      {"just at the size", {{QStringLiteral("A"), Value::binary(random.left(65536))}, {QStringLiteral("n"), small}}},
      {"just below it", {{QStringLiteral("A"), Value::binary(random.left(65535))}, {QStringLiteral("n"), small}}},
      {"nested, copied", {{QStringLiteral("L"), Value::array({big, small})}}},
      {"eight-bit text, copied", {{QStringLiteral("T"), Value::ansiBytes(random)}}},
      {"empty", {{QStringLiteral("E"), Value::binary(QByteArray())}, {QStringLiteral("W"), Value::wide(QString(5000, u'w'))}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageData m = sample();
    m.params = c.params;
    const QByteArray wire = EncodeMessage(m);
    ASSERT_EQ(flagsOf(wire) & 1, 1);
    const QByteArray kept = wire;  // decoded from a copy that stays
    EXPECT_EQ(DecodeMessage(kept).params, m.params);
    EXPECT_EQ(kept, wire);
    QByteArray handedOver = wire;
    handedOver.detach();
    const MessageData decoded = DecodeMessage(std::move(handedOver));
    EXPECT_EQ(decoded.params, m.params);
    for (const Param& p : decoded.params) {
      if (p.value.type() == ValueType::Binary && p.value.toBytes().size() >= 65536) {
        EXPECT_LE(p.value.toBytes().capacity(), p.value.toBytes().size() + 64) << "no room of the body kept";
      }
    }
  }
}

TEST(MessageCodec, ARequestSentAgainCarriesTheNewClientIdentifier) {
  MessageData m = sample(100000);
  QByteArray wire = EncodeMessage(m);
  const QUuid other = QUuid::createUuid();
  SetMessageClientId(wire, other);
  const MessageData decoded = DecodeMessage(wire);
  EXPECT_EQ(decoded.clientId, other);
  EXPECT_EQ(decoded.params, m.params);
}

TEST(MessageCodec, AValueOfPiecesTravelsAsTheBytesTheyMake) {
  const QList<QByteArray> pieces = {QByteArray("head"), QByteArray(20000, 'x'), QByteArray(3, 'y'),
                                    QByteArray(70000, 'z'), QByteArray()};
  QByteArray joined;
  for (const QByteArray& b : pieces) joined += b;
  const Value chained = Value::binaryPieces(pieces);
  EXPECT_EQ(chained, Value::binary(joined));
  EXPECT_EQ(chained.toBytes(), joined);
  MessageData m = sample();
  m.params.append({QStringLiteral("Delta"), chained});
  MessageData same = m;
  same.params.last().value = Value::binary(joined);
  for (uint32_t threshold : {kCompressThreshold, kMaxBodySize}) {
    const QByteArray wire = EncodeMessage(m, threshold);
    EXPECT_EQ(wire.mid(kHeaderSize), EncodeMessage(same, threshold).mid(kHeaderSize));
    EXPECT_EQ(DecodeMessage(wire).param(QStringLiteral("Delta"))->toBytes(), joined);
  }
}
