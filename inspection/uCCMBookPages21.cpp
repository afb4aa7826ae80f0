// Page kinds 21 to 33, in the notation of uCCMNotation.h (see uCCMBookPages01.cpp for how a
// page is laid out); the numbers behind an item are the numbers of the editors it makes.
#include "inspection/uCCMBookTexts.h"

// Holds page kinds 21 to 33 as kind-number and notation-text pairs, and from 23 on most pages are
// grids whose editor ranges follow from their row counts. Page 23 makes 6 date editors, then 30
// rows of 1 + 1 + 2 + 1 + 6 = 11 editors, which is 330, numbered 7 to 336. Its columns add up to
// 25 + 100 + 60 + 60 + 70 + 360 = 675. Page 33 gives 13 editors to its header row and 13 to each
// of its 33 named rows (14 to 442), then 5 free rows of 14 editors (443 to 512).
const ccm::TPageSource ccm::kPages21To33[13] = {
    {21, R"ccm(
Rows: AddJudge6Row.
Head:
  label 160×3 "檢修項目";
  label 425×1 "檢修結果";
  shift(-425, 1);
  label 225×1 "滅 火 器 的 種 別";
  shift(-225, 1);
  label 45×1 "乾粉";
  label 45×1 "泡沫";
  label 45×1 "CO2";
  label 45×1 "海龍";
  label 45×1 "水";
  shift(0, -1);
  label 45×2 "判定";
  label 155×2 "不良狀況";
  shift(0, -1);
  label 90×3 "處置措施".
Appearance:
  "設置狀況" 25×4 { "設置數量" 135; "設置場所" 135; "設置間隔" 135; "適 用 性" 135 } 1–32;
  "標    示" 160 33–40;
  "滅火器" 25×15 { "本體容器" 135; "安全插梢" 135; "壓把(壓板)" 135; "護蓋(加壓式)" 135; "皮管" 135; "噴嘴等" 135; "壓力指示計" 135; "壓力調整器\n(輪架型)" 135×2; "安全閥" 135; "保持裝置\n(掛勾或放置箱)" 135×2; "車輪(輪架型)" 135; "氣體導入管\n(輪架型)" 135×2 } 41–136.
Performance:
  "本體容器內筒" 50×3 { "本體容器" 110; "內    筒" 110; "液面指示" 110 } 137–160;
  "滅火藥劑" 50×2 { "性狀" 110; "滅火藥劑量" 110 } 161–176;
  "加壓用氣體容器" 160 177–184;
  "壓把(壓板)" 160 185–192;
  "皮管" 160 193–200;
  "開閉式噴嘴等" 160 201–208;
  "壓力指示計" 160 209–216;
  "壓力調整器\n(輪架型)" 160×2 217–224;
  "安全閥" 160 225–232;
  "封  板" 160 233–240;
  "墊  圈" 160 241–248;
  "虹吸管及氣體導入管" 160 249–256;
  "過濾網" 160 257–264;
  "放射能力" 160 265–272.
End:
  AddRemarks(10) 273;
  AddInstrumentTable 274–297;
  shift(0, 1);
  Border(25, 2, True);
  label 45×2 "樓層";
  label 70×2 "場所";
  label 100×2 "器具種類名稱";
  label 70×2 "設置數量";
  label 70×2 "檢修數量";
  label 70×2 "合格數量";
  label 70×2 "放射能力\n測試數量";
  label 85×2 "要修理數目";
  label 70×2 "廢棄數量";
  "外觀檢查" 25×4 { 4 rows [ FullEditText(45, 0); FullEditText(70, 0); FullEditText(100, 0); 4 × FullEditText(70, 0); FullEditText(85, 0); FullEditText(70, 0) ] } 298–333;
  "性能檢查" 25×4 { 4 rows [ FullEditText(45, 0); FullEditText(70, 0); FullEditText(100, 0); 4 × FullEditText(70, 0); FullEditText(85, 0); FullEditText(70, 0) ] } 334–369.
)ccm"},
    {22, R"ccm(
Head:
  // From x 430 the line's closing ")" passes the page edge by a pixel, which wraps it and
  // drops the title a row and three pixels; from x 425 it ends at 671.
  shift(425, 0);
  Script(999, 999, "(設備方式:#固定式##移動式#)") 1–2;
  LineFeed(1);
  title;
  AddEquipmentHeader 3–6;
  AddResultHeader.
Appearance:
  AddWaterSourceTank 7–22;
  AddMotorControlPanel 23–46;
  AddStartingDevices 47–70;
  AddPressureUnitRow 71–74;
  AddPrimingUnit 75–82;
  AddPipingRow 83–86;
  AddFoamTank 87–102;
  AddFoamProportioner 103–106;
  AddFoamOutlets 107–118;
  AddFoamHoseCabinet 119–142;
  AddAlarmCheckValve 143–154;
  AddDelugeValve 155–158;
  AddHighExpansionZone 159–166.
Performance:
  AddWaterSourceChecks 167–182;
  AddMotorControlRow 183–206;
  "啟動裝置" 25×3 (size 10) { "手動啟動裝置" 135; "自動啟動裝置" 40×2 (size 10) { "開關裝置" 95 (size 10); "火警探測器" 95 (size 10) } } 207–218;
  "加壓送水裝置" 25×11 { "幫浦方式" 20×9 { "電動機" 20×4 { "回轉軸" 95; "軸承部" 95; "軸接頭" 95; "本  體" 95 }; "幫浦" 20×5 { "回轉軸" 95; "軸承部" 95; "底  部" 95; "連成表、壓力表" 95 (size 8); "性  能" 95 } }; "重力水箱方式" 135; "壓力水箱方式" 135 } 219–262;
  AddPrimingValves 263–278;
  AddPipingChecks 279–290;
  AddFoamTank2 291–302;
  AddFoamProportioner2 303–310;
  AddFoamHoseCabinetChecks 311–318;
  AddAlarmCheckValve2 319–334;
  AddDelugeValve2 335–338;
  AddEmergencyStopOverall 339–342;
  AddHighExpansionZoneOverall 343–346;
  AddSeismicRow 347–350.
Overall:
  AddFixedSystemOverall 351–386;
  AddMobileSystemOverall 387–414.
End:
  AddRemarks(10) 415;
  AddInstrumentTable 416–439.
)ccm"},
    {23, R"ccm(
Head:
  label 25×3 "號碼";
  label 100×3 "容器號碼";
  label 60×2 "總重量\n(kg)";
  label 60×2 "淨重量\n(kg)";
  shift(-120, 2);
  label 120×1 "(含容器閥)";
  shift(0, -2);
  "加壓用‧啟動\n用氣體重量\n(kg)" 70×3 (size 10) { label 360×1 "檢查年月日"; 6 × FullEditText(60, 0); label 360×1 "檢查時加壓用‧啟動用氣體重量(kg)" } 1–6;
  30 rows [ FullEditText(25, 0); FullEditText(100, 0); 2 × FullEditText(60, 0); FullEditText(70, 0); 6 × FullEditText(60, 0) ] 7–336.
)ccm"},
    {24, R"ccm(
Head:
  // The form's text is 275 wide from x 400; its field, set 2 pixels into a cell 4 wider,
  // would end at 677, past the page's edge. 271 ends the cell at 675 and wraps the same way.
  shift(400, 0);
  EditText(271, 1) 1;
  Script(999, 999, "(區劃名稱:                  (設備方式:#全區##局部##移動#)") 2–5;
  LineFeed(1);
  title;
  AddResultHeader.
Appearance:
  AddStoredPressureContainers2 6–29;
  AddGasPressurizedContainers2 30–81;
  AddPilotCylinder2 82–97;
  AddSelectorValve 98–109;
  AddPilotTubeCheckValve 110–113;
  "啟動裝置" 25×5 { "手動啟動裝置" 50×3 { "周圍狀況" 85; "外    形" 85; "電源標示燈" 85 }; "自動啟動裝置" 50×2 { "火災探測裝置" 85 (size 10); "切換裝置" 85 } } 114–133;
  AddAlarmDeviceRow 134–137;
  AddControlUnit 138–161;
  AddPipingRow 162–165;
  AddDischargeLampRow 166–169;
  AddNozzles 170–177;
  AddProtectedZone 178–185;
  AddEmergencyPower 186–193;
  AddHoseReel 194–201;
  AddSignLampsRow 202–205.
Performance:
  AddStoredPressureContainerChecks2 206–217;
  AddGasPressurizedContainerChecks2 218–249;
  AddPilotCylinder 250–257;
  AddSelectorValve2 258–269;
  AddPilotTubeCheckValve2 270–273;
  AddManualRelease 274–301;
  AddAlarmDevice 302–309;
  AddControlUnit2 310–337;
  AddDischargeLampRow2 338–341;
  AddProtectedZoneRow 342–345;
  AddEmergencyPower2 346–361;
  AddHoseReel2 362–377;
  AddSeismicRow 378–381.
Overall:
  AddTotalFloodingOverall2 382–405;
  AddLocalApplicationOverall 406–417;
  AddMobileSystem 418–421.
End:
  AddRemarks(10) 422;
  AddInstrumentTable 423–446.
)ccm"},
    {25, R"ccm(
Head:
  label 25×3 "號碼";
  label 100×3 "容器號碼";
  label 60×2 "總重量\n(kg)";
  label 60×2 "鋼瓶重\n(kg)";
  shift(-120, 2);
  label 120×1 "(含容器閥)";
  shift(0, -2);
  "氣體重量\n(kg)" 70×3 (size 10) { label 360×1 "檢查年月日"; 6 × FullEditText(60, 0); label 360×1 "檢查時氣體重量" } 1–6;
  30 rows [ FullEditText(25, 0); FullEditText(100, 0); 2 × FullEditText(60, 0); FullEditText(70, 0); 6 × FullEditText(60, 0) ] 7–336.
)ccm"},
    {26, R"ccm(
Head:
  label 150×1 "防護區域";
  label 425×1 "探測器";
  shift(-575, 1);
  label 25×6 "回路編號";
  label 125×6 "名稱";
  label 100×1 "差動式";
  label 50×1 "定溫式" (size 10);
  label 150×1 "偵煙式";
  shift(-300, 1);
  label 25×5 "局限型";
  label 75×1 "分佈型";
  shift(-75, 1);
  label 25×4 "空氣管式";
  label 25×4 "熱半導體式";
  label 25×4 "熱電偶式";
  shift(0, -1);
  label 25×5 "局限型";
  label 25×5 "線型";
  label 100×1 "局限型";
  label 50×1 "分離型" (size 10);
  shift(-150, 1);
  label 50×1 "離子式" (size 10);
  label 50×1 "光電式" (size 10);
  label 50×1 "光電式" (size 10);
  shift(-150, 1);
  label 25×3 "非蓄積";
  label 25×3 "蓄積";
  label 25×3 "非蓄積";
  label 25×3 "蓄積";
  label 25×3 "非蓄積";
  label 25×3 "蓄積";
  shift(0, -3);
  label 25×6 "火焰式探測器";
  label 25×6 "熱複合式局限型";
  // At 12 points this caption overruns its box.
  label 25×6 "熱煙複合式局限型" (size 10);
  label 25×6 "煙複合局限型";
  label 25×6 "多信號式探測器";
  shift(0, -1);
  label 25×7 "地區音響裝置";
  label 25×7 "手動報警機";
  label 50×7 "檢查結果";
  25 rows [ FullEditText(25, 0); FullEditText(125, 0); 19 × FullEditText(25, 0); AddJudgeCombo (50, 1) ] 1–550.
End:
  AddRemarks(5) 551.
)ccm"},
    {27, R"ccm(
Head:
  label 75×1 "警戒區域";
  shift(-75, 1);
  label 25×10 V("回路編號");
  label 50×10 V("名    稱");
  shift(0, -1);
  label 50×11 V("類別");
  label 50×11 V("製造號碼");
  label 250×1 "差動式分布型";
  shift(-250, 1);
  label 150×5 "空氣管式";
  label 50×5 V("熱電偶式");
  label 50×5 V("熱半導體式");
  shift(0, -1);
  // The captions with a size here and below overrun their boxes at 12 points.
  label 55×6 V("定溫式感知線型") (size 10);
  label 30×6 "煙感知器";
  label 25×6 "音響裝置";
  shift(-360, 6);
  label 25×4 "空氣長管";
  label 25×4 "送　　氣";
  label 25×4 "動　　作";
  label 25×4 "繼　　續";
  label 25×4 V("水高H/2") (size 10);
  label 25×4 "流　　通";
  label 25×4 "動　　作";
  label 25×4 "回路電阻";
  label 25×4 "動　　作";
  label 25×4 "回路電阻";
  label 25×4 "回路電阻";
  label 30×4 "絕緣電阻";
  shift(-305, 4);
  label 25×1 "m";
  label 25×1 "cc";
  label 25×1 "秒";
  label 25×1 "秒";
  label 25×1 "mm";
  label 25×1 "秒";
  label 25×1 "mV";
  label 25×1 "Ω";
  label 25×1 "mV";
  label 25×1 "Ω";
  label 25×1 "Ω";
  label 30×1 "MΩ";
  shift(0, -4);
  label 30×2 "感度";
  shift(-30, 2);
  label 30×3 V("濃度")+"ΔV";
  shift(0, -2);
  label 25×4 "音壓";
  shift(-25, 4);
  label 25×1 "dB";
  shift(0, -10);
  label 140×11 V("處置措施");
  12 rows [ FullEditText(25, 0); 3 × FullEditText(50, 0); 11 × FullEditText(25, 0); 2 × FullEditText(30, 0); FullEditText(25, 0); FullEditText(140, 0) ] 1–228.
End:
  AddRemarks(5) 229.
)ccm"},
    {28, R"ccm(
Head:
  label 175×1 "防護區域";
  shift(-175, 1);
  label 25×10 V("回路編號");
  label 150×10 V("名    稱");
  shift(0, -1);
  label 50×11 V("瓦斯漏氣檢知器(天然氣)");
  // At 12 points this caption overruns its box.
  label 50×11 V("瓦斯漏氣檢知器(液化石油氣)") (size 10);
  label 50×11 V("檢知區域警報裝置");
  label 50×11 V("瓦斯漏氣表示燈");
  label 50×11 V("檢修結果");
  label 250×11 V("採取措施");
  15 rows [ FullEditText(25, 0); FullEditText(150, 0); 5 × FullEditText(50, 0); FullEditText(250, 0) ] 1–120.
End:
  AddRemarks(10) 121.
)ccm"},
    {29, R"ccm(
Head:
  label 120×1 "樓  層  別";
  label 120×1 "區  域  別";
  label 135×1 "場 所 名 稱";
  label 100×1 "測 定 位 置";
  label 100×1 "光 源 種 類";
  label 100×1 "照       度";
  15 rows [ 2 × FullEditText(120, 0); FullEditText(135, 0); 2 × FullEditText(100, 0); BorderScript(100, 1, "     lux") ] 1–90.
End:
  AddRemarks(10) 91.
)ccm"},
    {30, R"ccm(
Head:
  label 25×3 "號碼";
  label 100×3 "容器號碼";
  label 60×2 "總重量\n(kg)";
  label 60×2 "鋼瓶重\n(kg)";
  shift(-120, 2);
  label 120×1 "(含容器閥)";
  shift(0, -2);
  "氣體重量\n(kg)" 70×3 { label 360×1 "檢查年月日"; 6 × FullEditText(60, 0); label 360×1 "檢查時氣體之重量(kg)" } 1–6;
  30 rows [ FullEditText(25, 0); FullEditText(100, 0); 2 × FullEditText(60, 0); FullEditText(70, 0); 6 × FullEditText(60, 0) ] 7–336.
)ccm"},
    {31, R"ccm(
Head:
  label 75×1 "警戒區域";
  shift(-75, 1);
  label 25×9 V("回路編號");
  label 50×9 V("名    稱");
  shift(0, -1);
  label 50×10 V("類別");
  label 50×10 V("製造號碼");
  label 250×1 "差動式分布型";
  shift(-250, 1);
  label 150×4 "空氣管式";
  label 50×4 V("熱電偶式");
  // The captions with a size here and below overrun their boxes at 12 points.
  label 50×4 V("熱半導體式") (size 10);
  shift(0, -1);
  label 55×5 V("定溫式感知線型") (size 8);
  label 30×5 "煙感知器";
  label 25×5 "音響裝置";
  shift(-360, 5);
  label 25×4 "空氣長管";
  label 25×4 "送　　氣";
  label 25×4 "動　　作";
  label 25×4 "繼　　續";
  label 25×4 V("水高H/2") (size 10);
  label 25×4 "流　　通";
  label 25×4 "動　　作";
  label 25×4 "回路電阻";
  label 25×4 "動　　作";
  label 25×4 "回路電阻";
  label 25×4 "回路電阻";
  label 30×4 "絕緣電阻";
  shift(-305, 4);
  label 25×1 "m";
  label 25×1 "cc";
  label 25×1 "秒";
  label 25×1 "秒";
  label 25×1 "mm";
  label 25×1 "秒";
  label 25×1 "mV";
  label 25×1 "Ω";
  label 25×1 "mV";
  label 25×1 "Ω";
  label 25×1 "Ω";
  label 30×1 "MΩ";
  shift(0, -4);
  label 30×2 "感度";
  shift(-30, 2);
  label 30×3 V("濃度")+"ΔV";
  shift(0, -2);
  label 25×4 "音壓";
  shift(-25, 4);
  label 25×1 "dB";
  shift(0, -9);
  label 140×10 V("處置措施");
  25 rows [ FullEditText(25, 0); 3 × FullEditText(50, 0); 11 × FullEditText(25, 0); 2 × FullEditText(30, 0); FullEditText(25, 0); FullEditText(140, 0) ] 1–475.
End:
  AddRemarks(4) 476.
)ccm"},
    {32, R"ccm(
Head:
  label 120×1 "樓  層  別";
  label 120×1 "區  域  別";
  label 135×1 "場 所 名 稱";
  label 100×1 "測 定 位 置";
  label 100×1 "光 源 種 類";
  label 100×1 "照       度";
  25 rows [ 2 × FullEditText(120, 0); FullEditText(135, 0); 2 × FullEditText(100, 0); BorderScript(100, 1, "     lux") ] 1–150.
End:
  AddRemarks(10) 151.
)ccm"},
    {33, R"ccm(
// The row names, in order: row i takes the editors 13 × i + 1 to 13 × i + 13.
Table P33:
  "乾粉滅火器"; "消防幫浦"; "室內消防栓"; "測試用出水口"; "室外消防栓"; "撒水頭";
  "蜂鳴器"; "自動警報逆止閥"; "末端查驗閥"; "撒水送水口"; "泡沫原液槽"; "比例混合器";
  "一齊開放閥"; "泡沫噴頭"; "感知撒水頭"; "泡沫消防栓箱"; "火警受信總機"; "手動報警機";
  "探測器"; "緊急廣播主機"; "揚聲器"; "出口標示燈"; "避難方向指示燈"; "緊急照明燈";
  "緩降機"; "避難器具標示牌"; "連結送水口"; "水帶箱"; "排煙機"; "排煙口";
  "啟動裝置"; "緊急電源插座"; "發電機".
Head:
  label 155×1 "設備種類(數量)樓層";
  13 × FullEditText(40, 0) 1–13;
  for each c in P33 [ label 155×1 c; 13 × FullEditText(40, 0) ] 14–442;
  5 rows [ FullEditText(155, 0); 13 × FullEditText(40, 0) ] 443–512.
)ccm"},
};
