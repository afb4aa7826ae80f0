// The row-group builders of the inspection pages, in the notation of uCCMNotation.h: one
// block of check rows each, laid out at the cursor. Every check item is its caption and one
// result row of four editors (AddResultRow (1)); the caption widths of every row add up to
// 160, and a group's caption is as high as the rows beside it. The editors of a builder are
// its check items from top to bottom, four numbers each.
#include "inspection/uCCMBookTexts.h"

// The whole notation text is one raw string literal, so its quotes and line breaks need no
// escaping, and a "\n" inside a caption reaches the notation's reader as a backslash followed by
// n. BuilderNames lists the builders in the order they stand here. To check the widths on
// AddMotorControlPanel: 25 for its group, then 50 for 控制盤 and 85 for each of its items, so
// 25+50+85 = 160. Its rows, 2+4 = 6, match its 25×6, and its six items make 24 editors. Adding or
// removing an item shifts the editor numbers of every page that uses the builder, and laying out
// those pages checks these numbers.
const char* const ccm::kBuildersText = R"ccm(
// Hydrants and pumps, and the pump-fed systems that share their blocks
AddWaterSourceTank: "水源" 25×4 { "蓄 水 池" 135; "水    量" 135; "水位計、壓力計" 135; "閥 類" 135 }.
AddMotorControlPanel: "電動機" 25×6 { "控制盤" 50×2 (size 10) { "周圍狀況" 85; "外    形" 85 }; "電 壓 表" 135; "各 開 關" 135; "標    示" 135; "預備品等" 135 }.
AddPressureSwitchUnit: "啟動用水壓開關裝置" 75×2 (size 10) { "壓力開關" 85; "壓力槽" 85 }.
AddPressureUnitRow: "加壓送水裝置" 160.
AddPrimingUnit: "呼水裝置" 75×2 { "呼水槽" 85; "閥  類" 85 }.
AddPipingRow: "配 管" 160.
AddHydrantCabinet: "消防栓箱等" 25×7 { "消防栓箱" 35×2 { "周圍狀況" 100; "外    形" 100 }; "水帶瞄子" 35×2 { "第一種消防栓" 100; "第二種消防栓" 100 }; "消防栓開關閥" 135; "啟動表示燈" 135; "屋頂測試出水口" 135 }.
AddWaterSourceChecks: "水源" 25×4 { "水 質" 135; "給水裝置" 135; "閥 類" 135; "水位計、壓力表" 135 }.
AddMotorControlRow: "電動機控制裝置" 25×6 (size 10) { "各 開 關" 135; "保 險 絲" 135; "繼 電 器" 135; "表 示 燈" 135; "結線接續" 135; "接    地" 135 }.
AddStartingUnit: "啟動裝置" 25×2 (size 8) { "啟動操作部" 135; "水壓開關裝置" 135 }.
AddPumpUnit: "加壓送水裝置" 25×12 { "幫浦方式" 20×9 { "電動機" 20×4 { "回轉軸" 95; "軸承部" 95; "軸接頭" 95; "本  體" 95 }; "幫浦" 20×5 { "回轉軸" 95; "軸承部" 95; "底  部" 95; "連成表、壓力表" 95 (size 8); "性  能" 95 } }; "重力水箱方式" 135; "壓力水箱方式" 135; "減壓措施" 135 }.
AddPrimingValves: "呼水裝置" 25×4 { "閥 類" 135; "自動給水裝置" 135; "減水警報裝置" 135; "底 閥" 135 }.
AddPipingChecks: "配管" 25×3 { "閥 類" 135; "過濾裝置" 135; "排 放 管" 135 }.
AddHydrantCabinetChecks: "消防栓箱等" 25×4 (size 10) { "水帶瞄子" 35×2 { "第一種消防栓" 100; "第二種消防栓" 100 }; "消防栓開關閥" 135; "屋頂測試出水口" 135 }.
AddSeismicRow: "耐 震 措 施" 160.
AddPumpPerformance: "幫浦方式" 25×6 { "啟動性能" 25×4 { "加壓送水裝置" 110; "表示、警報等" 110; "運轉電流" 110; "運轉狀況" 110 }; "放水壓力" 135; "放水量" 135 }.
AddGravityTankPerformance: "重力水箱方式" 75×2 { "放水壓力" 85; "放水量" 85 }.
AddHoseBox: "水帶箱等" 25×6 { "水帶箱" 50×2 { "周圍狀況" 85; "外    形" 85 }; "水帶" 135; "瞄子" 135; "室外消防栓" 50×2 { "周圍狀況" 85; "外    形" 85 } }.
AddOutdoorHydrantChecks: "室外消防栓箱等" 75×2 { "水帶、瞄子" 85; "室外消防栓" 85 }.

