// Field typing: sizes, cuts, conversions, ranges, formats, null against empty, labels.
#include "TestData.h"

#include "platform/text/Codec950.h"
#include "platform/text/DateTime.h"

#include <memory>
#include <type_traits>

using namespace data;
using namespace testdata;

namespace {

// A local data set holding one field of the given kind, in insert state.
template <class F>
struct OneField {
  TClientDataSet ds;
  F* f;
  // A negative size or precision leaves the kind's default. Precision is applied only to BCD
  // kinds, and for those the size slot ends up as the scale: the BCD tests pass the scale there,
  // and CreateField turns a definition's Scale into Size().
  explicit OneField(int size = -1, int precision = -1) {
    f = new F(&ds);
    f->SetFieldName(QStringLiteral("X"));
    if (size >= 0) f->SetSize(size);
    if constexpr (std::is_base_of_v<TBCDField, F>) {
      if (precision >= 0) f->SetPrecision(precision);
    }
    f->SetDataSet(&ds);
    // Fields are attached before CreateDataSet so the in-memory table is built with them. Append
    // then leaves a blank record in insert state, so the setters below have a record to write to;
    // a field outside a data set refuses values.
    ds.CreateDataSet();
    ds.Append();
  }
};

}  // namespace

// Size counts code page 950 bytes: each of these Chinese characters takes two and ASCII takes one,
// and a character that would be split is dropped whole. 台北市 is 6 bytes, so size 5 keeps 4 bytes,
// 台北. For a台b, size 2 keeps only a, since 台 would need bytes 2 and 3.
TEST(StringField, CutsAtCharacterBoundaryInCodePage950Bytes) {
  struct Case {
    int size;
    const char* in;
    const char* out;
  } cases[] = {
      {6, "台北市", "台北市"}, {5, "台北市", "台北"}, {4, "台北市", "台北"},
      {1, "台", ""},           {2, "a台b", "a"},      {3, "a台b", "a台"},
      {4, "abcdef", "abcd"},   {6, "編輯中", "編輯中"}, {10, "", ""},
  };
  for (const Case& c : cases) {
    OneField<TStringField> t(c.size);
    t.f->SetAsString(QString::fromUtf8(c.in));
    EXPECT_EQ(t.f->AsString(), QString::fromUtf8(c.out)) << c.in << " in " << c.size;
  }
}

// Null and empty text differ. A fresh appended record is null, and setting an empty QString stores
// an empty, non-null value. Only Clear or a null QVariant make it null again, yet null still reads
// as "".
TEST(StringField, EmptyTextIsNotNull) {
  OneField<TStringField> t(10);
  EXPECT_TRUE(t.f->IsNull());
  t.f->SetAsString(QString());
  EXPECT_FALSE(t.f->IsNull());
  EXPECT_EQ(t.f->AsString(), "");
  t.f->Clear();
  EXPECT_TRUE(t.f->IsNull());
  t.f->SetValue(QVariant());
  EXPECT_TRUE(t.f->IsNull());
  EXPECT_EQ(t.f->AsString(), "");
}

// A string field converts values of other kinds on the way in, and reads its text back as a number
// when it can.
TEST(StringField, OtherKindsBecomeText) {
  OneField<TStringField> t(20);
  t.f->SetValue(12);
  EXPECT_EQ(t.f->AsString(), "12");
  EXPECT_EQ(t.f->AsInteger(), 12);
  // The sum is not exactly 0.3 as a double, yet the stored text is 0.3, so the conversion keeps no
  // binary error.
  t.f->SetValue(0.1 + 0.2);
  EXPECT_EQ(t.f->AsString(), "0.3");
  // A byte array is read as code page 950 text, not kept as raw bytes.
  t.f->SetValue(QByteArray("\xa5\x78", 2));  // 台 in code page 950
  EXPECT_EQ(t.f->AsString(), QString::fromUtf8("台"));
  t.f->SetAsString(QStringLiteral("abc"));
  EXPECT_THROW(t.f->AsInteger(), EDatabaseError);
}

