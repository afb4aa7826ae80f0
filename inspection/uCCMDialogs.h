#pragma once
// The dialogs of the inspection case editor (TCCMFrame). They are bound straight to the
// editor's data sets and apply nothing: the site summary ("場所概要") and the
// management-rights holder ("管理權人"), each for editing and for viewing, and one page of
// the book for editing and for viewing. The page editing dialog can fill the page from one of
// the user's stored common pages (ImportCommonPage, over TCCMPageDialog).
//
// Every dialog is made with ui::create<T>(frame): the frame is known before the screen is
// built. The editing dialogs leave the bound records in edit state; the editor posts or
// cancels afterwards.
//
// A page opens with whatever its stored values hold: numbers no editor of the page has,
// a number twice, characters the page does not expect. Lines no editor owns are stored again
// as they came; a page confirmed without a changed value is not rewritten at all; sorting
// never changes the value an editor shows. A value typed with characters that code page 950
// cannot hold is refused with a hint, rather than stored as "?".
#include <QString>

#include <memory>

#include "inspection/uCCMRM_CDS.h"
#include "lib/uDialog.h"

class TCCMFrame;
class TEBookEdtControler;
class TEBookVieControler;
class TevGrid;

class TCCMBaseDialog : public TAskConfirmDialog {
  Q_OBJECT
 public:
  // CreateByCCMFrame: without owner, the editor known before AfterConstruction.
  explicit TCCMBaseDialog(TCCMFrame* aCCMFrame) : TAskConfirmDialog(nullptr), FCCMFrame(aCCMFrame) {}
  TCCMFrame* CCMFrame() const { return FCCMFrame; }

 protected:
  // Binds lcDialog to aCDS's current record; the editors' view of its field aField.
  void BindTo(TServerGenCDS* aCDS);
  widgets::BoundField* F(data::TField* aField) const;
  // Hides the cancel button (the viewing dialogs).
  void HideCancel();
  // The site summary of the editor's case, 730 x 310: editors (aEdit) or labels.
  void SiteSummary(bool aEdit);

  TCCMFrame* FCCMFrame;

 private:
  TServerGenCDS* FBound = nullptr;
};

// The site summary, read-only.
class TCCMViewSBMDialog : public TCCMBaseDialog {
  Q_OBJECT
 public:
  using TCCMBaseDialog::TCCMBaseDialog;
  void AfterConstruction() override;
};

// The site summary, editing. Its "地址工具" fills the site's address from the address entry.
class TCCMEditSBMDialog : public TCCMBaseDialog {
  Q_OBJECT
 public:
  using TCCMBaseDialog::TCCMBaseDialog;
  void AfterConstruction() override;
};

// The management-rights holder, read-only.
class TCCMViewManDialog : public TCCMBaseDialog {
  Q_OBJECT
 public:
  using TCCMBaseDialog::TCCMBaseDialog;
  void AfterConstruction() override;
};

// The management-rights holder, editing: each "地址工具" fills its row's address from the
// address entry; with the ID kind "身分證號" the number must pass the national ID check.
class TCCMEditManDialog : public TCCMBaseDialog {
  Q_OBJECT
 public:
  using TCCMBaseDialog::TCCMBaseDialog;
  void AfterConstruction() override;
  bool CanFinish() override;
};

// One page of the book, editing: the page note, "匯入常用頁面" and the page's editors.
class TCCMPageEditDialog : public TCCMBaseDialog {
  Q_OBJECT
 public:
  explicit TCCMPageEditDialog(TCCMFrame* aCCMFrame);
  ~TCCMPageEditDialog() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // Refuses a changed value with characters that code page 950 cannot hold.
  bool CanFinish() override;

  // Fills the page from a stored common page the user picks.
  void ImportCommonPage(QObject* Sender);
  // The text to store for the page: the stored text itself when no value changed, else the
  // sorted value lines (SortedDataAsRead).
  QString StoredData();

  TEBookEdtControler* EBookControler = nullptr;

 private:
  QString FOriginal;
};

// One page of the book, read-only.
class TCCMPageViewDialog : public TCCMBaseDialog {
  Q_OBJECT
 public:
  explicit TCCMPageViewDialog(TCCMFrame* aCCMFrame);
  ~TCCMPageViewDialog() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TEBookVieControler* EBookControler = nullptr;
};

// The user's stored common pages of the kind of the editor's current page. Confirming needs
// a chosen page.
class TCCMPageDialog : public TCCMBaseDialog {
  Q_OBJECT
 public:
  using TCCMBaseDialog::TCCMBaseDialog;
  void AfterConstruction() override;
  bool CanFinish() override;

  TCCMRMDataSnapConnection* oCon = nullptr;
  TCCMCodeUserCDS* cdCCMCodeUser = nullptr;
  TevGrid* Grid = nullptr;
};