// Sprinkler equipment
AddStartingDevices: "啟動裝置" 25×6 { "手動\n啟動" 60×2 { "周圍狀況" 75; "外    形" 75 }; "自動啟動" 25×4 { "水壓開關裝置" 35×2 (size 8) { "壓力開關" 75; "壓力水槽" 75 }; "火警感知裝置" 35×2 (size 8) { "探測器" 75; "密閉式撒水頭" 75 (size 8) } } }.
AddPipingAppearance: "配管" 50×2 { "外 形" 110; "標 示" 110 }.
AddSiameseConnectionAppearance: "送水口" 50×2 (size 10) { "周圍狀況" 110; "外    形" 110 }.
AddSiameseConnectionAppearance2: "送水口" 75×2 (size 10) { "周圍狀況" 85; "外    形" 85 }.
AddSprinklerHeads: "撒水頭" 50×3 { "外形" 110; "感熱及撒水分佈障礙" 110 (size 8); "未警戒部份" 110 }.
AddAlarmCheckValve: "自動警報逆止閥" 50×3 (size 10) { "閥本體" 110; "延遲裝置" 110; "壓力開關" 110 }.
AddCircuitRows: "專用回路" 160; "開關器、斷路器等" 160; "保險絲等" 160; "耐燃耐熱保護" 160.
AddDelugeValve: "一齊開放閥(含電磁閥)" 160 (size 10).
AddAuxSprinklerCabinet: "輔助撒水栓箱等" 50×6 { "輔助撒水栓箱" 50×2 { "周圍狀況" 60 (size 10); "外形" 60 (size 10) }; "皮管、瞄子" 110; "消防栓開關閥" 110; "標示燈" 110; "使用標示" 110 }.
AddStartingDevicesWithDetectors: "啟動裝置" 25×3 (size 10) { "手動啟動裝置" 135; "自動啟動裝置" 40×2 (size 10) { "水壓開關裝置" 95 (size 10); "火警感知裝置" 95 (size 10) } }.
AddSprinklerPipingChecks: "配管" 25×4 { "閥類" 135; "過濾裝置" 135; "排放管" 135; "流水檢知裝置" 135 }.
AddSiameseConnection: "送 水 口" 160.
AddAlarmCheckValveChecks: "自動警報逆止閥等" 50×5 { "閥本體" 110; "延遲裝置" 110; "壓力開關" 110; "音響警報裝置" 110; "減壓警報裝置" 110 }.
AddDelugeValve2: "一齊開放閥(含電磁閥)" 160 (size 10).
AddAuxSprinklerCabinetChecks: "輔助撒水栓 箱 等" 75×2 { "皮管及瞄子" 85; "消防栓開關閥" 85 (size 10) }.
AddClosedSprinklerOverall: "密閉式撒水設備" 25×7 { "幫浦方式" 25×5 { "啟動性能" 25×4 { "加壓送水裝置" 85 (size 10); "表示、警報等" 85 (size 10); "運轉電流" 85; "運轉狀況" 85 }; "放水壓力" 110 }; "重力水箱方式" 50×2 { "表示警報等" 85; "放水壓力" 85 } }.
AddOpenSprinklerOverall: "開放式撒水設備" 25×7 { "幫浦方式" 25×5 { "啟動性能" 25×4 { "加壓送水裝置" 85 (size 10); "表示、警報等" 85 (size 10); "運轉電流" 85; "運轉狀況" 85 }; "一齊開放閥" 110×0 }; "重力水箱方式" 50×2 { "表示警報等" 85; "一齊開放閥" 85 } }.
AddAuxSprinklerOverall: "輔助撒水栓" 25×10 { "幫浦方式" 25×6 { "啟動性能" 25×4 { "加壓送水裝置" 85 (size 10); "表示、警報等" 85 (size 10); "運轉電流" 85; "運轉狀況" 85 }; "放水壓力" 110; "放水量" 110 }; "重力水箱方式" 50×3 { "表示警報等" 85; "放水壓力" 85; "放水量" 85 }; "操 作 性" 135 }.