// Here size counts UTF-16 code units. A pair that would be split is dropped whole, so ab plus a
// two-unit character (4 units) cuts to ab at size 3.
TEST(WideStringField, CountsCharactersAndKeepsSurrogatePairs) {
  OneField<TWideStringField> t(3);
  t.f->SetAsString(QString::fromUtf8("台北市政府"));
  EXPECT_EQ(t.f->AsString(), QString::fromUtf8("台北市"));
  t.f->SetAsString(QString::fromUtf8("ab𠀋"));  // the last character needs two code units
  EXPECT_EQ(t.f->AsString(), "ab");
  EXPECT_EQ(t.f->DataType(), TFieldType::ftWideString);
}

// Each integer kind checks its own range when set, and the message names the value, the field and
// the range.
TEST(IntegerFields, CheckTheirRanges) {
  OneField<TSmallintField> s;
  s.f->SetAsInteger(32767);
  EXPECT_EQ(s.f->AsInteger(), 32767);
  try {
    s.f->SetAsInteger(40000);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "40000 is not a valid value for field 'X'. The allowed range is -32768 to 32767");
  }
  OneField<TIntegerField> i;
  // 3000000000 does not fit a 32-bit integer field and is refused there, but the large-int field
  // keeps it.
  EXPECT_THROW(i.f->SetAsLargeInt(3000000000LL), EDatabaseError);
  OneField<TLargeintField> l;
  l.f->SetAsLargeInt(3000000000LL);
  EXPECT_EQ(l.f->AsLargeInt(), 3000000000LL);
}

// Text is trimmed and thousands separators are dropped before reading. A fraction is accepted only
// when it is whole (1.0 gives 1), and the error message quotes the trimmed text.
TEST(IntegerFields, ReadText) {
  struct Case {
    const char* text;
    bool ok;
    qlonglong value;
  } cases[] = {{"42", true, 42},    {" -7 ", true, -7},     {"1,234", true, 1234},
               {"1.5", false, 0},   {"abc", false, 0},      {"1.0", true, 1}};
  for (const Case& c : cases) {
    OneField<TIntegerField> t;
    if (c.ok) {
      t.f->SetAsString(QString::fromLatin1(c.text));
      EXPECT_EQ(t.f->AsLargeInt(), c.value) << c.text;
    } else {
      try {
        t.f->SetAsString(QString::fromLatin1(c.text));
        ADD_FAILURE() << c.text;
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(c.text).trimmed()));
      }
    }
  }
  OneField<TIntegerField> t;
  t.f->SetAsInteger(5);
  // Unlike a string field, an integer field turns empty text into null.
  t.f->SetAsString(QString());
  EXPECT_TRUE(t.f->IsNull());
  t.f->SetAsFloat(2.5);
  EXPECT_EQ(t.f->AsInteger(), 3);  // half away from zero
}

// DisplayText applies the display format. Text, used for editing, applies the edit format or falls
// back to plain digits, and SetText accepts separators back.
TEST(IntegerFields, FormatForDisplayAndEditing) {
  OneField<TIntegerField> t;
  t.f->SetDisplayFormat(QStringLiteral("###,###,##0"));
  t.f->SetAsInteger(1234567);
  EXPECT_EQ(t.f->DisplayText(), "1,234,567");
  EXPECT_EQ(t.f->Text(), "1234567");  // no edit format: plain
  t.f->SetEditFormat(QStringLiteral("0"));
  EXPECT_EQ(t.f->Text(), "1234567");
  t.f->SetText(QStringLiteral("2,000"));
  EXPECT_EQ(t.f->AsInteger(), 2000);
  t.f->Clear();
  // A null value displays as empty text, not 0.
  EXPECT_EQ(t.f->DisplayText(), "");
}

