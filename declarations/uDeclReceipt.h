#pragma once
// The acceptance receipts ("受理單") of the fire-prevention and hazardous-materials families,
// laid out in code on an A4 portrait page (usable area 190 x 270 mm) with one stretching title
// band: the title, the receipt number right-aligned, the place rows, the blocks of the case's
// declaration kinds going down from y, the remainder box down to 240 mm and the bottom row of
// the receipt date, squad and officer. The fire-prevention receipt lies over a watermark, the
// resource "ID_WATERMARK". Every text is a framed memo of style "2" (12 points), except the
// title (style "3", 18 points) and the number (style "1", 12 points); texts wrap inside their
// boxes and a row that still does not hold its text grows, moving the rows under it down.
//
// The receipt is made in two steps: fetching gives the texts (TCGMReceiptData,
// TCHMReceiptData), laying out places them.
#include <QImage>
#include <QString>

class QObject;
class TCodeRep;
class TCGMRMDataSnapConnection;
class TCHMRMDataSnapConnection;

// A field's label and its value as the receipt prints them.
struct TReceiptField {
  QString label;
  QString text;
};

// What a fire-prevention receipt prints.
struct TCGMReceiptData {
  qint64 number = 0;     // CGRNO
  QString name, addr, man;  // CGMNAME, CGMADDR, CGMMAN
  bool hasManager = false;  // the manager record exists
  TReceiptField udate, uname, ujobs, passdate, passid;
  bool hasTOffice = false;  // TOFFICE is not null
  TReceiptField toffice;
  bool hasPlan = false;  // kind bit 2
  QString planDate;      // CGADATE as displayed
  bool hasDrill = false;  // kind bit 4
  TReceiptField tdate, tyear, tseq;
  QString receiptDate, squad, officer;  // CGRDATE, S203NAME, USERNAME of the receipt record
};

// What a hazardous-materials receipt prints.
struct TCHMReceiptData {
  qint64 number = 0;        // CHRNO
  QString name, addr, man;  // CHMNAME, CHMADDR, CHMMAN
  bool hasSupervisor = false;  // kind bit 1 or 16
  TReceiptField udate, uname, ujobs, passdate, passid;
  bool hasPlan = false;  // kind bit 2 or 32
  QString planDate;      // FDATE as displayed
  bool hasDrill = false;      // kind bit 4 or 64
  bool hasSelfCheck = false;  // kind bit 8
  QString year;               // LYEAR
  QString drillDate, drillSeq;       // TDATE, LSEQ
  QString checkDate, checkMonth;     // SDATE, LMONTH
  QString receiptDate, squad, officer;  // CHRDATE, S203NAME, USERNAME of the receipt record
};

// The message shown when a case has no receipt record.
extern const QString kNoReceiptMessage;  // "受理單號不存在，可能系統未正常受理，請聯絡工程師"

// "編號：" and the number with leading zeros to six digits (more digits print whole).
QString ReceiptNumberText(qint64 aNumber);

// The watermark picture of the fire-prevention receipt.
QImage ReceiptWatermark();

// Lays a receipt out on rep, which must have no page yet.
void LayoutCGMReceipt(TCodeRep* rep, const TCGMReceiptData& d, const QImage& aWatermark);
void LayoutCHMReceipt(TCodeRep* rep, const TCHMReceiptData& d);

// Fetches the receipt record and the case aKey over oCon (data sets made for this step and
// freed at its end) and lays the receipt out on a new report owned by aOwner. A case without a
// receipt record: kNoReceiptMessage in the program's message box, and null. Fetch failures
// raise.
TCodeRep* NewCGMReceipt(QObject* aOwner, TCGMRMDataSnapConnection* oCon, const QString& aCGMID);
TCodeRep* NewCHMReceipt(QObject* aOwner, TCHMRMDataSnapConnection* oCon, const QString& aCHMID);

// The "受理單" action of the case windows: the receipt of case aKey in the preview; the report
// is freed when the preview closes.
void ShowCGMReceipt(QObject* aOwner, TCGMRMDataSnapConnection* oCon, const QString& aCGMID);
void ShowCHMReceipt(QObject* aOwner, TCHMRMDataSnapConnection* oCon, const QString& aCHMID);