// Water spray equipment
AddSprayNozzles: "水霧噴頭" 50×3 { "外形" 110; "撒水分布障礙" 110; "未警戒部份" 110 }.
AddDrainage: "排水設備" 50×2 { "排水溝" 110; "地區境界堤" 110 }.
AddDrainageChecks: "排水設備" 50×2 { "集水管" 110; "滅火坑" 110 }.
AddSprayPumpOverall: "幫浦方式" 25×6 { "啟動性能" 25×4 { "加壓送水裝置" 110; "表示、警報等" 110; "運轉電流" 110; "運轉狀況" 110 }; "一齊開放閥" 135; "放水壓力" 135 }.
AddSprayGravityTankOverall: "重力水箱等" 50×3 { "表示、警報等" 110; "一齊開放閥" 110; "放水壓力" 110 }.

// Foam equipment, appearance
AddFoamTank: "泡沫原液槽" 50×4 { "原液槽" 110; "原液量" 110; "壓力表" 110; "閥  類" 110 }.
AddFoamProportioner: "混合裝置及加壓送液裝置" 160 (size 8).
AddFoamOutlets: "泡沫放出口" 50×3 { "外形" 110; "分布障礙" 110; "未警戒部份" 110 }.
AddFoamHoseCabinet: "泡沫消防栓箱等" 25×6 { "泡沫消防栓箱" 65×2 { "周圍狀況" 70 (size 10); "外形" 70 }; "水帶、瞄子" 135; "水帶接頭" 135; "開關閥" 135; "啟動表示燈" 135 }.
AddHighExpansionZone: "防護區劃\n(高發泡)" 50×2 (size 8) { "區域變更" 110; "開口部自動關閉裝置" 110 (size 8) }.

// Radio communication aid
AddProtectionBox: "保護箱" 25×3 { "周圍狀況" 135; "外    形" 135; "標    示" 135 }.
AddRadioConnectorRow: "無線電接頭" 160.
AddAmplifierRow: "增  幅  器" 160.
AddDistributorRow: "分  配  器" 160.
AddAntennaRow: "天      線" 160.
AddLeakyCoaxCable: "洩波同軸電纜" 25×4 (size 8) { "支 撐 部" 135; "防濕措施" 135; "耐熱保護" 135; "可 撓 性" 135 }.
AddRadioConnectorRow2: "無 線 電 接 頭" 160.

// Emergency power outlet
AddProtectionBox2: "保 護 箱" 75×2 { "周圍狀況" 85; "外    形" 85 }.
AddPlugConnectorRow: "插 座 連 接 器" 160.
AddSwitchRow: "開 關 器" 160.
AddIndicatorLampRow: "表 示 燈" 160.
AddOutletRow: "插 座" 160.
AddSwitchRow2: "開 關 器" 160.
AddTerminalVoltage: "端子電壓" 75×2 { "單   相" 85; "三   相" 85 }.
AddPhaseRotationRow: "回  轉  相  位" 160.