TEST(FloatField, KeepsDoublesAndFormats) {
  OneField<TFloatField> t;
  t.f->SetAsString(QStringLiteral("3.25"));
  EXPECT_DOUBLE_EQ(t.f->AsFloat(), 3.25);
  EXPECT_EQ(t.f->AsString(), "3.25");
  t.f->SetDisplayFormat(QStringLiteral("0.0"));
  // Under the 0.0 format, 3.25 shows rounded up to 3.3.
  EXPECT_EQ(t.f->DisplayText(), "3.3");
  EXPECT_THROW(t.f->SetAsString(QStringLiteral("x")), EDatabaseError);
}

TEST(BCDField, KeepsExactDecimalsRoundedToScale) {
  // Values are rounded half away from zero to the scale and refused when the whole digits exceed
  // precision minus scale. For example, 1000 at (3,0) and 99.995 at (4,2) are refused. Precision 0
  // sets no limit on whole digits, and 1.50 loses its trailing zero.
  struct Case {
    int precision, scale;
    const char* in;
    const char* out;  // nullptr: refused
  } cases[] = {
      {10, 3, "12.3456", "12.346"},
      {10, 2, "-0.005", "-0.01"},
      {3, 0, "999", "999"},
      {3, 0, "1000", nullptr},
      {3, 0, "-999", "-999"},
      {4, 2, "99.995", nullptr},  // rounds to 100.00, beyond 2 whole digits
      {19, 2, "12345678901234567.89", "12345678901234567.89"},
      {0, 4, "123456789012345678901234.5", "123456789012345678901234.5"},
      {10, 3, "abc", nullptr},
      {10, 2, "1.50", "1.5"},
  };
  for (const Case& c : cases) {
    // The scale goes in OneField's size slot, so the pair reads (scale, precision).
    OneField<TFMTBCDField> t(c.scale, c.precision);
    if (c.out) {
      t.f->SetAsString(QString::fromLatin1(c.in));
      EXPECT_EQ(t.f->AsString(), QString::fromLatin1(c.out)) << c.in;
      // The exact decimal is held as text rather than as a double.
      EXPECT_EQ(t.f->Value().metaType().id(), QMetaType::QString);
    } else {
      EXPECT_THROW(t.f->SetAsString(QString::fromLatin1(c.in)), EDatabaseError) << c.in;
    }
  }
}

TEST(BCDField, ConvertsNumbersWithoutBinaryNoise) {
  // Scale 2, precision 10.
  OneField<TBCDField> t(2, 10);
  t.f->SetAsFloat(0.1 + 0.2);
  EXPECT_EQ(t.f->AsString(), "0.3");
  t.f->SetAsInteger(7);
  EXPECT_EQ(t.f->AsString(), "7");
  t.f->SetAsString(QStringLiteral("2.5"));
  // 2.5 reads as integer 3, half away from zero as for integer fields.
  EXPECT_EQ(t.f->AsInteger(), 3);
  EXPECT_DOUBLE_EQ(t.f->AsFloat(), 2.5);
  t.f->SetDisplayFormat(QStringLiteral("0.00"));
  EXPECT_EQ(t.f->DisplayText(), "2.50");
  // MaxValue is given as text and compared as an exact decimal, so 5.01 is over it.
  t.f->SetMaxValue(QStringLiteral("5"));
  EXPECT_THROW(t.f->SetAsString(QStringLiteral("5.01")), EDatabaseError);
  EXPECT_EQ(t.f->Def().Precision, 10);
  EXPECT_EQ(t.f->Def().Scale, 2);
}

