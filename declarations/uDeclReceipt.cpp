/*
 * Builds the receipts of both families in code. Each New…Receipt opens the receipt record and then
 * the case over the connection, and stops with a message when the receipt record is missing.
 * Otherwise it copies the printed texts into the family's data struct and hands that to the layout
 * function on a new report. The layout functions place every text with Box, either singly or
 * through Row, and move a running y down the page block by block; Bottom fills what is left.
 * ShowAndFree previews a finished report and then frees it.
 */
#include "declarations/uDeclReceipt.h"

#include <QFile>

#include <initializer_list>

#include "declarations/uCGMRM_CDS.h"
#include "declarations/uCHMRM_CDS.h"
#include "lib/uCodeRep.h"
#include "lib/uDialog.h"
#include "lib/uStr.h"

const QString kNoReceiptMessage = QStringLiteral("受理單號不存在，可能系統未正常受理，請聯絡工程師");

// Worked: 42 gives "編號：000042", and 1234567 prints all seven digits, because the padding only
// fills up to six.
QString ReceiptNumberText(qint64 aNumber) {
  // The number is a decimal of seven digits: an int holds it.
  return QStringLiteral("編號：") + IntToZeroStr(static_cast<int>(aNumber), 6);
}

QImage ReceiptWatermark() {
  // A resource that cannot be opened gives an empty QImage rather than an error, and the layout
  // goes on with it.
  QFile resource(QStringLiteral(":/ID_WATERMARK"));
  return resource.open(QIODevice::ReadOnly) ? report::decodePicture(resource.readAll()) : QImage();
}