// Smoke control, and the running checks that the standpipe pages share
AddSmokeVentRow: "排 煙 口" 160.
AddDuctRow: "風    管" 160.
AddMotorControlPanel2: "電動機的控制裝置" 25×6 (size 10) { "控制盤" 50×2 (size 10) { "周圍狀況" 85; "外    形" 85 }; "電 壓 表" 135; "各 開 關" 135; "標    示" 135; "預備品等" 135 }.
AddSmokeFanRow: "排 煙 機" 160.
AddDuctChecks: "風管" 25×3 { "支撐固定" 135; "防火閘門" 135; "接 續 部" 135 }.
AddSmokeFanChecks: "排煙機" 25×6 { "電動機" 25×4 { "回轉軸" 110; "軸承部" 110; "動力傳達裝置" 110; "本體" 110 }; "回轉葉片" 25×2 (size 6) { "回轉軸" 110; "軸承部" 110 } }.
AddStartupStateRow: "啟動狀況" 160.
AddRotationDirectionRow: "回轉方向" 160.
AddRunningCurrentRow: "運轉電流" 160.
AddRunningStateRow: "運轉狀況" 160.

// Foam equipment, performance and overall
AddFoamTank2: "泡沫原液槽" 50×3 (size 10) { "泡沫原液" 110; "壓 力 計" 110; "閥    類" 110 }.
AddFoamProportioner2: "混合裝置及加壓送液裝置" 50×2 (size 8) { "泡沫混合裝置" 110 (size 10); "加壓送水裝置" 110 (size 10) }.
AddFoamHoseCabinetChecks: "泡沫消防栓箱" 50×2 (size 10) { "水帶瞄子" 110; "開 關 閥" 110 }.
AddAlarmCheckValve2: "自動警報逆止閥等" 50×4 (size 10) { "閥本體" 110; "延遲裝置" 110; "壓力開關" 110; "音響警報裝置" 110 }.
AddInsulationResistance: "絕緣電阻值" 25×4 (size 10) { "電源回路" 135; "操作回路" 135; "表示燈回路" 135; "警報回路" 135 }.
AddHighExpansionZoneOverall: "防護區劃法(高發泡)" 160 (size 10).
AddEmergencyStopOverall: "警急停止裝置(高發泡)" 160 (size 10).
AddFixedSystemOverall: "固定式" 25×9 { "幫浦方式" 25×6 { "啟動性能" 25×4 { "加壓送水裝置" 85 (size 8); "表示、警報等" 85 (size 8); "運轉電流" 85; "運轉狀況" 85 }; "一齊開放閥" 110; "放射分佈" 110 }; "重力水箱方式" 50×3 { "表示警報等" 85; "一齊開放閥" 85; "放射分布等" 85 } }.
AddMobileSystemOverall: "移動式" 25×7 { "幫浦方式" 25×5 { "啟動性能" 25×4 { "加壓送水裝置" 85 (size 8); "表示、警報等" 85 (size 8); "運轉電流" 85; "運轉狀況" 85 }; "發泡倍率等" 110 }; "重力水箱方式" 50×2 (size 10) { "表示警報等" 85; "發泡倍率等" 85 } }.