TEST(DateTimeFields, ReadShowAndCut) {
  OneField<TDateTimeField> t;
  // Text without seconds is accepted, and AsString writes the seconds back. A value with no time
  // part writes only the date, as the next lines show.
  t.f->SetAsString(QStringLiteral("2023/11/24 13:05"));
  EXPECT_DOUBLE_EQ(t.f->AsDateTime(), EncodeDateTime(2023, 11, 24, 13, 5, 0, 0));
  EXPECT_EQ(t.f->AsString(), "2023/11/24 13:05:00");
  // In this display format nn gives the minutes and mm the month, while Text keeps the default
  // form.
  t.f->SetDisplayFormat(QStringLiteral("yyyy/mm/dd hh:nn"));
  EXPECT_EQ(t.f->DisplayText(), "2023/11/24 13:05");
  EXPECT_EQ(t.f->Text(), "2023/11/24 13:05:00");
  t.f->SetAsDateTime(EncodeDate(2024, 1, 2));
  EXPECT_EQ(t.f->AsString(), "2024/01/02");
  // 2023 is not a leap year, so February 29 is refused rather than rolled over.
  EXPECT_THROW(t.f->SetAsString(QStringLiteral("2023/02/29")), EDatabaseError);
  // Empty text makes a date-time field null, as it does for integers.
  t.f->SetAsString(QString());
  EXPECT_TRUE(t.f->IsNull());

  OneField<TDateField> d;
  // A date field drops the time part of what it is given.
  d.f->SetAsDateTime(EncodeDateTime(2023, 5, 6, 7, 8, 9, 0));
  EXPECT_EQ(d.f->AsString(), "2023/05/06");
  EXPECT_DOUBLE_EQ(d.f->AsDateTime(), EncodeDate(2023, 5, 6));

  OneField<TTimeField> tm;
  tm.f->SetAsString(QStringLiteral("08:30"));
  EXPECT_EQ(tm.f->AsString(), "08:30:00");

  OneField<TSQLTimeStampField> ts;
  TSQLTimeStamp v;
  v.Year = 2022;
  v.Month = 12;
  v.Day = 31;
  v.Hour = 23;
  v.Minute = 59;
  v.Second = 58;
  // Fractions come back unchanged, so the time stamp keeps sub-second parts beside the date and
  // time fields.
  v.Fractions = 250;
  ts.f->SetAsSQLTimeStamp(v);
  const TSQLTimeStamp back = ts.f->AsSQLTimeStamp();
  EXPECT_EQ(back.Year, 2022);
  EXPECT_EQ(back.Second, 58);
  EXPECT_EQ(back.Fractions, 250u);
  // A display format applies to time stamps too and may leave out the time.
  ts.f->SetDisplayFormat(QStringLiteral("yyyy/mm/dd"));
  EXPECT_EQ(ts.f->DisplayText(), "2022/12/31");
}

TEST(BooleanField, UsesItsDisplayValues) {
  // Before display values are set, t reads as true and true shows as True.
  OneField<TBooleanField> t;
  t.f->SetAsString(QStringLiteral("t"));
  EXPECT_TRUE(t.f->AsBoolean());
  EXPECT_EQ(t.f->AsString(), "True");
  // Display values are the true and false texts separated by a semicolon. Once set, 否 reads as
  // false, 1 still reads as true and other text is refused.
  t.f->SetDisplayValues(QString::fromUtf8("是;否"));
  t.f->SetAsString(QString::fromUtf8("否"));
  EXPECT_FALSE(t.f->AsBoolean());
  EXPECT_EQ(t.f->DisplayText(), QString::fromUtf8("否"));
  t.f->SetAsString(QStringLiteral("1"));
  EXPECT_TRUE(t.f->AsBoolean());
  EXPECT_THROW(t.f->SetAsString(QStringLiteral("maybe")), EDatabaseError);
  t.f->SetAsString(QString());
  EXPECT_TRUE(t.f->IsNull());
}

