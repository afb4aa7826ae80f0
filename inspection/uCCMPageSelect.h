#pragma once
// The page picker of the case editor: the server's catalogue of page kinds on the left, the
// user's chosen list on the right. "加入>>" appends the catalogue's current kind to the list
// (the same kind any number of times), "<<移除" takes the selected entry out; confirming
// needs at least one entry. The editor then appends one page per entry, in list order.
#include <QString>

#include <memory>
#include <vector>

#include "inspection/uCCMRM_CDS.h"
#include "lib/uDialog.h"

// One chosen entry: the page kind and what the new page starts with. The inspection picker
// fills only ID.
class TPageSelectData {
 public:
  int ID = 0;
  int MainSeq = 0;
  int SubSeq = 0;
  QString PageData;
};

class TBasePageSelectDialog : public TAskConfirmDialog {
  Q_OBJECT
 public:
  explicit TBasePageSelectDialog(QWidget* AOwner = nullptr) : TAskConfirmDialog(AOwner) {}
  // The dialog, CreateDataSets, key preview, 780 x 500.
  void AfterConstruction() override;
  // Frees the entries still chosen.
  void BeforeDestruction() override;
  // At least one entry chosen.
  bool CanFinish() override;

  // oCon: a connection of the dialog's own over the main window's message and channel.
  virtual void CreateDataSets();

  // "<<移除": frees the selected entry and takes it out of the list.
  void RemoveSelected(QObject* Sender);

  // The chosen list, in order.
  int Count() const { return static_cast<int>(FEntries.size()); }
  const TPageSelectData& Entry(int i) const { return *FEntries.at(static_cast<size_t>(i)); }

  TCCMRMDataSnapConnection* oCon = nullptr;
  TevListBox* SelectListBox = nullptr;
  TevAction* AcRemove = nullptr;

 protected:
  // Appends an entry shown as aText.
  void AddEntry(const QString& aText, std::unique_ptr<TPageSelectData> aData);

 private:
  // The objects of the list's entries, parallel to its items.
  std::vector<std::unique_ptr<TPageSelectData>> FEntries;
};

class TCCMPageSelectDialog : public TBasePageSelectDialog {
  Q_OBJECT
 public:
  explicit TCCMPageSelectDialog(QWidget* AOwner = nullptr) : TBasePageSelectDialog(AOwner) {}
  // The base construction, then the catalogue grid, the two buttons and the chosen list.
  void AfterConstruction() override;
  // The base step; the catalogue ("pCCMCode") with only its names shown, fetched once.
  void CreateDataSets() override;

  // "加入>>": the catalogue's current kind appended to the chosen list.
  void AddSelected(QObject* Sender);

  TCCMCodeCDS* cdCCMCode = nullptr;
  class TevGrid* Grid = nullptr;
  TevAction* AcAdd = nullptr;
};