// Carbon dioxide equipment, and the gas-agent blocks that the dry chemical and halon pages share
AddSelectorValve: "選擇閥" 25×3 { "本體" 50×2 { "外  形" 85; "標  示" 85 }; "開放裝置" 135 }.
AddPilotTubeCheckValve: "操作管．逆止閥" 160.
AddAlarmDeviceRow: "警報裝置" 160.
AddControlUnit: "控制裝置" 25×6 { "控制盤" 50×2 { "周圍狀況" 85; "外    形" 85 }; "電壓計" 135; "開關類" 135; "標  示" 135; "備用品等" 135 }.
AddDischargeLampRow: "放射表示燈" 160.
AddEmergencyPower: "緊急電源" 50×2 { "外  形" 110; "標  示" 110 }.
AddHoseReel: "皮管等" 50×2 { "周圍狀況" 110; "外    形" 110 }.
AddProtectedZone: "防護區劃" 50×2 { "區劃變更" 110; "開口部自動關閉裝置" 110 (size 8) }.
AddNozzles: "噴頭" 50×2 { "外    形" 110; "放射障礙" 110 }.
AddSignLampsRow: "標示燈及標示" 160.
AddCO2Storage: "二氧化碳滅火藥劑儲存容器" 25×8 (size 8) { "高壓式" 25×3 { "滅火藥劑量" 110; "容器閥開放裝置" 50×2 (size 8) { "電氣式" 60; "氣壓式" 60 } }; "低壓式" 25×4 { "滅火藥劑量" 110; "液面計及壓力表" 110 (size 10); "警報裝置等" 110; "自動冷涷機" 110 }; "連結管及集合管" 135 }.
AddPilotCylinder: "啟動用氣體容器" 50×2 (size 8) { "氣體量" 110; "容氣閥開放裝置" 110 (size 10) }.
AddSelectorValve2: "選擇閥" 25×3 { "閥本體" 135; "開放裝置" 60×2 (size 10) { "電氣式" 75; "氣壓式" 75 } }.
AddPilotTubeCheckValve2: "操作管及逆止閥" 160.
AddManualRelease: "啟動裝置" 25×7 { "手動啟動裝置" 25×4 (size 8) { "操  作  箱" 110; "警報用開關" 110; "按  鈕  等" 110; "標  示  燈" 110 }; "自動啟動裝置" 25×3 (size 8) { "火災探測裝置" 110; "切換裝置" 110; "切換表示燈" 110 } }.
AddAlarmDevice: "警報裝置" 25×2 (size 8) { "音響裝置" 135; "音聲警報" 135 }.
AddControlUnit2: "控製裝置" 25×7 { "開 關 類" 135; "遲延裝置" 135; "保險絲類" 135; "繼 電 器" 135; "標 示 燈" 135; "結線接續" 135; "接    地" 135 }.
AddDischargeLampRow2: "放射表示燈" 160.
AddEmergencyPower2: "緊急電源" 25×4 { "端子電壓" 135; "切換裝置" 135; "充電裝置" 135; "結線接續" 135 }.
AddHoseReel2: "皮管等" 25×4 { "皮管" 135; "管盤" 135; "噴嘴" 135; "噴嘴開關閥" 135 }.
AddProtectedZoneRow: "防護區劃" 160.
AddTotalFloodingOverall: "全區放射方式" 25×6 { "警報裝置" 135; "遲延裝置" 135; "開口部自動關閉裝置" 135 (size 10); "啟動裝置,選擇閥" 135 (size 10); "二氧化碳無洩漏" 135; "放射表示燈 " 135 }.
AddCO2LocalApplicationOverall: "局部放出方式" 25×3 (size 8) { "警報裝置" 135; "啟動裝置．選擇閥" 135 (size 10); "二氧化碳無洩漏" 135 }.
AddCO2MobileOverall: "移動式" 25×2 (size 8) { "瞄子開關閥" 135; "二氧化碳無洩漏" 135 }.

