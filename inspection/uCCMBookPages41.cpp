// Page kinds 41 to 50, in the notation of uCCMNotation.h (see uCCMBookPages01.cpp for how a
// page is laid out); the numbers behind an item are the numbers of the editors it makes.
#include "inspection/uCCMBookTexts.h"

// Ten page descriptions, kinds 41 to 50 in kind order, each a kind number paired with a raw string
// literal so the quotes and backslash sequences inside reach the notation exactly as typed. The
// array size must match the 10 given for this group in kPageSources. Editor counts follow from the
// rows. In kind 43 the header makes editors 1–6, then each of 30 rows holds 1 + 1 + 3 + 6 = 11
// editors, giving 330 more, numbered 7–336. In kind 44, 38 rows of 5 make 1–190, and the row
// widths 80 + 275 + 120 + 80 + 120 add up to the 675-pixel page width.
const ccm::TPageSource ccm::kPages41To50[10] = {
    {41, R"ccm(
Add6Editors: judge 70×1; judge 70×1; judge 60×1; judge 45×1; text 180×0; text 90×0.
Rows: Add6Editors.
Head:
  AddSignResultHeader.
Appearance:
  "指示標示燈" 25×7 { "緊急\n電源" 50×2 { "外    形" 85; "標    示" 85 }; "外箱\n標示面" 50×2 { "外    形" 85; "辨識障礙" 85 }; "光源" 135; "信號\n裝置" 50×2 { "外    形" 85; "結線接續" 85 } } 1–42;
  "避難指標" 25×3 (size 10) { "外    形" 135; "辨識障礙" 135; "採    光" 135 } 43–60.
Performance:
  "光          源" 160 61–66;
  "檢  查  開  關" 160 67–72;
  "保  險  絲  類" 160 73–78;
  "結  線  接  續" 160 79–84;
  "緊  急  電  源" 160 85–90;
  "信  號  裝  置" 160 91–96.
End:
  AddRemarks(10) 97;
  AddInstrumentTable 98–121.
)ccm"},
    {42, R"ccm(
Head:
  AddResultHeader.
Appearance:
  "蓄壓式滅火藥劑儲存容器等" 25×6 (size 8) { "滅火藥劑儲存容器" 70×3 { "外    形" 65; "設置狀況" 65; "標    示" 65 }; "容器閥等" 135; "壓 力 表" 135×2 } 1–20;
  // At 12 points "加壓用氣體容器等" overruns its box.
  "加壓式滅火藥劑儲存容器等" 25×12 { "滅火藥劑儲存容器" 70×4 { "外    形" 65; "設置狀況" 65; "標    示" 65; "安全裝置" 65 }; "容 器 閥" 135; "加壓用氣體容器等" 25×6 (size 10) { "加壓氣體容器" 35×3 { "外    形" 75; "設置狀況" 75; "標    示" 75 }; "容器閥等" 110; "容器閥開放裝置" 110 (size 8, row included); "壓力調整器" 110 }; "連結管 集合管" 135 } 21–68;
  "啟動裝置" 25×7 { "手動啟動裝置" 50×3 { "周圍狀況" 85; "外    形" 85; "電源表示燈" 85 }; "自動啟動裝置" 50×4 { "火災探測\n裝置" 85×2; "自動手動\n切換裝置" 85×2 } } 69–88;
  "控制裝置" 25×6 { "控制盤" 50×2 { "周圍狀況" 85; "外    形" 85 }; "系統狀態指示器或電源燈" 135 (size 8, row included); "開關類" 135; "標  示" 135; "備用品等" 135 } 89–112;
  "配    管" 160 113–116;
  "噴頭" 60×2 { "外    形" 100; "放射障礙" 100 } 117–124;
  "瓦斯遮斷閥" 60×2 { "外    形" 100; "標    示" 100 } 125–132;
  "防護對象" 160 133–136;
  "緊急電源" 60×2 { "外    形" 100; "標    示" 100 } 137–144.
Performance:
  label 100×2 "蓄壓式滅火藥劑儲存容器";
  "滅火藥劑量" 60×2 145–148;
  "加壓式滅火藥劑儲存容器等" 25×7 (size 8) { "滅火藥劑量" 135; "加壓用氣體容器" 35×5 { "氣體量" 100; "容器閥裝置" 35×3 { "電氣式" 65; "鋼索牽引之彈簧式" 65×2 }; "壓力調整器" 100 }; "連結管、集合管" 135 } 149–172;
  "啟動用氣體容器等" 60×2 (size 8) { "氣 體 量" 100; "容器閥開放裝置" 100 (size 8, row included) } 173–180;
  "操作管" 160 181–184;
  "啟動裝置" 25×9 { "手動啟動裝置" 35×5 { "操作箱" 100; "警報用開關" 100; "按鈕等" 100; "標示燈" 100; "斷線偵測" 100 }; "自動啟動裝置" 35×4 { "火災探測裝置" 100; "切換裝置" 100; "切換表示燈" 100; "斷線偵測" 100 } } 185–220;
  "控制裝置" 25×6 { "開 關 類" 135; "保險絲類" 135; "繼 電 器" 135; "標 示 燈" 135; "結線接續" 135; "接    地" 135 } 221–244;
  "緊急電源" 25×4 { "端子電壓" 135; "切換裝置" 135; "充電裝置" 135; "結線接續" 135 } 245–260;
  "噴頭" 25×2 { "噴    嘴" 135; "噴 嘴 蓋" 135 } 261–268.
Overall:
  "局部放射方式" 25×4 (size 8) { "警報裝置" 135; "啟動裝置" 135; "試驗氣體有無洩漏" 135; "瓦斯遮斷閥有無動作" 135 (size 8, row included) } 269–284.
End:
  AddRemarks(10) 285;
  AddInstrumentTable 286–309.
)ccm"},
    {43, R"ccm(
Head:
  label 65×3 "號碼";
  label 100×3 "容器號碼";
  label 70×2 "總重量\n(kg)";
  label 70×2 "鋼瓶重\n(kg)";
  label 70×3 "氣體重量\n(kg)";
  label 300×1 "檢 查 年 月 日";
  shift(375, 0);
  6 × FullEditText(50, 0) 1–6;
  shift(165, 0);
  label 140×1 "(含容器閥)";
  shift(70, 0);
  label 300×1 "檢查時氣體之重量";
  30 rows [ FullEditText(65, 0); FullEditText(100, 0); 3 × FullEditText(70, 0); 6 × FullEditText(50, 0) ] 7–336.
)ccm"},
    {44, R"ccm(
Head:
  label 80×1 "樓層";
  label 275×1 "用途";
  label 120×1 "樓層面積";
  label 80×1 "有無開口";
  label 120×1 "收容人數";
  38 rows [ FullEditText(80, 0); FullEditText(275, 0); FullEditText(120, 0); FullEditText(80, 0); FullEditText(120, 0) ] 1–190.
)ccm"},
    {45, R"ccm(
Head:
  label 160×7 "消防安全設備種類";
  BorderScript(515, 7, "#室內消防栓設備#　　#室外消防栓設備#　　#自動撒水設備#\n#水霧滅火設備#　　　#泡沫滅火設備#　　　#冷卻撒水設備#\n#射水設備#　　　　　#二氧化碳滅火設備#　#乾粉滅火設備#\n#火警自動警報設備#　#瓦斯漏氣火警自動警報設備#\n#緊急廣播設備#　　　#標示設備#　　　　　#緊急照明設備#\n#連結送水管#　　　　#消防專用蓄水池#　　#排煙設備#\n#緊急電源插座#　　　#無線電通信輔助設備#") 1–19;
  AddResultHeader.
Appearance:
  AddCircuitRows 20–35.
Performance:
  AddInsulationResistance 36–51.
End:
  AddRemarks(16) 52;
  AddInstrumentTable 53–76.
)ccm"},
    {46, R"ccm(
Head:
  label 160×2 "避 難 器 具 類 別";
  BorderScript(515, 2, "#滑臺#  處　#避難梯#  具　#避難橋#  處　#救助袋#  具\n#緩降機#  具　#避難繩索#  處　#滑杆#  處　#其他#  具") 1–16;
  label 160×1 "設  置  樓  層";
  FullEditText(515, 0) 17;
  label 160×1 "設  置  位  置";
  FullEditText(515, 0) 18;
  AddResultHeader.
Appearance:
  AddEvacuationSurroundings 19–38;
  AddEvacuationSignRow 39–42.
Performance:
  AddEquipmentBodyRow 43–46;
  AddFixingRow 47–50;
  AddStorageStateRow 51–54.
Overall:
  "下降檢查" 160 55–58;
  "收藏檢查" 160 59–62;
  "其他" 160 63–66.
End:
  AddRemarks(10) 67;
  AddInstrumentTable 68–91.
)ccm"},
    {47, R"ccm(
Head:
  label 135×1 "樓層別";
  label 135×1 "設置位置";
  label 135×1 "下降距離";
  label 135×1 "下降時間";
  label 135×1 "下降速度";
  23 rows [ 5 × FullEditText(135, 1) ] 1–115.
)ccm"},
    {48, R"ccm(
Head:
  AddEquipmentHeader 1–4;
  AddResultHeader.
Appearance:
  AddWaterSourceTank 5–20;
  AddMotorControlPanel 21–44;
  "啟動裝置" 25×4 { "直  接\n操作部" 50×2 { "周圍狀況" 85; "外    形" 85 }; "遠  隔\n操作部" 50×2 { "周圍狀況" 85; "外    形" 85 } } 45–60;
  AddPressureSwitchUnit 61–68;
  AddPressureUnitRow 69–72;
  AddPrimingUnit 73–80;
  AddPipingRow 81–84;
  AddHydrantCabinet 85–112.
Performance:
  AddWaterSourceChecks 113–128;
  AddMotorControlRow 129–152;
  AddStartingUnit 153–160;
  AddPumpUnit 161–208;
  AddPrimingValves 209–224;
  AddPipingChecks 225–236;
  "消防栓箱等" 25×6 { "水帶瞄子" 35×4 { "第一種消防栓" 100; "水帶水壓試驗\n(限第一種)" 100×2; "第二種消防栓" 100 }; "消防栓開關閥" 135; "屋頂測試出水口" 135 } 237–256;
  AddSeismicRow 257–260.
Overall:
  AddPumpPerformance 261–284;
  AddGravityTankPerformance 285–292.
End:
  AddRemarks(10) 293;
  AddInstrumentTable 294–317.
)ccm"},
    {49, R"ccm(
Head:
  AddEquipmentHeader 1–4;
  AddResultHeader.
Appearance:
  AddWaterSourceTank 5–20;
  AddMotorControlPanel 21–44;
  "啟動裝置" 25×4 { "直  接\n操作部" 50×2 { "周圍狀況" 85; "外    形" 85 }; "水壓開\n關裝置" 50×2 { "周圍狀況" 85; "壓 力 槽" 85 } } 45–60;
  AddPressureUnitRow 61–64;
  AddPrimingUnit 65–72;
  AddPipingRow 73–76;
  AddHoseBox 77–100.
Performance:
  AddWaterSourceChecks 101–116;
  AddMotorControlRow 117–140;
  AddStartingUnit 141–148;
  AddPumpUnit 149–196;
  AddPrimingValves 197–212;
  AddPipingChecks 213–224;
  "室外消防栓箱等" 60×3 { "水帶、瞄子" 100; "水帶水壓試驗" 100; "室外消防栓" 100 } 225–236;
  AddSeismicRow 237–240.
Overall:
  AddPumpPerformance 241–264;
  AddGravityTankPerformance 265–272.
End:
  AddRemarks(10) 273;
  AddInstrumentTable 274–297.
)ccm"},
    {50, R"ccm(
Head:
  AddEquipmentHeader 1–4;
  AddResultHeader.
Appearance:
  AddSiameseConnectionAppearance2 5–12;
  AddHoseBox2 13–32;
  AddMotorControlPanel2 33–56;
  AddStarterRow 57–60;
  AddPressureUnitRow 61–64;
  AddPrimingUnit2 65–72;
  AddRelayTank 73–84;
  AddPipingRow 85–88.
Performance:
  AddSiameseConnection 89–92;
  "水帶箱等" 75×4 { "水帶瞄子" 85; "水帶水壓\n試驗" 85×2; "開 關 閥" 85 } 93–104;
  AddMotorControlRow 105–128;
  AddStarterRow2 129–132;
  AddPumpUnit2 133–168;
  AddPrimingValves2 169–180;
  AddRelayTankChecks 181–196;
  AddPipingRow2 197–200.
Overall:
  AddPressureUnitRow2 201–204;
  AddRunningCurrentRow 205–208;
  AddShutoffPressureRow 209–212;
  AddRunningStateRow 213–216.
End:
  AddRemarks(10) 217;
  AddInstrumentTable 218–241.
)ccm"},
};
