// Page kinds 1 to 20, in the notation of uCCMNotation.h. Every page first sets the width to
// 675 pixels, lays out the page note and the title (unless its head places the title), then
// its sections; the numbers behind an item are the numbers of the editors it makes.
#include "inspection/uCCMBookTexts.h"

// Holds page kinds 1 to 20, each as a kind number paired with a raw text in the page notation.
// Every page ends with ten rows of remarks and the instrument table, and some pages add an Overall
// section before it. A shift moves the cursor left by its width and down by its rows. On page 1
// the head spans 160 + 425 + 90 = 675 pixels, and its 425 splits into 5 × 45 = 225 for the kinds,
// 45 for the judgement and 155 for the fault. Page 1's editor ranges run on from item to item,
// 1–32, 33–40, 41–136 and so on up to 281, so an item that gains editors shifts every number after
// it.
const ccm::TPageSource ccm::kPages01To20[20] = {
    {1, R"ccm(
Rows: AddJudge6Row.
Head:
  label 160×3 "檢修項目";
  label 425×1 "檢修結果";
  shift(−425, 1);
  label 225×1 "滅 火 器 的 種 別";
  shift(−225, 1);
  label 45×1 "A";
  label 45×1 "B";
  label 45×1 "C";
  label 45×1 "D";
  label 45×1 "E";
  shift(0, −1);
  label 45×2 "判定";
  label 155×2 "不良狀況";
  shift(0, −1);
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
  "壓力調整器\n(輪架型)" 160×2 201–208;
  "安全閥" 160 209–216;
  "封  板" 160 217–224;
  "墊  圈" 160 225–232;
  "虹吸管及氣體導入管" 160 233–240;
  "過濾網" 160 241–248;
  "放射能力" 160 249–256.
End:
  AddRemarks(10) 257;
  AddInstrumentTable 258–281.
)ccm"},
    {2, R"ccm(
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
  AddHydrantCabinetChecks 237–252;
  AddSeismicRow 253–256.
Overall:
  AddPumpPerformance 257–280;
  AddGravityTankPerformance 281–288.
End:
  AddRemarks(10) 289;
  AddInstrumentTable 290–313.
)ccm"},
    {3, R"ccm(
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
  AddOutdoorHydrantChecks 225–232;
  AddSeismicRow 233–236.
Overall:
  AddPumpPerformance 237–260;
  AddGravityTankPerformance 261–268.
End:
  AddRemarks(10) 269;
  AddInstrumentTable 270–293.
)ccm"},
    {4, R"ccm(
Head:
  AddEquipmentHeader 1–4;
  AddResultHeader.
Appearance:
  AddWaterSourceTank 5–20;
  AddMotorControlPanel 21–44;
  AddStartingDevices 45–68;
  AddPressureUnitRow 69–72;
  AddPrimingUnit 73–80;
  AddPipingAppearance 81–88;
  AddSiameseConnectionAppearance 89–96;
  AddSprinklerHeads 97–108;
  AddAlarmCheckValve 109–120;
  AddDelugeValve 121–124;
  AddAuxSprinklerCabinet 125–148.
Performance:
  AddWaterSourceChecks 149–164;
  AddMotorControlRow 165–188;
  AddStartingDevicesWithDetectors 189–200;
  AddPumpUnit 201–248;
  AddPrimingValves 249–264;
  AddSprinklerPipingChecks 265–280;
  AddSiameseConnection 281–284;
  AddAlarmCheckValveChecks 285–304;
  AddDelugeValve2 305–308;
  AddAuxSprinklerCabinetChecks 309–316;
  AddSeismicRow 317–320.
Overall:
  AddClosedSprinklerOverall 321–348;
  AddOpenSprinklerOverall 349–376;
  AddAuxSprinklerOverall 377–416.
End:
  AddRemarks(10) 417;
  AddInstrumentTable 418–441.
)ccm"},
    {5, R"ccm(
Head:
  AddEquipmentHeader 1–4;
  AddResultHeader.
Appearance:
  AddWaterSourceTank 5–20;
  AddMotorControlPanel 21–44;
  AddStartingDevices 45–68;
  AddPressureUnitRow 69–72;
  AddPrimingUnit 73–80;
  AddPipingAppearance 81–88;
  AddSiameseConnectionAppearance 89–96;
  AddSprayNozzles 97–108;
  AddAlarmCheckValve 109–120;
  AddDelugeValve 121–124;
  AddDrainage 125–132.
Performance:
  AddWaterSourceChecks 133–148;
  AddMotorControlRow 149–172;
  AddStartingDevicesWithDetectors 173–184;
  "加壓送水裝置" 25×11 { "幫浦方式" 20×9 { "電動機" 20×4 { "回轉軸" 95; "軸承部" 95; "軸接頭" 95; "本  體" 95 }; "幫浦" 20×5 { "回轉軸" 95; "軸承部" 95; "底  部" 95; "連成表、壓力表" 95 (size 8); "性  能" 95 } }; "重力水箱方式" 135; "壓力水箱方式" 135 } 185–228;
  AddPrimingValves 229–244;
  "配管" 25×3 { "閥類" 135; "過濾裝置" 135; "排放管" 135 } 245–256;
  AddSiameseConnection 257–260;
  "自動警報逆止閥等" 50×4 { "閥本體" 110; "延遲裝置" 110; "壓力開關" 110; "音響警報裝置" 110 } 261–276;
  AddDelugeValve2 277–280;
  AddDrainageChecks 281–288;
  AddSeismicRow 289–292.
Overall:
  AddSprayPumpOverall 293–316;
  AddSprayGravityTankOverall 317–328.
End:
  AddRemarks(10) 329;
  AddInstrumentTable 330–353.
)ccm"},
    {6, R"ccm(
Head:
  AddEquipmentHeader 1–4;
  AddResultHeader.
Appearance:
  AddWaterSourceTank 5–20;
  AddMotorControlPanel 21–44;
  AddStartingDevices 45–68;
  AddPressureUnitRow 69–72;
  AddPrimingUnit 73–80;
  AddPipingRow 81–84;
  AddFoamTank 85–100;
  AddFoamProportioner 101–104;
  AddFoamOutlets 105–116;
  AddFoamHoseCabinet 117–140;
  AddAlarmCheckValve 141–152;
  AddDelugeValve 153–156;
  AddHighExpansionZone 157–164.
Performance:
  AddWaterSourceChecks 165–180;
  AddMotorControlRow 181–204;
  AddStartingDevicesWithDetectors 205–216;
  AddPumpUnit 217–264;
  AddPrimingValves 265–280;
  AddPipingChecks 281–292;
  AddFoamTank2 293–304;
  AddFoamProportioner2 305–312;
  AddFoamHoseCabinetChecks 313–320;
  AddAlarmCheckValve2 321–336;
  AddDelugeValve2 337–340;
  AddEmergencyStopOverall 341–344;
  AddHighExpansionZoneOverall 345–348;
  AddSeismicRow 349–352.
Overall:
  AddFixedSystemOverall 353–388;
  AddMobileSystemOverall 389–416.
End:
  AddRemarks(10) 417;
  AddInstrumentTable 418–441.
)ccm"},
    {7, R"ccm(
Head:
  shift(200, 0);
  Script(999, 999, "區劃名稱:              設備方式:#全區##局部##移動#") 1–4;
  LineFeed(1);
  title;
  AddResultHeader.
Appearance:
  "二氧化碳滅火藥劑儲存容器等" 25×7 (size 8) { "滅火藥劑儲存容器" 50×2 (size 8) { "外    形" 85; "設置狀況" 85 }; "容器閥等" 135; "容器閥開放裝置" 135; "警報裝置等" 135; "自動冷涷機" 135; "連結管．集合管" 135 } 5–32;
  "啟動用氣體容器等" 25×4 (size 8) { "啟動用氣體容器" 50×2 (size 8) { "外   形" 85; "標   示" 85 }; "容器閥等" 135; "容器閥開放裝置" 135 } 33–48;
  AddSelectorValve 49–60;
  AddPilotTubeCheckValve 61–64;
  // The caption is as high as the five rows it holds.
  "啟動裝置" 25×5 { "手動\n啟動\n裝置" 50×3 { "周圍狀況" 85; "外    形" 85; "電源表示燈" 85 }; "自動\n啟動\n裝置" 50×2 (size 10) { "火災探測裝置" 85 (size 8); "自動手動切換裝置" 85 (size 6) } } 65–84;
  AddAlarmDeviceRow 85–88;
  AddControlUnit 89–112;
  AddPipingRow 113–116;
  AddDischargeLampRow 117–120;
  AddNozzles 121–128;
  AddProtectedZone 129–136;
  AddEmergencyPower 137–144;
  AddHoseReel 145–152;
  AddSignLampsRow 153–156.
Performance:
  AddCO2Storage 157–188;
  AddPilotCylinder 189–196;
  AddSelectorValve2 197–208;
  AddPilotTubeCheckValve2 209–212;
  AddManualRelease 213–240;
  AddAlarmDevice 241–248;
  AddControlUnit2 249–276;
  AddDischargeLampRow2 277–280;
  AddProtectedZoneRow 281–284;
  AddEmergencyPower2 285–300;
  AddHoseReel2 301–316;
  AddSeismicRow 317–320.
Overall:
  AddTotalFloodingOverall 321–344;
  AddCO2LocalApplicationOverall 345–356;
  AddCO2MobileOverall 357–364.
End:
  AddRemarks(10) 365;
  AddInstrumentTable 366–389.
)ccm"},
    {8, R"ccm(
Head:
  shift(200, 0);
  Script(999, 999, "區劃名稱:              設備方式:#全區##局部##移動#") 1–4;
  LineFeed(1);
  title;
  AddResultHeader.
Appearance:
  AddStoredPressureContainers 5–28;
  AddGasPressurizedContainers 29–84;
  AddPilotCylinder2 85–100;
  AddSelectorValve 101–112;
  AddPilotTubeCheckValve 113–116;
  AddStartingDevices2 117–136;
  AddAlarmDeviceRow 137–140;
  AddControlUnit 141–164;
  AddPipingRow 165–168;
  AddDischargeLampRow 169–172;
  AddNozzles 173–180;
  AddProtectedZone 181–188;
  AddEmergencyPower 189–196;
  AddHoseReel 197–204;
  AddSignLampsRow 205–208.
Performance:
  AddStoredPressureContainerChecks 209–216;
  AddGasPressurizedContainerChecks 217–252;
  AddPilotCylinder 253–260;
  AddSelectorValve2 261–272;
  AddPilotTubeCheckValve2 273–276;
  AddManualRelease 277–304;
  AddAlarmDevice 305–312;
  AddControlUnit2 313–340;
  AddDischargeLampRow2 341–344;
  AddProtectedZoneRow 345–348;
  AddEmergencyPower2 349–364;
  AddHoseReel2 365–380;
  AddSeismicRow 381–384.
Overall:
  "全區放射方式" 25×6 { "警報方式" 135; "遲延裝置" 135; "開口部自動關閉裝置" 135 (size 10); "啟動裝置及選擇閥" 135 (size 10); "試驗氣體有無洩漏" 135; "放射表示燈 " 135 } 385–408;
  AddLocalApplicationOverall 409–420;
  AddMobileSystem 421–424.
End:
  AddRemarks(10) 425;
  AddInstrumentTable 426–449.
)ccm"},
    {9, R"ccm(
Head:
  AddResultHeader.
Appearance:
  AddStoredPressureContainers2 1–24;
  AddGasPressurizedContainers2 25–76;
  AddPilotCylinder2 77–92;
  AddSelectorValve 93–104;
  AddPilotTubeCheckValve 105–108;
  "啟動裝置" 25×5 { "手動啟動裝置" 50×3 { "周圍狀況" 85; "外    形" 85; "電源標示燈" 85 }; "自動啟動裝置" 50×2 { "火災探測裝置" 85 (size 10); "切換裝置" 85 } } 109–128;
  AddAlarmDeviceRow 129–132;
  AddControlUnit 133–156;
  AddPipingRow 157–160;
  AddDischargeLampRow 161–164;
  AddNozzles 165–172;
  AddProtectedZone 173–180;
  AddEmergencyPower 181–188;
  AddHoseReel 189–196;
  AddSignLampsRow 197–200.
Performance:
  AddStoredPressureContainerChecks2 201–212;
  AddGasPressurizedContainerChecks2 213–244;
  AddPilotCylinder 245–252;
  AddSelectorValve2 253–264;
  AddPilotTubeCheckValve2 265–268;
  AddManualRelease 269–296;
  AddAlarmDevice 297–304;
  AddControlUnit2 305–332;
  AddDischargeLampRow2 333–336;
  AddProtectedZoneRow 337–340;
  AddEmergencyPower2 341–356;
  AddHoseReel2 357–372;
  AddSeismicRow 373–376.
Overall:
  AddTotalFloodingOverall2 377–400;
  AddLocalApplicationOverall 401–412;
  AddMobileSystem 413–416.
End:
  AddRemarks(10) 417;
  AddInstrumentTable 418–441.
)ccm"},
    {10, R"ccm(
Head:
  AddFireAlarmPanelHeader 1–3;
  AddResultHeader.
Appearance:
  AddBackupPower 4–11;
  AddAlarmPanel 12–39;
  AddDetectors 40–59;
  AddManualCallPoint 60–67;
  "標 示 燈" 160 68–71;
  AddSounder 72–79.
Performance:
  AddBackupPowerChecks 80–95;
  AddAlarmPanelChecks 96–135;
  AddDetectorChecks 136–183;
  AddManualCallPointRow 184–187;
  AddSounderChecks 188–195;
  AddAccumulationRow 196–199;
  AddTwoSignalRow 200–203.
Overall:
  AddSimultaneousOperationRow 204–207;
  AddSmokeDetectorSensitivityRow 208–211;
  AddLocalSounderPressureRow 212–215;
  AddOverallOperationRow 216–219.
End:
  AddRemarks(10) 220;
  AddInstrumentTable 221–244.
)ccm"},
    {11, R"ccm(
Head:
  AddGasAlarmHeader 1–4;
  AddResultHeader.
Appearance:
  AddBackupPower 5–12;
  AddGasAlarmPanel 13–40;
  AddDetectors 41–60;
  AddGasAlarmDevices 61–72.
Performance:
  "預備電源緊急電源(內藏型)" 75×4 { "端子電壓 出力電壓" 85 (size 6); "切換裝置" 85; "充電裝置" 85; "結線接續" 85 } 73–88;
  AddGasAlarmPanelChecks 89–132;
  AddGasDetectorRow 133–136;
  AddGasAlarmDeviceChecks 137–148.
Overall:
  AddSimultaneousOperationRow 149–152;
  AddZoneAlarmRow 153–156;
  AddOverallOperationRow 157–160.
End:
  AddRemarks(10) 161;
  AddInstrumentTable 162–185.
)ccm"},
    {12, R"ccm(
Head:
  AddBroadcastHeader 1–4;
  AddResultHeader.
Appearance:
  AddBuiltInEmergencyPower 5–12;
  AddAmplifierConsole 13–40;
  AddBroadcastStarter 41–48;
  AddSpeakers 49–56;
  AddIndicatorLampRow 57–60.
Performance:
  AddBuiltInEmergencyPowerChecks 61–76;
  AddAmplifierConsoleChecks 77–128;
  AddBroadcastStarterChecks 129–140;
  AddSpeakerChecks 141–152.
Overall:
  AddSpeakerPressureRow 153–156;
  AddOverallOperationRow 157–160.
End:
  AddRemarks(10) 161;
  AddInstrumentTable 162–185.
)ccm"},
    {13, R"ccm(
Rows: Add6Editors.
Add6Editors: judge 70×1; judge 70×1; judge 60×1; judge 45×1; text 180×0; text 90×0.
Head:
  AddSignResultHeader.
Appearance:
  "指示標示燈" 25×5 { "緊急\n電源" 50×2 { "外   形" 85; "標   示" 85 }; "外箱\n標示面" 50×2 { "外   形" 85; "辨識障礙" 85 }; "光源" 135 } 1–30;
  "避難指標" 25×3 (size 10) { "外    形" 135; "辨識障礙" 135; "採    光" 135 } 31–48.
Performance:
  "光          源" 160 49–54;
  "檢  查  開  關" 160 55–60;
  "保  險  絲  類" 160 61–66;
  "結  線  接  續" 160 67–72;
  "緊  急  電  源" 160 73–78.
End:
  AddRemarks(10) 79;
  AddInstrumentTable 80–103.
)ccm"},
    {14, R"ccm(
Head:
  AddEvacuationEquipmentHeader 1–3;
  AddResultHeader.
Appearance:
  AddEvacuationSurroundings 4–23;
  AddEvacuationSignRow 24–27.
Performance:
  AddEquipmentBodyRow 28–31;
  AddFixingRow 32–35;
  AddStorageStateRow 36–39.
Overall:
  "綜合性能" 160 40–43.
End:
  AddRemarks(10) 44;
  AddInstrumentTable 45–68.
)ccm"},
    {15, R"ccm(
Head:
  AddResultHeader.
Appearance:
  "緊急電源" 160 1–4;
  "緊  急\n照明燈" 60×2 { "外    形" 100; "照明障礙" 100 } 5–12;
  "光          源" 160 13–16.
Performance:
  "照          度" 160 17–20;
  "檢  查  開  關" 160 21–24;
  "保  險  絲  類" 160 25–28;
  "結  線  接  續" 160 29–32;
  "緊  急  電  源" 160 33–36.
End:
  AddRemarks(10) 37;
  AddInstrumentTable 38–61.
)ccm"},
    {16, R"ccm(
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
  AddHoseBoxChecks 93–100;
  AddMotorControlRow 101–124;
  AddStarterRow2 125–128;
  AddPumpUnit2 129–164;
  AddPrimingValves2 165–176;
  AddRelayTankChecks 177–192;
  AddPipingRow2 193–196.
Overall:
  AddPressureUnitRow2 197–200;
  AddRunningCurrentRow 201–204;
  AddShutoffPressureRow 205–208;
  AddRunningStateRow 209–212.
End:
  AddRemarks(10) 213;
  AddInstrumentTable 214–237.
)ccm"},
    {17, R"ccm(
Head:
  AddEquipmentHeader 1–4;
  AddResultHeader.
Appearance:
  "水源" 25×2 { "蓄 水 池" 135; "水    量" 135 } 5–12;
  "投入孔採水口" 25×4 (size 10) { "周圍狀況" 135; "外    形" 135; "標    示" 135; "啟動表示燈" 135 } 13–28;
  "電動機" 25×6 { "控制盤" 60×2 { "周圍狀況" 75; "外    形" 75 }; "電 壓 表" 135; "各 開 關" 135; "標    示" 135; "預備品等" 135 } 29–52;
  "啟動裝置" 25×4 { "直  接\n操作部" 60×2 { "周圍狀況" 75; "外    形" 75 }; "遠  隔\n操作部" 60×2 { "周圍狀況" 75; "外    形" 75 } } 53–68;
  "加壓送水裝置" 160 69–72;
  "呼水裝置" 75×2 { "呼水槽" 85; "閥  類" 85 } 73–80;
  "配 管" 160 81–84.
Performance:
  "水源" 25×2 { "水    質" 135; "給水裝置" 135 } 85–92;
  "採水口" 25×2 (size 10) { "本    體" 135; "開 關 閥" 135 } 93–100;
  "電動機控制裝置" 25×6 { "各 開 關" 135; "保 險 絲" 135; "繼 電 器" 135; "表 示 燈" 135; "結線接續" 135; "接    地" 135 } 101–124;
  "啟動裝置" 50×2 { "啟動操作部" 110; "啟動表示燈" 110 } 125–132;
  "加壓送水裝置" 25×10 { "幫浦方式" 20×9 { "電動機" 20×4 { "回轉軸" 95; "軸承部" 95; "軸接頭" 95; "本  體" 95 }; "幫浦" 20×5 { "回轉軸" 95; "軸承部" 95; "底  部" 95; "連成表、壓力表" 95 (size 8); "性  能" 95 } }; "減壓措施" 135 } 133–172;
  AddPrimingValves 173–188;
  AddPipingChecks2 189–200;
  AddSeismicRow 201–204.
Overall:
  AddPumpPerformance2 205–224.
End:
  AddRemarks(10) 225;
  AddInstrumentTable 226–249.
)ccm"},
    {18, R"ccm(
Head:
  AddResultHeader.
Appearance:
  "排煙區劃\n防煙垂壁" 75×2 { "固定式" 85; "移動式" 85 } 1–8;
  "排煙口" 160 9–12;
  AddDuctRow 13–16;
  AddMotorControlPanel2 17–40;
  "啟動裝置" 25×4 { "自動啟動裝置" 135; "手動啟動裝置" 25×3 (size 6) { "手動操作箱" 30×2 (size 8) { "周圍狀況" 80; "外    形" 80 }; "操作桿等" 110 } } 41–56;
  AddSmokeFanRow 57–60;
  AddSmokeVentRow 61–64.
Performance:
  "排煙區劃垂壁" 160 65–68;
  "排煙口" 160 69–72;
  AddDuctChecks 73–84;
  AddMotorControlRow 85–108;
  "啟動裝置" 25×2 (size 6) { "自動啟動裝置" 135; "手動啟動裝置" 135 } 109–116;
  AddSmokeFanChecks 117–140.
Overall:
  AddStartupStateRow 141–144;
  AddRunningCurrentRow 145–148;
  AddRunningStateRow 149–152;
  AddRotationDirectionRow 153–156.
End:
  AddRemarks(10) 157;
  AddInstrumentTable 158–181.
)ccm"},
    {19, R"ccm(
Head:
  AddRadioEquipmentHeader 1–6;
  AddResultHeader.
Appearance:
  AddProtectionBox 7–18;
  AddRadioConnectorRow 19–22;
  AddAmplifierRow 23–26;
  AddDistributorRow 27–30;
  AddAntennaRow 31–34;
  AddLeakyCoaxCable 35–50.
Performance:
  AddRadioConnectorRow2 51–54;
  AddEmptyBlock.
End:
  AddRemarks(10) 55;
  AddInstrumentTable 56–79.
)ccm"},
    {20, R"ccm(
Head:
  AddResultHeader.
Appearance:
  AddProtectionBox2 1–8;
  AddPlugConnectorRow 9–12;
  AddSwitchRow 13–16;
  AddIndicatorLampRow 17–20.
Performance:
  AddOutletRow 21–24;
  AddSwitchRow2 25–28;
  AddTerminalVoltage 29–36;
  AddPhaseRotationRow 37–40.
End:
  AddRemarks(10) 41;
  AddInstrumentTable 42–65.
)ccm"},
};