// Dry chemical and halon equipment
AddStoredPressureContainers: "蓄壓式滅火藥劑儲存容器等" 25×6 (size 8) { "滅火藥劑儲存容器" 50×3 (size 8) { "外    形" 85; "設置狀況" 85; "標    示" 85 }; "容器閥等" 135; "壓力計" 135; "閥類" 135 }.
AddGasPressurizedContainers: "加壓式滅火藥劑儲存容器等" 25×14 { "滅火藥劑儲存容器" 25×4 (size 8) { "外    形" 110; "設置狀況" 110; "標    示" 110; "安全裝置" 110 }; "放出閥" 135; "閥  類" 135; "加壓氣體容器等" 25×6 (size 10) { "加壓氣體容器" 25×3 (size 8) { "外形" 85; "設置狀況" 85; "標示" 85 }; "容器閥等" 110; "容器閥開放裝置" 110 (size 10); "壓力調整器" 110 }; "連結管 集合管" 135; "定壓動作裝置" 135 }.
AddPilotCylinder2: "啟動用氣體容器等" 25×4 (size 8) { "啟動用氣體 容 器" 50×2 (size 8) { "外    形" 85; "標    示" 85 }; "容器閥等" 135; "容器閥開放裝置" 135 }.
AddStartingDevices2: "啟動裝置" 25×5 { "手動啟動裝置" 50×3 { "周圍狀況" 85; "外    形" 85; "電源表示燈" 85 }; "自動啟動裝置" 50×2 { "火災探測裝置" 85 (size 10); "切換裝置" 85 } }.
AddStoredPressureContainerChecks: "蓄壓式滅火\n設備儲存容器" 75×2 (size 8) { "滅火藥劑量" 85; "壓力計" 85 }.
AddGasPressurizedContainerChecks: "加壓式滅火藥劑儲存容器等" 25×9 (size 8) { "滅火藥劑量" 135 (size 10); "放出閥" 135; "閥類等" 135; "加壓用氣體容器" 25×4 (size 8) { "氣體量" 110; "容 器 閥開放裝置" 50×2 (size 8) { "電氣式" 60; "氣壓式" 60 }; "壓力調整器" 110 }; "連結管  集合管" 135; "定壓動作裝置" 135 }.
AddMobileSystem: "移動式" 160.
AddTotalFloodingOverall2: "全區放射方式" 25×6 { "警報裝置" 135; "遲延裝置" 135; "開口部自動關閉裝置" 135 (size 10); "啟動裝置及選擇閥" 135 (size 10); "試驗氣體有無洩漏" 135; "放射表示燈 " 135 }.
AddLocalApplicationOverall: "局部放出方式" 25×3 (size 8) { "警報裝置" 135; "啟動裝置．選擇閥" 135 (size 10); "試驗氣體有無洩漏" 135 }.
AddStoredPressureContainers2: "蓄壓式滅火藥劑儲存容器等" 25×6 (size 8) { "滅火藥劑儲存容器" 50×3 (size 8) { "外    形" 85; "設置狀況" 85; "標    示" 85 }; "容器閥等" 135; "容器閥開放裝置" 135; "連結管‧集合管" 135 }.
AddGasPressurizedContainers2: "加壓式滅火藥劑儲存容器等" 25×13 { "滅火藥劑儲存容器" 25×4 (size 8) { "外    形" 110; "設置狀況" 110; "標    示" 110; "安全裝置" 110 }; "放出閥" 135; "閥  類" 135; "加壓氣體容器等" 25×6 (size 10) { "加壓氣體容器" 25×3 (size 8) { "外形" 85; "設置狀況" 85; "標示" 85 }; "容器閥等" 110; "容器閥開放裝置" 110 (size 10); "壓力調整器" 110 }; "連結管 集合管" 135 }.
AddStoredPressureContainerChecks2: " 蓄壓式滅火藥劑儲存容器" 50×3 (size 8) { "滅火藥劑量" 110; " 容器閥開放裝置" 60×2 (size 8) { "電氣式" 50; "氣壓式" 50 } }.
AddGasPressurizedContainerChecks2: "加壓式滅火藥劑儲存容器等" 25×8 (size 8) { "滅火藥劑量" 135 (size 8); "放出閥" 135; "閥類等" 135; "加壓用氣體容器" 25×4 (size 8) { "氣體量" 110; "容器閥裝置" 50×2 (size 8) { "電氣式" 60; "氣壓式" 60 }; "壓力調整器" 110 }; "連結管集合管" 135 }.

