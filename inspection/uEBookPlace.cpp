/*
 * Works out where each page element goes and how far the cursor moves past it, for both the edit
 * and the view mode, and builds the placing controller on top of that. EBookPlace turns the
 * controller's cursor, offsets, cell height and font into a control rectangle (plus a caption
 * rectangle for the viewer's check box) and an advance. The fixed metrics measure captions from
 * their code page 950 byte length when no toolkit font is at hand. Each Do* override calls the
 * base and then Place, which numbers editors, reads their stored value, computes the placement,
 * hands it to MakeControl and only then moves X on.
 */
#include "inspection/uEBookPlace.h"

#include "platform/text/Codec950.h"
#include "platform/text/StringList.h"

namespace {

// Only a Left above threshold is corrected, and the width grows by what Left loses, so the right
// edge stays put: Left 5 with xOffSet 3 becomes Left 2, three pixels wider.
void correctLeft(TEBookRect& r, int xOffSet, int threshold = 0) {
  if (r.Left > threshold) {
    r.Left -= xOffSet;
    r.Width += xOffSet;
  }
}

}  // namespace

int TEBookFixedMetrics::PixelSize(const TEBookFont& font) {
  // points * 96 / 72, rounded half away from zero
  const int num = font.Size * 96;
  // Integer division truncates toward zero, so negative sizes are mirrored to round the same way:
  // 12 points gives (1152 + 36) / 72 = 16 pixels, and 11 points gives 1092 / 72 = 15.
  return num >= 0 ? (num + 36) / 72 : -((-num + 36) / 72);
}

int TEBookFixedMetrics::TextWidth(const QString& text, const TEBookFont& font) const {
  // Half the pixel size per byte, rounded up on odd products: one Latin byte at 11 points (15
  // pixels) gives (15 + 1) / 2 = 8.
  return (cp950::byteLength(text) * PixelSize(font) + 1) / 2;
}

int TEBookFixedMetrics::TextHeight(const TEBookFont& font) const { return PixelSize(font); }

const TEBookFixedMetrics& TEBookFixedMetrics::Instance() {
  // A function-local static is built once, on first use, and C++ makes that initialisation
  // thread-safe.
  static const TEBookFixedMetrics metrics;
  return metrics;
}