TEST(BlobAndMemoFields, HoldBytesAndText) {
  OneField<TBlobField> b;
  // An empty blob shows (blob) and one holding bytes shows (BLOB), so the two cases can be told
  // apart.
  EXPECT_EQ(b.f->DisplayText(), "(blob)");
  // The bytes include a zero and 0xff, so binary content must survive unchanged.
  b.f->SetAsBytes(QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(b.f->AsBytes(), QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(b.f->DisplayText(), "(BLOB)");
  OneField<TMemoField> m;
  // Line breaks and 3000 extra characters check that a memo neither cuts nor changes its text,
  // unlike a sized string field.
  const QString text = QString::fromUtf8("第一行\r\n第二行") + QString(3000, QLatin1Char('x'));
  m.f->SetAsString(text);
  EXPECT_EQ(m.f->AsString(), text);
  EXPECT_EQ(m.f->DisplayText(), text);
  EXPECT_EQ(m.f->AsBytes(), cp950::encode(text));
  EXPECT_EQ(m.f->DataType(), TFieldType::ftMemo);
}

TEST(Field, LabelsWidthsAndDefaults) {
  // A field with no owner and no data set still answers questions about its label, width and
  // flags.
  TStringField s;
  s.SetFieldName(QStringLiteral("MNAME"));
  // The label falls back to the field name until set, and DisplayName then returns the label.
  EXPECT_EQ(s.DisplayLabel(), "MNAME");
  s.SetDisplayLabel(QString::fromUtf8("姓名"));
  EXPECT_EQ(s.DisplayName(), QString::fromUtf8("姓名"));
  s.SetSize(40);
  // The display width follows the size until it is set explicitly.
  EXPECT_EQ(s.DisplayWidth(), 40);
  s.SetDisplayWidth(8);
  EXPECT_EQ(s.DisplayWidth(), 8);
  // A new field starts with pfInUpdate | pfInWhere as its provider flags.
  EXPECT_EQ(s.ProviderFlags(), pfInUpdate | pfInWhere);
  TIntegerField i;
  // Kinds without a size have fixed default widths: 11 for integers and 18 for date-times.
  EXPECT_EQ(i.DisplayWidth(), 11);
  TDateTimeField d;
  EXPECT_EQ(d.DisplayWidth(), 18);
  EXPECT_TRUE(s.IsNull());  // outside a data set
  EXPECT_THROW(s.SetAsString(QStringLiteral("x")), EDatabaseError);
}

// OnValidate sees the new value through the field before it is kept. Throwing from it restores the
// old value and skips OnChange, so only the accepted 5 counts as a change.
TEST(Field, ValidateSeesTheNewValueAndMayRefuseIt) {
  OneField<TIntegerField> t;
  QVariant seen;
  int changes = 0;
  t.f->OnValidate = [&](TField* f) {
    seen = f->Value();
    if (f->AsInteger() < 0) throw EDatabaseError(QString::fromUtf8("不可為負數"));
  };
  t.f->OnChange = [&](TField*) { ++changes; };
  t.f->SetAsInteger(5);
  // Integers come out of Value() as qlonglong.
  EXPECT_EQ(seen, QVariant(qlonglong(5)));
  EXPECT_THROW(t.f->SetAsInteger(-1), EDatabaseError);
  EXPECT_EQ(t.f->AsInteger(), 5);
  EXPECT_EQ(changes, 1);
}

TEST(Field, CreateFieldFollowsTheDefinition) {
  // The definition's Scale becomes the BCD field's Size. pfRequired becomes Required() rather than
  // staying in the provider flags.
  TFieldDef d = Def(QStringLiteral("AREA"), TFieldType::ftFMTBcd, 0, pfInUpdate | pfInKey | pfRequired);
  d.Precision = 10;
  d.Scale = 3;
  std::unique_ptr<TField> f(CreateField(d, nullptr));
  auto* b = dynamic_cast<TFMTBCDField*>(f.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Precision(), 10);
  EXPECT_EQ(b->Size(), 3);
  EXPECT_TRUE(b->Required());
  EXPECT_EQ(b->ProviderFlags(), pfInUpdate | pfInKey);
  // A definition of unknown kind is refused instead of yielding a field.
  EXPECT_THROW(CreateField(Def(QStringLiteral("U"), TFieldType::ftUnknown), nullptr), EDatabaseError);
}