// Automatic fire alarm equipment
AddBackupPower: " 預備電源、緊急電源(內藏型)" 100×2 (size 8) { "外  形" 60; "標  示" 60 }.
AddAlarmPanel: "受信總機等" 25×7 { "周圍狀況" 135; "外    形" 135; "表示裝置" 135; "電 壓 表" 135; "開    關" 135; "標    示" 135; "預備零件" 135 }.
AddDetectors: "探測器" 25×5 { "外      形" 135; "警戒狀況" 25×4 { "未警戒部分" 110; "感知區域" 110; "適應性" 110; "性能障礙" 110 } }.
AddManualCallPoint: "手動報警機" 25×2 (size 8) { "周圍狀況" 135; "外    形" 135 }.
AddSounder: "音響裝置" 50×2 { "外    形" 110; "裝置狀態" 110 }.
AddBackupPowerChecks: "預備電源緊急電源(內藏型)" 75×4 { "端子電壓" 85; "切換裝置" 85; "充電裝置" 85; "結線接續" 85 }.
AddAlarmPanelChecks: "受信機及中繼器" 25×10 { "開 關 類" 135; "保 險 絲" 135; "繼 電 器" 135; "表 示 燈" 135; "通話裝置" 135; "結線接續" 135; "接    地" 135; "附屬裝置" 135; "火災表示" 135; "回路導通" 135 }.
AddDetectorChecks: "探測器" 25×12 { "感熱式" 25×7 { "局限型" 25×3 { "差動式" 85; "定溫式" 85; "補償式" 85 }; "分佈型" 25×3 { "空氣管式" 85; "熱電偶式" 85; "熱半導體式" 85 }; "定溫式線型" 110 }; "偵煙式" 25×3 { "局限型" 50×2 { "離子式" 60; "光電式" 60 }; "光電式分離型" 110 }; "火焰式探測器" 135; "多信號探測器" 135 }.
AddManualCallPointRow: "手動報警機" 160.
AddSounderChecks: "音響裝置" 50×2 { "音量等" 110; "鳴動方式" 110 }.
AddAccumulationRow: "蓄積性能" 160.
AddTwoSignalRow: "二信號性能" 160.
AddLocalSounderPressureRow: "地區音響裝置之音壓" 160.
AddSmokeDetectorSensitivityRow: "偵煙式探測器之感度" 160.
AddSimultaneousOperationRow: "同時動作" 160.
AddOverallOperationRow: "綜合動作" 160.

// Gas leak alarm equipment
AddGasAlarmPanel: "受信機中繼器" 25×7 { "周圍狀況" 135; "外    形" 135; "警報分區之表示裝置" 135 (size 10); "電 壓 表" 135; "開 關 類" 135; "標    示" 135; "預備零件" 135 }.
AddGasAlarmDevices: "警報裝置" 25×3 (size 10) { "瓦斯漏氣表示燈" 135; "檢知區域警報裝置" 50×2 (size 10) { "外形" 85; "裝置狀態" 85 } }.
AddGasAlarmPanelChecks: "受信機及中繼器" 25×11 { "開 關 類" 135; "保險絲類" 135; "繼 電 器" 135; "表 示 燈" 135; "通話裝置" 135; "結線接續" 135; "接    地" 135; "附屬裝置" 135; "瓦斯漏氣表示" 135; "回路導通" 135; "故障表示" 135 }.
AddGasDetectorRow: "瓦斯漏氣檢知器" 160.
AddZoneAlarmRow: "檢知區域警報裝置" 160.
AddGasAlarmDeviceChecks: "警報裝置" 25×3 (size 10) { "瓦斯漏氣表示燈" 135; "檢知區域警報裝置" 50×2 (size 10) { "音壓" 85; "鳴動區域" 85 } }.