TEBookPlacement EBookPlace(TEBookPlaceMode aMode, TEBookElement aElement,
                           const TEBookControler& c, int nWidth, int h,
                           const QString& aCaption, bool MoveTo,
                           const TEBookTextMetrics& aMetrics) {
  const bool edit = aMode == TEBookPlaceMode::Edit;
  const int x = c.X;
  const int y = c.Y;
  TEBookPlacement p;
  switch (aElement) {
    case TEBookElement::LabelText: {
      // A caption given its width keeps 2 pixels clear on either side in every controller, so
      // that it ends where its slot ends (the viewer once took the whole width from X + 2 and
      // passed the page's right edge with a line 675 wide).
      int w = aMetrics.TextWidth(aCaption, c.GetFont()) + 2;
      // A given width replaces the measured one: nWidth 100 at x 10 with xOffSet 3 gives Left 12,
      // Width 96, then corrected to Left 9, Width 99 and an advance of 103.
      if (nWidth != 0) w = nWidth - 4;
      p.Rect = {x + 2, y + 1, w, aMetrics.TextHeight(c.GetFont()) + 3};
      correctLeft(p.Rect, c.xOffSet);
      p.Advance = p.Rect.Width + 4;
      break;
    }
    case TEBookElement::Border:
      p.Rect = {x, y, nWidth, h + 1};
      correctLeft(p.Rect, c.xOffSet);
      // A border without MoveTo leaves the cursor where it was, so the next element draws over it.
      p.Advance = MoveTo ? nWidth : 0;
      break;
    case TEBookElement::BorderLabel:
    case TEBookElement::FullEditText:
    case TEBookElement::ComboBox:
    case TEBookElement::StringComboBox:
    case TEBookElement::Memo:
    case TEBookElement::ButtonEdit:
      p.Rect = {x, y, nWidth, h + 1};
      correctLeft(p.Rect, c.xOffSet);
      // The advance is nWidth even though correction widened the rectangle, so the next cell's
      // corrected Left lands on this cell's right border.
      p.Advance = nWidth;
      break;
    case TEBookElement::EditText:
      // set inside its cell; the edit field is corrected only past the first two pixels
      p.Rect = {x + 2, y + 2, nWidth, h - 4};
      // In edit mode a field at x 0 (Left 2) is not corrected, while the viewer corrects it;
      // nWidth 60 and h 24 at x 10 give {12, y + 2, 60, 20}, then Left 9 and Width 63, with an
      // advance of 64.
      correctLeft(p.Rect, c.xOffSet, edit ? 2 : 0);
      p.Advance = nWidth + 4;
      break;
    case TEBookElement::CheckBox: {
      const int textWidth = aMetrics.TextWidth(aCaption, c.GetFont());
      if (edit) {
        p.Rect = {x - 1, y + 1, textWidth + 22, c.nCellHeight - 2};
        // Only a positive Left moves; xOffSet plays no part in the editor's check box.
        if (p.Rect.Left > 0) p.Rect.Left -= 1;  // moved, not widened
        p.Advance = p.Rect.Width;
      } else {
        p.Rect = {x + 2, y + 1, 14, c.nCellHeight - 2};
        correctLeft(p.Rect, c.xOffSet);
        // cx uses the glyph's corrected width: at x 0 with xOffSet 3 the glyph is {-1, 17 wide},
        // the caption starts at 19 and is corrected to 16, textWidth + 5 wide, giving an advance
        // of textWidth + 22.
        const int cx = x + p.Rect.Width;
        p.Caption = {cx + 2, y + 1, textWidth + 2, c.nCellHeight - 2};
        correctLeft(p.Caption, c.xOffSet);
        // Glyph and caption take exactly the editor's check box's room (text width + 22), so
        // that whatever follows stands where the editor shows it: 2 pixels more per box pushed
        // a line of eight kinds past the page's edge, where it wrapped over the next row.
        p.Advance = p.Rect.Width + p.Caption.Width;
      }
      break;
    }
  }
  return p;
}

void EBookApplyOffsets(TEBookPlaceMode aMode, TEBookControler& aControler) {
  // xOffSet is 3 in both modes; only yOffSet depends on the mode.
  aControler.xOffSet = 3;
  aControler.yOffSet = aMode == TEBookPlaceMode::Edit ? 3 : 0;
}

QString EBookSheetCaption(int nSheetsBefore) {
  // No sheets before gives "第1頁".
  return QStringLiteral("第") + QString::number(nSheetsBefore + 1) + QStringLiteral("頁");
}

namespace {

// Combo item lists and stored memo values share the same comma-text parsing.
QStringList fromCommaText(const QString& aText) {
  TStringList items;
  items.SetCommaText(aText);
  return items.ToStringList();
}

}  // namespace

QStringList EBookComboItems(const QString& aValues) { return fromCommaText(aValues); }

// The reverse of EBookMemoLines: lines joined back into comma text.
QString EBookMemoValue(const QStringList& aLines) { return TStringList(aLines).CommaText(); }

QStringList EBookMemoLines(const QString& aValue) { return fromCommaText(aValue); }

QStringList EBookMemoTextLines(const QString& aText) { return ebook::textLines(aText); }

TEBookCheckGlyph EBookCheckGlyph(const QString& aValue) {
  if (EBookIsTicked(aValue))
    return {QStringLiteral("R"), QStringLiteral("Wingdings 2"), QStringLiteral("\u2611")};
  return {QStringLiteral("o"), QStringLiteral("Wingdings"), QStringLiteral("\u2610")};
}

// ---------------------------------------------------------------------------------------
// Placing controller

TEBookPlacingControler::TEBookPlacingControler(const QString& aText, TEBookPlaceMode aMode)
    : TEBookControler(aText), FMode(aMode) {
  // Offsets are set here so they are in place before any element is placed.
  EBookApplyOffsets(aMode, *this);
}

const TEBookTextMetrics& TEBookPlacingControler::Metrics() const {
  return TEBookFixedMetrics::Instance();
}