namespace {

using report::Band;

// How a text sits in its box. Rows whose alignment is only "left" sit in the middle of their
// height, like the centred boxes beside them.
enum class Place { Centre, Left, LeftTop, RightTop, CentreTop };

// One box: a memo of the style, in millimetres from the usable area's top-left corner.
void Box(Band* band, const char* style, const QString& text, double left, double top, double width,
         double height, Place place) {
  // The defaults are left and vertically centred, and each Place overrides only what differs, so
  // Left needs no assignment of its own.
  report::HAlign h = report::haLeft;
  report::VAlign v = report::vaCenter;
  switch (place) {
    case Place::Centre: h = report::haCenter; break;
    case Place::Left: break;
    case Place::LeftTop: v = report::vaTop; break;
    case Place::RightTop: h = report::haRight; v = report::vaTop; break;
    case Place::CentreTop: h = report::haCenter; v = report::vaTop; break;
  }
  // A text that its box cannot hold grows the box (and its row) rather than being cut off.
  NewTextMemo(band, QString::fromLatin1(style), text, left, top, width, height, h, v,
              report::smActualHeight);
}

// A box of a row 7 mm high, framed (style "2").
struct Cell {
  QString text;
  double left, width;
  Place place;
};
// Every cell shares the row's top, and the callers give the cells left to right. The manager rows,
// for example, cover 0–190 as 23+35+23+35+23+51.
void Row(Band* band, double top, std::initializer_list<Cell> cells) {
  for (const Cell& c : cells) Box(band, "2", c.text, c.left, top, c.width, 7, c.place);
}

// The styles, the page and its one title band, 1 mm high, that stretches to hold it all.
Band* NewReceiptBand(TCodeRep* rep) {
  // Styles "1" and "2" differ only in their last argument; "3" is the larger title style.
  rep->AddStyle(QStringLiteral("1"), 12, 0, false);
  rep->AddStyle(QStringLiteral("2"), 12, 0, true);
  rep->AddStyle(QStringLiteral("3"), 18, 0, false);
  return rep->NewA4PortraitPage()->NewTitleBand(1);
}

void TitleAndNumber(Band* band, const QString& title, qint64 number) {
  // The number's 5 mm box, at 12–17 mm, lies inside the lower part of the title's 5–15 mm box and
  // is aligned to the right. The place rows therefore start at 18.
  Box(band, "3", title, 0, 5, 190, 10, Place::CentreTop);
  Box(band, "1", ReceiptNumberText(number), 0, 12, 190, 5, Place::RightTop);
}

// The manager (or supervisor) block from y; returns y under it.
double ManagerBlock(Band* band, double y, const QString& header, const TReceiptField& udate,
                    const TReceiptField& uname, const TReceiptField& ujobs,
                    const TReceiptField& passdate, const TReceiptField& passid,
                    const TReceiptField* toffice) {
  // Worked: from y = 38 the header, date and pass rows sit at 38, 45 and 52, and the office row at
  // 59. The call returns 59, or 66 with the office row.
  Row(band, y, {{header, 0, 190, Place::Centre}});
  Row(band, y + 7,
      {{udate.label, 0, 23, Place::Centre}, {udate.text, 23, 35, Place::Centre},
       {uname.label, 58, 23, Place::Centre}, {uname.text, 81, 35, Place::Left},
       {ujobs.label, 116, 23, Place::Centre}, {ujobs.text, 139, 51, Place::Left}});
  Row(band, y + 14,
      {{passdate.label, 0, 23, Place::Centre}, {passdate.text, 23, 35, Place::Centre},
       {passid.label, 58, 23, Place::Centre}, {passid.text, 81, 109, Place::Left}});
  // CHM always passes null here, and CGM passes the office only when hasTOffice is set; without it
  // the block ends after three rows.
  if (!toffice) return y + 21;
  Row(band, y + 21, {{toffice->label, 0, 23, Place::Centre}, {toffice->text, 23, 167, Place::Left}});
  return y + 28;
}

// The remainder box from y down to 240 and the bottom row of date, squad and officer.
void Bottom(Band* band, double y, const QString& remainder, const QString& date,
            const QString& squad, const QString& officer) {
  // The box takes whatever height the blocks left above 240; from y = 94 it is 146 mm high. The
  // bottom row then runs from 240 to 257, inside the 270 mm area.
  Box(band, "2", remainder, 0, y, 190, 240 - y, Place::LeftTop);
  const struct {
    QString text;
    double left, width;
  } cells[] = {{QStringLiteral("受理日期"), 0, 23}, {date, 23, 35},
               {QStringLiteral("受理單位"), 58, 23}, {squad, 81, 35},
               {QStringLiteral("受理人員"), 116, 23}, {officer, 139, 51}};
  for (const auto& c : cells) Box(band, "2", c.text, c.left, 240, c.width, 17, Place::Centre);
}

// Frees a data set made for one step, whatever way the step ends.
template <class T>
struct Scoped {
  // The destructor frees the pointer, so an exception from Open or from a field read still frees
  // the data set. Copying is deleted so that one pointer is never destroyed twice.
  explicit Scoped(T* p) : ptr(p) {}
  ~Scoped() { ui::destroy(ptr); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  T* operator->() const { return ptr; }
  T* get() const { return ptr; }
  T* ptr;
};

// Label and displayed value come from the same field, read on its data set's current row.
TReceiptField Labelled(const data::TField* f) { return {f->DisplayLabel(), f->DisplayText()}; }

}  // namespace

void LayoutCGMReceipt(TCodeRep* rep, const TCGMReceiptData& d, const QImage& aWatermark) {
  Band* band = NewReceiptBand(rep);
  // The watermark goes first, so every text lies over it.
  NewPictureView(band, true, 0, 0, 190, 270)->setImage(aWatermark);
  TitleAndNumber(band, QStringLiteral("澄岳市政府消防局辦理防火管理制度申報受理單"), d.number);
  // The "\n" splits each caption over two lines of the 10 mm box. The four boxes of this row span
  // 20+80+17+73 = 190.
  Box(band, "2", QStringLiteral("受    理\n場所名稱"), 0, 18, 20, 10, Place::Centre);
  Box(band, "2", d.name, 20, 18, 80, 10, Place::Left);
  Box(band, "2", QStringLiteral("場   所\n地   址"), 100, 18, 17, 10, Place::Centre);
  Box(band, "2", d.addr, 117, 18, 73, 10, Place::Left);
  Box(band, "2", QStringLiteral("管理權人"), 0, 28, 20, 10, Place::Centre);
  Box(band, "2", d.man, 20, 28, 170, 10, Place::Left);
  // y is the next free row: 38 is directly under the 28–38 row of the right holder.
  double y = 38;
  if (d.hasManager)
    y = ManagerBlock(band, y, QStringLiteral("防火管理人"), d.udate, d.uname, d.ujobs, d.passdate,
                     d.passid, d.hasTOffice ? &d.toffice : nullptr);
  // Plan and drill take 14 mm each, a header row plus one row, and the kind bits decide which of
  // them appear. A case with the manager, the office row, the plan and the drill goes 38 → 66 → 80
  // → 94.
  if (d.hasPlan) {
    Row(band, y, {{QStringLiteral("防護計畫書"), 0, 190, Place::Centre}});
    Row(band, y + 7, {{QStringLiteral("核備日期"), 0, 23, Place::Centre}, {d.planDate, 23, 167, Place::Left}});
    y += 14;
  }
  if (d.hasDrill) {
    Row(band, y, {{QStringLiteral("組訓"), 0, 190, Place::Centre}});
    Row(band, y + 7,
        {{d.tdate.label, 0, 23, Place::Centre}, {d.tdate.text, 23, 35, Place::Centre},
         {d.tyear.label, 58, 23, Place::Centre}, {d.tyear.text, 81, 35, Place::Centre},
         {d.tseq.label, 116, 23, Place::Centre}, {d.tseq.text, 139, 51, Place::Centre}});
    y += 14;
  }
  // This family's remainder box carries the fixed drill reminder; the other family passes an empty
  // text.
  Bottom(band, y, QStringLiteral("請落實執行每半年一次之自衛消防編組演練。"), d.receiptDate, d.squad,
         d.officer);
}

void LayoutCHMReceipt(TCodeRep* rep, const TCHMReceiptData& d) {
  Band* band = NewReceiptBand(rep);
  TitleAndNumber(band, QStringLiteral("澄岳市政府消防局辦理保安監督制度申報受理單"), d.number);
  // This family puts name, address and right holder on one 10 mm row as three pairs, 15+65, 15+65
  // and 15+15 = 190. A value too long for its box wraps, and the row grows to hold it.
  Box(band, "2", QStringLiteral("場所\n名稱"), 0, 18, 15, 10, Place::Centre);
  Box(band, "2", d.name, 15, 18, 65, 10, Place::Left);
  Box(band, "2", QStringLiteral("場所\n地址"), 80, 18, 15, 10, Place::Centre);
  Box(band, "2", d.addr, 95, 18, 65, 10, Place::Left);
  Box(band, "2", QStringLiteral("管理\n權人"), 160, 18, 15, 10, Place::Centre);
  Box(band, "2", d.man, 175, 18, 15, 10, Place::Left);
  double y = 28;
  if (d.hasSupervisor)
    y = ManagerBlock(band, y, QStringLiteral("保安監督人"), d.udate, d.uname, d.ujobs, d.passdate,
                     d.passid, nullptr);
  if (d.hasPlan) {
    Row(band, y, {{QStringLiteral("防災計畫書"), 0, 190, Place::Centre}});
    Row(band, y + 7, {{QStringLiteral("核備日期"), 0, 25, Place::Centre}, {d.planDate, 25, 25, Place::Left}});
    y += 14;
  }
  // The drill and the self-inspection share one row shape.
  auto block = [&](const QString& header, const QString& dateLabel, const QString& date,
                   const QString& seqLabel, const QString& seq) {
    // The lambda changes y by reference, so each call lands under the previous block. The empty
    // trailing box fills 110–190, so the row's boxes reach the right edge.
    Row(band, y, {{header, 0, 190, Place::Centre}});
    Row(band, y + 7,
        {{dateLabel, 0, 25, Place::Centre}, {date, 25, 25, Place::Left},
         {QStringLiteral("年度"), 50, 15, Place::Centre}, {d.year, 65, 15, Place::Centre},
         {seqLabel, 80, 15, Place::Centre}, {seq, 95, 15, Place::Centre},
         {QString(), 110, 80, Place::LeftTop}});
    y += 14;
  };
  if (d.hasDrill)
    block(QStringLiteral("編組訓練"), QStringLiteral("訓練日期"), d.drillDate, QStringLiteral("期別"), d.drillSeq);
  if (d.hasSelfCheck)
    block(QStringLiteral("自主檢查"), QStringLiteral("檢查日期"), d.checkDate, QStringLiteral("月份"), d.checkMonth);
  Bottom(band, y, QString(), d.receiptDate, d.squad, d.officer);
}

TCodeRep* NewCGMReceipt(QObject* aOwner, TCGMRMDataSnapConnection* oCon, const QString& aCGMID) {
  const QImage watermark = ReceiptWatermark();
  Scoped<TCGRCDS> rec(ui::create<TCGRCDS>(oCon));
  Scoped<TCGMCDS> cds(ui::create<TCGMCDS>(oCon));
  // man and drill are made with cds as owner and read its nested sets qCGMMan and qCGMFire2, so
  // only rec and cds are wrapped in Scoped.
  auto* man = ui::create<TCGMManCDS>(cds.get(), cds->qCGMMan);
  auto* drill = ui::create<TCGMFire2CDS>(cds.get(), cds->qCGMFire2);
  rec->ParamCGMID->SetAsString(aCGMID);
  // The receipt record is opened first, so a missing receipt returns before the case is fetched.
  rec->Open();
  // The action is offered only for received and accepted cases, whose receipt the server has
  // made; should it be missing all the same, the user is told, as the other family does.
  if (rec->IsEmpty()) {
    ShowMessageMemo(kNoReceiptMessage);
    // Scoped frees rec and cds on this early return as well.
    return nullptr;
  }
  cds->ParamCGMID->SetAsString(aCGMID);
  cds->Open();

  TCGMReceiptData d;
  d.number = rec->CGRNO->AsLargeInt();
  d.name = cds->CGMNAME->AsString();
  d.addr = cds->CGMADDR->AsString();
  d.man = cds->CGMMAN->AsString();
  // The kind bits decide the plan and drill blocks, while hasManager comes from whether the
  // manager record exists.
  const int kind = cds->CGMKIND->AsInteger();
  d.hasManager = !man->IsEmpty();
  d.udate = Labelled(man->UDATE);
  d.uname = Labelled(man->UNAME);
  d.ujobs = Labelled(man->UJOBS);
  d.passdate = Labelled(man->PASSDATE);
  d.passid = Labelled(man->PASSID);
  // The office row also needs the manager record, because TOFFICE is read from it.
  d.hasTOffice = d.hasManager && !man->TOFFICE->IsNull();
  d.toffice = Labelled(man->TOFFICE);
  d.hasPlan = kind & cgmPlan;
  d.planDate = cds->CGADATE->DisplayText();
  d.hasDrill = kind & cgmDrill;
  d.tdate = Labelled(drill->TDATE);
  d.tyear = Labelled(drill->TYEAR);
  d.tseq = Labelled(drill->TSEQ);
  d.receiptDate = rec->CGRDATE->DisplayText();
  d.squad = rec->S203NAME->AsString();
  d.officer = rec->USERNAME->AsString();

  // The report is made only after every read, so a failing fetch leaves no report behind.
  TCodeRep* rep = ui::create<TCodeRep>(aOwner);
  rep->setTitle(QStringLiteral("受理單"));
  LayoutCGMReceipt(rep, d, watermark);
  return rep;
}

TCodeRep* NewCHMReceipt(QObject* aOwner, TCHMRMDataSnapConnection* oCon, const QString& aCHMID) {
  Scoped<TCHRCDS> rec(ui::create<TCHRCDS>(oCon));
  Scoped<TCHMCDS> cds(ui::create<TCHMCDS>(oCon));
  auto* man = ui::create<TCHMManCDS>(cds.get(), cds->qCHMMan);
  rec->ParamCHMID->SetAsString(aCHMID);
  rec->Open();
  if (rec->IsEmpty()) {
    ShowMessageMemo(kNoReceiptMessage);
    return nullptr;
  }
  cds->ParamCHMID->SetAsString(aCHMID);
  cds->Open();

  TCHMReceiptData d;
  d.number = rec->CHRNO->AsLargeInt();
  d.name = cds->CHMNAME->AsString();
  d.addr = cds->CHMADDR->AsString();
  d.man = cds->CHMMAN->AsString();
  const int kind = cds->CHMKIND->AsInteger();
  // In this family the kind bits, not a record, decide the supervisor block, and no office row is
  // ever passed.
  d.hasSupervisor = kind & (chmSupervisor | chmRetraining);
  d.udate = Labelled(man->UDATE);
  d.uname = Labelled(man->UNAME);
  d.ujobs = Labelled(man->UJOBS);
  d.passdate = Labelled(man->PASSDATE);
  d.passid = Labelled(man->PASSID);
  d.hasPlan = kind & (chmPlan | chmConstruction);
  d.planDate = cds->FDATE->DisplayText();
  d.hasDrill = kind & (chmDrill | chmDrillAdvance);
  d.hasSelfCheck = kind & chmSelfCheck;
  d.year = cds->LYEAR->AsString();
  d.drillDate = cds->TDATE->DisplayText();
  d.drillSeq = cds->LSEQ->AsString();
  d.checkDate = cds->SDATE->DisplayText();
  d.checkMonth = cds->LMONTH->AsString();
  d.receiptDate = rec->CHRDATE->DisplayText();
  d.squad = rec->S203NAME->AsString();
  d.officer = rec->USERNAME->AsString();

  TCodeRep* rep = ui::create<TCodeRep>(aOwner);
  rep->setTitle(QStringLiteral("受理單"));
  LayoutCHMReceipt(rep, d);
  return rep;
}

namespace {
// Shows a receipt and frees it when the preview closes (also when showing fails).
void ShowAndFree(TCodeRep* rep) {
  // A null report means the missing-receipt message has already been shown.
  if (!rep) return;
  Scoped<TCodeRep> owned(rep);
  rep->ShowReport();
}
}  // namespace

void ShowCGMReceipt(QObject* aOwner, TCGMRMDataSnapConnection* oCon, const QString& aCGMID) {
  ShowAndFree(NewCGMReceipt(aOwner, oCon, aCGMID));
}

void ShowCHMReceipt(QObject* aOwner, TCHMRMDataSnapConnection* oCon, const QString& aCHMID) {
  ShowAndFree(NewCHMReceipt(aOwner, oCon, aCHMID));
}