// Emergency broadcast equipment
AddBuiltInEmergencyPower: "緊急電源\n(內藏型)" 75×2 { "外形" 85; "標示" 85 }.
AddAmplifierConsole: "擴音機、操作裝置及遠隔操作裝置" 75×7 { "周圍狀況" 85; "外形" 85; "電壓表" 85; "開關類" 85; "保護板" 85; "標示" 85; "預備品" 85 }.
AddBroadcastStarter: "啟動裝置" 75×2 { "周圍狀況" 85; "外    形" 85 }.
AddSpeakers: "揚 聲 器" 75×2 { "外    形" 85; "裝置狀態" 85 }.
AddBuiltInEmergencyPowerChecks: "緊急電源\n(內藏型)" 75×4 { "端子電壓" 85; "切換裝置" 85; "充電裝置" 85; "結線接續" 85 }.
// "二台以上之操作裝置及遠隔操作裝置" is set at size 6: at size 8 its three lines overflow its row.
AddAmplifierConsoleChecks: "擴音機、操作裝置及遠隔操作裝置" 75×13 { "開關類" 85; "保險絲" 85; "繼電器" 85; "計器類" 85; "標示" 85; "結線接續" 85; "接地" 85; "回路選擇" 85; "二台以上之操作裝置及遠隔操作裝置" 85 (size 6); "遠隔操作裝置" 85 (size 10); "緊急廣播切換" 85 (size 10); "回路短路" 85; "麥克風" 85 }.
AddBroadcastStarterChecks: "啟動裝置" 25×3 (size 8) { "手動按扭裝置" 135; "緊急電話" 135; "與火警警報設備之連動" 135 (size 10) }.
AddSpeakerChecks: "揚聲器" 25×3 { "音量等" 135; "鳴動方式" 135; "音量調整器" 135 }.
AddSpeakerPressureRow: "揚聲器之音壓" 160.

// Evacuation equipment
AddEvacuationSurroundings: "周圍狀況" 25×5 { "設  置  地  點" 135; "操  作  面  積" 135; "開    口    部" 135; "下  降  空  間" 135; "避  難  空  地" 135 }.
AddEvacuationSignRow: "標             示" 160.
AddEquipmentBodyRow: "器   具   本   體" 160.
AddFixingRow: "支固器具（固定架）及固定部" 160 (size 8).
AddStorageStateRow: "收  藏  狀  況" 160.

// Fire water tank
AddPipingChecks2: "配管" 25×3 { "開 關 閥" 135; "過濾裝置" 135; "排 放 管" 135 }.
AddPumpPerformance2: "幫浦方式" 25×5 { "啟動性能" 25×4 { "加壓送水裝置" 110; "表示、警報等" 110; "運轉電流" 110; "運轉狀況" 110 }; "出水量" 135 }.

// Standpipe equipment
AddRelayTank: "中繼水箱等" 75×3 { "中繼水箱" 85; "水 位 計" 85; "閥    類" 85 }.
AddHoseBox2: "水帶箱等" 25×5 { "水帶箱" 50×2 { "周圍狀況" 85; "外    形" 85 }; "水帶及瞄子" 135; "出水口" 50×2 { "周圍狀況" 85; "外    形" 85 } }.
AddStarterRow: "啟 動 裝 置" 160.
AddPrimingUnit2: "呼水裝置" 75×2 { "呼水槽" 85; "閥  類" 85 }.
AddHoseBoxChecks: "水帶箱等" 75×2 { "水帶瞄子" 85; "開 關 閥" 85 }.
AddRelayTankChecks: "中繼水箱" 25×4 { "水          質" 135; "給  水  裝  置" 135; "水    位    計" 135; "閥          類" 135 }.
AddStarterRow2: "啟 動 裝 置" 160.
AddPumpUnit2: "加壓送水裝置" 25×9 { "電動機" 25×4 { "回轉軸" 110; "軸承部" 110; "軸接頭" 110; "本  體" 110 }; "幫浦" 25×5 { "回轉軸" 110; "軸承部" 110; "底  部" 110; "連成表及壓力表" 110 (size 8); "性  能" 110 } }.
AddPrimingValves2: "呼水裝置" 25×3 (size 10) { "閥 類" 135; "自動給水裝置" 135; "減水警報裝置" 135 }.
AddPipingRow2: "配             管" 160.
AddPressureUnitRow2: "加壓送水裝置" 160.
AddShutoffPressureRow: "全  閉  壓  力" 160.

)ccm";