void TEBookPlacingControler::Place(TEBookElement aElement, bool aEditor, int nWidth,
                                   int nHeight, const QString& aText, bool aFlag,
                                   TAlignment aAlignment, TTextLayout aTextLayout) {
  TEBookElementCall call;
  call.Element = aElement;
  // Only editors call Seq(); captions and borders get 0 and do not touch the numbering.
  call.Seq = aEditor ? Seq() : 0;
  call.X = X;
  call.Y = Y;
  call.Width = nWidth;
  call.Height = nHeight;
  call.Rows = ElementRows();
  call.Text = aText;
  call.Flag = aFlag;
  call.Alignment = aAlignment;
  call.TextLayout = aTextLayout;
  // The stored value is looked up by the editor's own number, so it must come after Seq.
  if (aEditor) call.Value = ReadValue(call.Seq);
  // The placement and the call are built while X still marks the element's start, which is where
  // MakeControl expects the cursor.
  call.Place = EBookPlace(FMode, aElement, *this, nWidth, nHeight, aText, aFlag, Metrics());
  MakeControl(call);
  // Only X advances; Y is left to the base controller.
  X += call.Place.Advance;
}

void TEBookPlacingControler::DoLabelText(const QString& aCaption, int nWidth,
                                         TAlignment aAlignment, TTextLayout aTextLayout) {
  TEBookControler::DoLabelText(aCaption, nWidth, aAlignment, aTextLayout);
  // Each override lets the base handle the element first, then places it; a label is not an editor
  // and carries no value.
  Place(TEBookElement::LabelText, false, nWidth, 0, aCaption, false, aAlignment, aTextLayout);
}

void TEBookPlacingControler::DoBorder(int nWidth, int nHeight, bool MoveTo) {
  TEBookControler::DoBorder(nWidth, nHeight, MoveTo);
  Place(TEBookElement::Border, false, nWidth, nHeight, QString(), MoveTo);
}

void TEBookPlacingControler::DoBorderLabel(int nWidth, int nHeight, const QString& aCaption,
                                           bool aStretchMode) {
  TEBookControler::DoBorderLabel(nWidth, nHeight, aCaption, aStretchMode);
  Place(TEBookElement::BorderLabel, false, nWidth, nHeight, aCaption, aStretchMode);
}

void TEBookPlacingControler::DoFullEditText(int nWidth, int nHeight) {
  TEBookControler::DoFullEditText(nWidth, nHeight);
  Place(TEBookElement::FullEditText, true, nWidth, nHeight, QString(), false);
}

void TEBookPlacingControler::DoEditText(int nWidth, int nHeight) {
  TEBookControler::DoEditText(nWidth, nHeight);
  Place(TEBookElement::EditText, true, nWidth, nHeight, QString(), false);
}

void TEBookPlacingControler::DoCheckBox(const QString& aCaption, int nHeight) {
  TEBookControler::DoCheckBox(aCaption, nHeight);
  // A check box's width comes from its caption, so nWidth is passed as 0.
  Place(TEBookElement::CheckBox, true, 0, nHeight, aCaption, false);
}

void TEBookPlacingControler::DoComboBox(int nWidth, int nHeight, const QString& aValues) {
  TEBookControler::DoComboBox(nWidth, nHeight, aValues);
  Place(TEBookElement::ComboBox, true, nWidth, nHeight, aValues, false);
}

void TEBookPlacingControler::DoStringComboBox(int nWidth, int nHeight, const QString& st) {
  TEBookControler::DoStringComboBox(nWidth, nHeight, st);
  Place(TEBookElement::StringComboBox, true, nWidth, nHeight, st, false);
}

void TEBookPlacingControler::DoMemo(int nWidth, int nHeight, bool aStretchMode) {
  TEBookControler::DoMemo(nWidth, nHeight, aStretchMode);
  Place(TEBookElement::Memo, true, nWidth, nHeight, QString(), aStretchMode);
}

void TEBookPlacingControler::DoButtonEdit(int nWidth, int nHeight) {
  TEBookControler::DoButtonEdit(nWidth, nHeight);
  Place(TEBookElement::ButtonEdit, true, nWidth, nHeight, QString(), false);
}
