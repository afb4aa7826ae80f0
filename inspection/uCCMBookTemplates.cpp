// The templates the inspection pages share, in the notation of uCCMNotation.h. Widths in
// pixels, heights in rows. A check row fills the 515 pixels right of the 160-pixel label
// column: 200 for the kind and content, 45 for the judgment, 180 for the defect, 90 for the
// action taken. Written in code (uCCMBook.cpp): AddJudgeCombo, AddActionEdit, AddRemarks,
// AddPageNote.
#include "inspection/uCCMBookTexts.h"

// All shared templates as one raw string, each written as a name, optional parameters, a colon,
// items separated by semicolons, and a closing period. The widths must add up: AddResultRow gives
// 200 + 45 + 180 + 90 = 515, AddJudge6Row gives 6 × 45 + 155 + 90 = 515, and AddJudge8Row gives 8
// × 35 + 145 + 90 = 515. In AddResultHeader, shift(-425, 1) returns under the 425-pixel label,
// whose three sub-labels fill exactly 200 + 45 + 180. AddInstrumentTable is 25 + 2 × 325 = 675
// wide, and its 6 × 4 text editors match the 24 numbers, such as 98–121, that pages give it.
const char* const ccm::kTemplatesText = R"ccm(

// Rows
AddResultRow(h): text 200×h; judge 45×h; text 180×h; text 90×h.
AddJudge6Row(h): 6 × judge 45×h; text 155×h; text 90×h.
AddJudge8Row(h): 8 × judge 35×h; text 145×h; text 90×h.
// A block that lays out and numbers nothing.
AddEmptyBlock: .

// Section headings
AddAppearanceHeading: label 675×1 "外    觀    檢    查".
AddPerformanceHeading: label 675×1 "性    能    檢    查".
AddOverallHeading: label 675×1 "綜    合    檢    查".

// Result-column headers
AddResultHeader: label 160×2 "檢修項目"; label 425×1 "檢修結果"; shift(-425, 1);
  label 200×1 "種別、內容等情形"; label 45×1 "判定"; label 180×1 "不良狀況"; shift(0, -1);
  label 90×2 "處置措施".
AddSignResultHeader: label 160×2 "檢修項目"; label 425×1 "檢修結果"; shift(-425, 1);
  label 70×1 "避難口"; label 70×1 "走廊"; label 60×1 "通道"; label 45×1 "判定";
  label 180×1 "不良狀況"; shift(0, -1); label 90×2 "處置措施".

// Equipment headers
AddEquipmentHeader: label 80×2 "檢修設\n備名稱"; label 80×2 "幫浦";
  label 70×1 "製造廠："; text 175×0; shift(-245, 1); label 70×1 "型  號："; text 175×0; shift(0, -1);
  label 70×2 "電動機";
  indent { label 70×1 "製造廠："; text 130×0; label 70×1 "型  號："; text 130×0 }.
AddGasAlarmHeader: label 80×2 "檢修設備\n名稱"; label 80×2 "火警受信\n總機";
  label 70×1 "製造廠："; text 175×0; shift(-245, 1); label 70×1 "型  號："; text 175×0; shift(0, -1);
  label 70×2 "中繼器";
  indent { label 70×1 "製造廠："; text 130×0; label 70×1 "型  號："; text 130×0 }.
AddBroadcastHeader: label 80×2 "檢修設備\n名稱"; label 80×2 "操作裝置";
  label 70×1 "製造廠："; text 175×0; shift(-245, 1); label 70×1 "型  號："; text 175×0; shift(0, -1);
  label 70×2 "增幅器";
  indent { label 70×1 "製造廠："; text 130×0; label 70×1 "型  號："; text 130×0 }.
AddRadioEquipmentHeader: label 80×2 "檢修設備\n名稱"; label 80×2 "洩波\n同輻電纜";
  label 55×1 "製造廠" (size 10); text 70×0; shift(-125, 1); label 55×1 "型  號" (size 10); text 70×0; shift(0, -1);
  label 70×2 "空中天線" (size 10);
  label 55×1 "製造廠" (size 10); text 70×0; shift(-125, 1); label 55×1 "型  號" (size 10); text 70×0; shift(0, -1);
  label 70×2 "增幅器";
  indent { label 55×1 "製造廠" (size 10); text 70×0; label 55×1 "型  號" (size 10); text 70×0 }.
AddFireAlarmPanelHeader: label 80×2 "檢修設備名稱"; label 80×2 "火警受信總機";
  indent { label 70×1 "製造廠："; text 445×0;
           label 70×1 "型  號："; text 160×0; label 185×1 "標準檢驗局合格號碼："; text 100×0 }.
AddEvacuationEquipmentHeader: label 160×1 "避 難 器 具 類 別"; text 515×0;
  label 160×1 "設  置  樓  層"; text 515×0; label 160×1 "設  置  位  置"; text 515×0.

// Instruments: two per row, each name, type, calibration date and maker.
AddInstrumentTable: label 25×4 "檢查器材";
  indent { label 85×1 "機器名稱"; label 75×1 "型式"; label 85×1 "校正年月日"; label 80×1 "製造廠商";
           label 85×1 "機器名稱"; label 75×1 "型式"; label 85×1 "校正年月日"; label 80×1 "製造廠商";
           6 × [text 85×0; text 75×0; text 85×0; text 80×0] }.

)ccm";
