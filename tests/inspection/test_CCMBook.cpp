// The inspection book's page descriptions: every template, row-group builder and page laid
// out with the recording controller, against the editor counts and numbers the forms state,
// and against the geometry every check table keeps (cells tile the 675-pixel page).
#include "inspection/uCCMBook.h"
#include "inspection/uCCMBookTexts.h"
#include "inspection/uCCMNotation.h"
#include "lib/uMemDataSet.h"
#include "platform/ui/TwoPhase.h"
#include "tests/inspection/CCMPageCheck.h"
#include "tests/inspection/RecordingControler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace ccmcheck;

namespace {

// A book whose layout is a callback.
class ProbeBook : public TCCMBook {
 public:
  // The second base argument is the page data set: the page-note test passes its record here for
  // AddPageNote to read, and every other probe passes null.
  explicit ProbeBook(std::function<void(TCCMBook&, TEBookControler&)> body,
                     data::TClientDataSet* page = nullptr)
      : TCCMBook(nullptr, page, nullptr), FBody(std::move(body)) {}
  // Sets the width to 675 before running the callback, so every probe lays out on the same
  // 675-pixel page whose rows the checks below expect to end and wrap at that edge.
  void CreateControls() override {
    Controler()->nMaxWidth = 675;
    FBody(*this, *Controler());
  }

 private:
  // The layout callback receives the book, for templates and builders, and the controller, for raw
  // editor and label calls placed around them.
  std::function<void(TCCMBook&, TEBookControler&)> FBody;
};

// Wraps a layout callback in a ProbeBook so each test can lay out a few calls without a page
// description.
std::unique_ptr<TEBook> probe(std::function<void(TCCMBook&, TEBookControler&)> body) {
  return std::make_unique<ProbeBook>(std::move(body));
}

// Lays out a named template or builder on a 675-pixel page from the top left corner.
void LayOut(TEBookRecordingControler& c, const QString& name, const std::vector<int>& args = {}) {
  // The lambda captures name and args by reference, so the book has to be laid out within this
  // call, while both are still alive.
  c.LoadEBook(probe([&](TCCMBook& b, TEBookControler&) { b.Add(name, args); }));
}

// The editors of a result row, one per template cell.
struct Cell {
  // The editor call kind the recording controller must log for this cell.
  TEBookCallKind kind;
  int width;
};
// The four result-row editors: 200 + 45 + 180 + 90 = 515 pixels, which fills a 675-pixel page
// after a 160-pixel caption column.
const Cell kResultRow[] = {{TEBookCallKind::FullEditText, 200},
                           {TEBookCallKind::ComboBox, 45},
                           {TEBookCallKind::FullEditText, 180},
                           {TEBookCallKind::FullEditText, 90}};
// Left edges of those editors behind the 160-pixel captions: 160, 160+200 = 360, 360+45 = 405,
// 405+180 = 585, and 585+90 ends at 675.
const int kResultLefts[] = {160, 360, 405, 585};

// Check items of every row-group builder, as the equipment tables list them.
const std::map<QString, int> kBuilderRows = {
    {"AddWaterSourceTank", 4}, {"AddMotorControlPanel", 6}, {"AddPressureSwitchUnit", 2},
    {"AddPressureUnitRow", 1}, {"AddPrimingUnit", 2}, {"AddPipingRow", 1},
    {"AddHydrantCabinet", 7}, {"AddWaterSourceChecks", 4}, {"AddMotorControlRow", 6},
    {"AddStartingUnit", 2}, {"AddPumpUnit", 12}, {"AddPrimingValves", 4}, {"AddPipingChecks", 3},
    {"AddHydrantCabinetChecks", 4}, {"AddSeismicRow", 1}, {"AddPumpPerformance", 6},
    {"AddGravityTankPerformance", 2}, {"AddHoseBox", 6}, {"AddOutdoorHydrantChecks", 2},
    {"AddStartingDevices", 6}, {"AddPipingAppearance", 2}, {"AddSiameseConnectionAppearance", 2},
    {"AddSiameseConnectionAppearance2", 2}, {"AddSprinklerHeads", 3}, {"AddAlarmCheckValve", 3},
    {"AddCircuitRows", 4}, {"AddDelugeValve", 1}, {"AddAuxSprinklerCabinet", 6},
    {"AddStartingDevicesWithDetectors", 3}, {"AddSprinklerPipingChecks", 4},
    {"AddSiameseConnection", 1}, {"AddAlarmCheckValveChecks", 5}, {"AddDelugeValve2", 1},
    {"AddAuxSprinklerCabinetChecks", 2}, {"AddClosedSprinklerOverall", 7},
    {"AddOpenSprinklerOverall", 7}, {"AddAuxSprinklerOverall", 10}, {"AddSprayNozzles", 3},
    {"AddDrainage", 2}, {"AddDrainageChecks", 2}, {"AddSprayPumpOverall", 6},
    {"AddSprayGravityTankOverall", 3}, {"AddFoamTank", 4}, {"AddFoamProportioner", 1},
    {"AddFoamOutlets", 3}, {"AddFoamHoseCabinet", 6}, {"AddHighExpansionZone", 2},
    {"AddProtectionBox", 3}, {"AddRadioConnectorRow", 1}, {"AddAmplifierRow", 1},
    {"AddDistributorRow", 1}, {"AddAntennaRow", 1}, {"AddLeakyCoaxCable", 4},
    {"AddRadioConnectorRow2", 1}, {"AddProtectionBox2", 2}, {"AddPlugConnectorRow", 1},
    {"AddSwitchRow", 1}, {"AddIndicatorLampRow", 1}, {"AddOutletRow", 1}, {"AddSwitchRow2", 1},
    {"AddTerminalVoltage", 2}, {"AddPhaseRotationRow", 1}, {"AddSmokeVentRow", 1},
    {"AddDuctRow", 1}, {"AddMotorControlPanel2", 6}, {"AddSmokeFanRow", 1}, {"AddDuctChecks", 3},
    {"AddSmokeFanChecks", 6}, {"AddStartupStateRow", 1}, {"AddRotationDirectionRow", 1},
    {"AddRunningCurrentRow", 1}, {"AddRunningStateRow", 1}, {"AddFoamTank2", 3},
    {"AddFoamProportioner2", 2}, {"AddFoamHoseCabinetChecks", 2}, {"AddAlarmCheckValve2", 4},
    {"AddInsulationResistance", 4}, {"AddHighExpansionZoneOverall", 1},
    {"AddEmergencyStopOverall", 1}, {"AddFixedSystemOverall", 9}, {"AddMobileSystemOverall", 7},
    {"AddSelectorValve", 3}, {"AddPilotTubeCheckValve", 1}, {"AddAlarmDeviceRow", 1},
    {"AddControlUnit", 6}, {"AddDischargeLampRow", 1}, {"AddEmergencyPower", 2},
    {"AddHoseReel", 2}, {"AddProtectedZone", 2}, {"AddNozzles", 2}, {"AddSignLampsRow", 1},
    {"AddCO2Storage", 8}, {"AddPilotCylinder", 2}, {"AddSelectorValve2", 3},
    {"AddPilotTubeCheckValve2", 1}, {"AddManualRelease", 7}, {"AddAlarmDevice", 2},
    {"AddControlUnit2", 7}, {"AddDischargeLampRow2", 1}, {"AddEmergencyPower2", 4},
    {"AddHoseReel2", 4}, {"AddProtectedZoneRow", 1}, {"AddTotalFloodingOverall", 6},
    {"AddCO2LocalApplicationOverall", 3}, {"AddCO2MobileOverall", 2},
    {"AddStoredPressureContainers", 6}, {"AddGasPressurizedContainers", 14},
    {"AddPilotCylinder2", 4}, {"AddStartingDevices2", 5}, {"AddStoredPressureContainerChecks", 2},
    {"AddGasPressurizedContainerChecks", 9}, {"AddMobileSystem", 1},
    {"AddTotalFloodingOverall2", 6}, {"AddLocalApplicationOverall", 3},
    {"AddStoredPressureContainers2", 6}, {"AddGasPressurizedContainers2", 13},
    {"AddStoredPressureContainerChecks2", 3}, {"AddGasPressurizedContainerChecks2", 8},
    {"AddBackupPower", 2}, {"AddAlarmPanel", 7}, {"AddDetectors", 5}, {"AddManualCallPoint", 2},
    {"AddSounder", 2}, {"AddBackupPowerChecks", 4}, {"AddAlarmPanelChecks", 10},
    {"AddDetectorChecks", 12}, {"AddManualCallPointRow", 1}, {"AddSounderChecks", 2},
    {"AddAccumulationRow", 1}, {"AddTwoSignalRow", 1}, {"AddLocalSounderPressureRow", 1},
    {"AddSmokeDetectorSensitivityRow", 1}, {"AddSimultaneousOperationRow", 1},
    {"AddOverallOperationRow", 1}, {"AddGasAlarmPanel", 7}, {"AddGasAlarmDevices", 3},
    {"AddGasAlarmPanelChecks", 11}, {"AddGasDetectorRow", 1}, {"AddZoneAlarmRow", 1},
    {"AddGasAlarmDeviceChecks", 3}, {"AddBuiltInEmergencyPower", 2}, {"AddAmplifierConsole", 7},
    {"AddBroadcastStarter", 2}, {"AddSpeakers", 2}, {"AddBuiltInEmergencyPowerChecks", 4},
    {"AddAmplifierConsoleChecks", 13}, {"AddBroadcastStarterChecks", 3}, {"AddSpeakerChecks", 3},
    {"AddSpeakerPressureRow", 1}, {"AddEvacuationSurroundings", 5}, {"AddEvacuationSignRow", 1},
    {"AddEquipmentBodyRow", 1}, {"AddFixingRow", 1}, {"AddStorageStateRow", 1},
    {"AddPipingChecks2", 3}, {"AddPumpPerformance2", 5}, {"AddRelayTank", 3}, {"AddHoseBox2", 5},
    {"AddStarterRow", 1}, {"AddPrimingUnit2", 2}, {"AddHoseBoxChecks", 2},
    {"AddRelayTankChecks", 4}, {"AddStarterRow2", 1}, {"AddPumpUnit2", 9},
    {"AddPrimingValves2", 3}, {"AddPipingRow2", 1}, {"AddPressureUnitRow2", 1},
    {"AddShutoffPressureRow", 1}, {"AddRunningCurrentRow", 1},
};

// Where the equipment tables say each builder is used: page and section (A appearance, P
// performance, O overall).
const std::map<QString, const char*> kBuilderUse = {
    {"AddWaterSourceTank", "2A 3A 4A 5A 6A 22A 48A 49A 52A"},
    {"AddMotorControlPanel", "2A 3A 4A 5A 6A 22A 48A 49A 52A"},
    {"AddPressureSwitchUnit", "2A 48A"},
    {"AddPressureUnitRow", "2A 3A 4A 5A 6A 16A 22A 48A 49A 50A 52A"},
    {"AddPrimingUnit", "2A 3A 4A 5A 6A 22A 48A 49A 52A"},
    {"AddPipingRow", "2A 3A 6A 7A 8A 9A 16A 22A 24A 48A 49A 50A 52A"},
    {"AddHydrantCabinet", "2A 48A"}, {"AddWaterSourceChecks", "2P 3P 4P 5P 6P 22P 48P 49P 52P"},
    {"AddMotorControlRow", "2P 3P 4P 5P 6P 16P 18P 22P 48P 49P 50P 52P"},
    {"AddStartingUnit", "2P 3P 48P 49P"}, {"AddPumpUnit", "2P 3P 4P 6P 48P 49P"},
    {"AddPrimingValves", "2P 3P 4P 5P 6P 17P 22P 48P 49P 52P"},
    {"AddPipingChecks", "2P 3P 6P 22P 48P 49P 52P"}, {"AddHydrantCabinetChecks", "2P"},
    {"AddSeismicRow", "2P 3P 4P 5P 6P 7P 8P 9P 17P 22P 24P 48P 49P 52P"},
    {"AddPumpPerformance", "2O 3O 48O 49O"}, {"AddGravityTankPerformance", "2O 3O 48O 49O"},
    {"AddHoseBox", "3A 49A"}, {"AddOutdoorHydrantChecks", "3P"},
    {"AddStartingDevices", "4A 5A 6A 22A 52A"}, {"AddPipingAppearance", "4A 5A"},
    {"AddSiameseConnectionAppearance", "4A 5A"}, {"AddSiameseConnectionAppearance2", "16A 50A"},
    {"AddSprinklerHeads", "4A"}, {"AddAlarmCheckValve", "4A 5A 6A 22A 52A"},
    {"AddCircuitRows", "45A 58A"}, {"AddDelugeValve", "4A 5A 6A 22A 52A"},
    {"AddAuxSprinklerCabinet", "4A"}, {"AddStartingDevicesWithDetectors", "4P 5P 6P"},
    {"AddSprinklerPipingChecks", "4P"}, {"AddSiameseConnection", "4P 5P 16P 50P"},
    {"AddAlarmCheckValveChecks", "4P"}, {"AddDelugeValve2", "4P 5P 6P 22P 52P"},
    {"AddAuxSprinklerCabinetChecks", "4P"}, {"AddClosedSprinklerOverall", "4O"},
    {"AddOpenSprinklerOverall", "4O"}, {"AddAuxSprinklerOverall", "4O"}, {"AddSprayNozzles", "5A"},
    {"AddDrainage", "5A"}, {"AddDrainageChecks", "5P"}, {"AddSprayPumpOverall", "5O"},
    {"AddSprayGravityTankOverall", "5O"}, {"AddFoamTank", "6A 22A 52A"},
    {"AddFoamProportioner", "6A 22A 52A"}, {"AddFoamOutlets", "6A 22A 52A"},
    {"AddFoamHoseCabinet", "6A 22A 52A"}, {"AddHighExpansionZone", "6A 22A 52A"},
    {"AddProtectionBox", "19A"}, {"AddRadioConnectorRow", "19A"}, {"AddAmplifierRow", "19A"},
    {"AddDistributorRow", "19A"}, {"AddAntennaRow", "19A"}, {"AddLeakyCoaxCable", "19A"},
    {"AddRadioConnectorRow2", "19P"}, {"AddProtectionBox2", "20A"}, {"AddPlugConnectorRow", "20A"},
    {"AddSwitchRow", "20A"}, {"AddIndicatorLampRow", "12A 20A"}, {"AddOutletRow", "20P"},
    {"AddSwitchRow2", "20P"}, {"AddTerminalVoltage", "20P"}, {"AddPhaseRotationRow", "20P"},
    {"AddSmokeVentRow", "18A"}, {"AddDuctRow", "18A"}, {"AddMotorControlPanel2", "16A 18A 50A"},
    {"AddSmokeFanRow", "18A"}, {"AddDuctChecks", "18P"}, {"AddSmokeFanChecks", "18P"},
    {"AddStartupStateRow", "18O"}, {"AddRotationDirectionRow", "18O"},
    {"AddRunningCurrentRow", "16O 18O 50O"}, {"AddRunningStateRow", "16O 18O 50O"},
    {"AddFoamTank2", "6P 22P 52P"}, {"AddFoamProportioner2", "6P 22P 52P"},
    {"AddFoamHoseCabinetChecks", "6P 22P"}, {"AddAlarmCheckValve2", "6P 22P 52P"},
    {"AddInsulationResistance", "45P 58P"}, {"AddHighExpansionZoneOverall", "6P 22P 52P"},
    {"AddEmergencyStopOverall", "6P 22P 52P"}, {"AddFixedSystemOverall", "6O 22O 52O"},
    {"AddMobileSystemOverall", "6O 22O 52O"}, {"AddSelectorValve", "7A 8A 9A 24A"},
    {"AddPilotTubeCheckValve", "7A 8A 9A 24A"}, {"AddAlarmDeviceRow", "7A 8A 9A 24A"},
    {"AddControlUnit", "7A 8A 9A 24A"}, {"AddDischargeLampRow", "7A 8A 9A 24A"},
    {"AddEmergencyPower", "7A 8A 9A 24A"}, {"AddHoseReel", "7A 8A 9A 24A"},
    {"AddProtectedZone", "7A 8A 9A 24A"}, {"AddNozzles", "7A 8A 9A 24A"},
    {"AddSignLampsRow", "7A 8A 9A 24A"}, {"AddCO2Storage", "7P"},
    {"AddPilotCylinder", "7P 8P 9P 24P"}, {"AddSelectorValve2", "7P 8P 9P 24P"},
    {"AddPilotTubeCheckValve2", "7P 8P 9P 24P"}, {"AddManualRelease", "7P 8P 9P 24P"},
    {"AddAlarmDevice", "7P 8P 9P 24P"}, {"AddControlUnit2", "7P 8P 9P 24P"},
    {"AddDischargeLampRow2", "7P 8P 9P 24P"}, {"AddEmergencyPower2", "7P 8P 9P 24P"},
    {"AddHoseReel2", "7P 8P 9P 24P"}, {"AddProtectedZoneRow", "7P 8P 9P 24P"},
    {"AddTotalFloodingOverall", "7O"}, {"AddCO2LocalApplicationOverall", "7O"},
    {"AddCO2MobileOverall", "7O"}, {"AddStoredPressureContainers", "8A"},
    {"AddGasPressurizedContainers", "8A"}, {"AddPilotCylinder2", "8A 9A 24A"},
    {"AddStartingDevices2", "8A"}, {"AddStoredPressureContainerChecks", "8P"},
    {"AddGasPressurizedContainerChecks", "8P"}, {"AddMobileSystem", "8O 9O 24O"},
    {"AddTotalFloodingOverall2", "9O 24O"}, {"AddLocalApplicationOverall", "8O 9O 24O"},
    {"AddStoredPressureContainers2", "9A 24A"}, {"AddGasPressurizedContainers2", "9A 24A"},
    {"AddStoredPressureContainerChecks2", "9P 24P"},
    {"AddGasPressurizedContainerChecks2", "9P 24P"}, {"AddBackupPower", "10A 11A"},
    {"AddAlarmPanel", "10A"}, {"AddDetectors", "10A 11A"}, {"AddManualCallPoint", "10A"},
    {"AddSounder", "10A"}, {"AddBackupPowerChecks", "10P"}, {"AddAlarmPanelChecks", "10P"},
    {"AddDetectorChecks", "10P"}, {"AddManualCallPointRow", "10P"}, {"AddSounderChecks", "10P"},
    {"AddAccumulationRow", "10P"}, {"AddTwoSignalRow", "10P"},
    {"AddLocalSounderPressureRow", "10O"}, {"AddSmokeDetectorSensitivityRow", "10O"},
    {"AddSimultaneousOperationRow", "10O 11O"}, {"AddOverallOperationRow", "10O 11O 12O"},
    {"AddGasAlarmPanel", "11A"}, {"AddGasAlarmDevices", "11A"}, {"AddGasAlarmPanelChecks", "11P"},
    {"AddGasDetectorRow", "11P"}, {"AddZoneAlarmRow", "11O"}, {"AddGasAlarmDeviceChecks", "11P"},
    {"AddBuiltInEmergencyPower", "12A"}, {"AddAmplifierConsole", "12A"},
    {"AddBroadcastStarter", "12A"}, {"AddSpeakers", "12A"},
    {"AddBuiltInEmergencyPowerChecks", "12P"}, {"AddAmplifierConsoleChecks", "12P"},
    {"AddBroadcastStarterChecks", "12P"}, {"AddSpeakerChecks", "12P"},
    {"AddSpeakerPressureRow", "12O"}, {"AddEvacuationSurroundings", "14A 46A"},
    {"AddEvacuationSignRow", "14A 46A"}, {"AddEquipmentBodyRow", "14P 46P"},
    {"AddFixingRow", "14P 46P"}, {"AddStorageStateRow", "14P 46P"}, {"AddPipingChecks2", "17P"},
    {"AddPumpPerformance2", "17O"}, {"AddRelayTank", "16A 50A"}, {"AddHoseBox2", "16A 50A"},
    {"AddStarterRow", "16A 50A"}, {"AddPrimingUnit2", "16A 50A"}, {"AddHoseBoxChecks", "16P"},
    {"AddRelayTankChecks", "16P 50P"}, {"AddStarterRow2", "16P 50P"}, {"AddPumpUnit2", "16P 50P"},
    {"AddPrimingValves2", "16P 50P"}, {"AddPipingRow2", "16P 50P"},
    {"AddPressureUnitRow2", "16O 50O"}, {"AddShutoffPressureRow", "16O 50O"},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Templates

TEST(CCMTemplates, MakeTheEditorsTheirTablesState) {
  // One template and its expected output: editor count and rows used when laid out alone.
  struct Case {
    const char* name;
    std::vector<int> args;
    int editors;
    int rows;  // rows the template takes when laid out from the left edge
  };
  // Header templates are called without arguments; AddEmptyBlock makes nothing and leaves the pen
  // where it was, so it takes 0 rows.
  const Case cases[] = {
      {"AddResultHeader", {}, 0, 2},      {"AddSignResultHeader", {}, 0, 2},
      {"AddEquipmentHeader", {}, 4, 2},   {"AddGasAlarmHeader", {}, 4, 2},
      {"AddBroadcastHeader", {}, 4, 2},   {"AddRadioEquipmentHeader", {}, 6, 2},
      {"AddFireAlarmPanelHeader", {}, 3, 2}, {"AddEvacuationEquipmentHeader", {}, 3, 3},
      {"AddAppearanceHeading", {}, 0, 1}, {"AddPerformanceHeading", {}, 0, 1},
      {"AddOverallHeading", {}, 0, 1},    {"AddInstrumentTable", {}, 24, 4},
      {"AddEmptyBlock", {}, 0, 0},
  };
  // Collects the names checked here, so the last loop can require that every template the notation
  // knows is tested somewhere in this file.
  std::set<QString> seen;
  for (const Case& t : cases) {
    // A fresh controller per case keeps editor numbering and pen position from carrying over
    // between templates.
    TEBookRecordingControler c;
    LayOut(c, t.name, t.args);
    // Seq() is the count of editors made so far, which for a single template is its own editor
    // count.
    EXPECT_EQ(c.Seq(), t.editors) << t.name;
    // X back at 0 means the template filled its last row to the page edge and the pen wrapped to
    // the next line.
    EXPECT_EQ(c.X, 0) << t.name;
    // With X at 0, Y records how many whole rows the template took; AddInstrumentTable, for
    // example, takes 4.
    EXPECT_EQ(c.Y, t.rows * kPitch) << t.name;
    // GeometryFaults lists overlaps and overruns among the recorded cells; an empty list means the
    // template stays within the 675-pixel page.
    EXPECT_TRUE(GeometryFaults(c).empty()) << t.name;
    seen.insert(t.name);
  }
  // The three result-row templates take a height argument and are checked in the next test, so
  // they are only marked as covered here.
  for (const char* row : {"AddResultRow", "AddJudge6Row", "AddJudge8Row"}) seen.insert(row);
  // Every template written in the notation is covered here.
  for (const QString& name : TCCMBook::TemplateNames()) EXPECT_TRUE(seen.count(name)) << qPrintable(name);
}

// Each case lays out a 160-pixel caption h rows high and then the row template beside it, so the
// row must fill the remaining 515 pixels.
TEST(CCMTemplates, RowsFillTheResultColumnsAtTheirHeight) {
  struct Case {
    const char* name;
    int h;
    std::vector<Cell> cells;
  };
  // Short aliases: J for the judgment combo boxes, T for free-text editors.
  const TEBookCallKind J = TEBookCallKind::ComboBox, T = TEBookCallKind::FullEditText;
  // Widths sum to 515 in every case: 200+45+180+90; 6×45+155+90; 8×35+145+90.
  const Case cases[] = {
      {"AddResultRow", 1, {{T, 200}, {J, 45}, {T, 180}, {T, 90}}},
      {"AddResultRow", 2, {{T, 200}, {J, 45}, {T, 180}, {T, 90}}},
      {"AddJudge6Row", 2, {{J, 45}, {J, 45}, {J, 45}, {J, 45}, {J, 45}, {J, 45}, {T, 155}, {T, 90}}},
      {"AddJudge8Row", 1,
       {{J, 35}, {J, 35}, {J, 35}, {J, 35}, {J, 35}, {J, 35}, {J, 35}, {J, 35}, {T, 145}, {T, 90}}},
  };
  for (const Case& t : cases) {
    TEBookRecordingControler c;
    // The caption comes first so the template is placed where a real check item puts it, after the
    // label column.
    c.LoadEBook(probe([&](TCCMBook& b, TEBookControler& k) {
      k.BorderLabel(160, t.h, "caption", false);
      b.Add(t.name, {t.h});
    }));
    // Editors() keeps only the editor calls, in the order they were made; labels and line feeds
    // are left out.
    const auto e = c.Editors();
    ASSERT_EQ(e.size(), t.cells.size()) << t.name;
    for (size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i].Kind, t.cells[i].kind) << t.name << " " << i;
      EXPECT_EQ(e[i].Width, t.cells[i].width) << t.name << " " << i;
      // Every editor of a row gets the row's height argument h, so a two-row item has two-row
      // editors throughout.
      EXPECT_EQ(e[i].Rows, t.h) << t.name << " " << i;
      // Height is h times kPitch, the row pitch every test in this file measures Y and Height in.
      EXPECT_EQ(e[i].Height, t.h * kPitch) << t.name << " " << i;
      if (e[i].Kind == J) {
        // Each judgment combo box gets this item list; the test compares it character for
        // character.
        EXPECT_EQ(e[i].Text, QStringLiteral(" ,○,Ｘ,/"));
      }
    }
    // 515 pixels behind the label column: the row ends at 675 and wraps h rows down
    EXPECT_EQ(c.X, 0) << t.name;
    // h rows down, not one: the caption and row together are h rows high, so wrapping skips all of
    // them.
    EXPECT_EQ(c.Y, t.h * kPitch) << t.name;
  }
}

// AddRemarks(10) should make one memo 10 rows high across the rest of the line behind its 25-pixel
// label.
TEST(CCMTemplates, RemarksRunToTheEndOfTheLine) {
  TEBookRecordingControler c;
  c.LoadEBook(probe([](TCCMBook& b, TEBookControler&) { b.AddRemarks(10); }));
  const auto& calls = c.Calls();
  const auto e = c.Editors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Kind, TEBookCallKind::Memo);
  // 650 = 675 − 25: the memo fills the line after its label.
  EXPECT_EQ(e[0].Width, 650);
  EXPECT_EQ(e[0].Rows, 10);
  EXPECT_TRUE(e[0].Flag);  // stretch mode, handed on
  // Indexing from the end relies on the label, the memo and the closing EndLoad being the last
  // three recorded calls.
  const TEBookCall& label = calls[calls.size() - 3];  // before the memo and EndLoad
  EXPECT_EQ(label.Kind, TEBookCallKind::BorderLabel);
  EXPECT_EQ(label.Text, QStringLiteral("備註"));
  EXPECT_EQ(label.Width, 25);
  // The remarks block occupies all 10 rows before the pen moves on.
  EXPECT_EQ(c.Y, 10 * kPitch);
}

// Two instruments share each row; each instrument has four editors, 85+75+85+80 = 325 pixels, and
// two of them plus a 25-pixel margin are 675.
TEST(CCMTemplates, InstrumentsAreNumberedTwoPerRowLeftThenRight) {
  TEBookRecordingControler c;
  LayOut(c, "AddInstrumentTable");
  const auto e = c.Editors();
  ASSERT_EQ(e.size(), 24u);
  const int widths[] = {85, 75, 85, 80};
  const int lefts[] = {0, 85, 160, 245};  // within an instrument, which is 325 wide
  // Editors 0–3 are the left instrument and 4–7 the right one on the first row; 8–15 and 16–23
  // repeat that on the next two rows.
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(e[i].Width, widths[i % 4]) << i;
    // Rows 0 marks a one-line editor rather than a multi-row block.
    EXPECT_EQ(e[i].Rows, 0) << i;
    EXPECT_EQ(e[i].Y, (1 + i / 8) * kPitch) << i;  // below the caption row
    // Worked example: editor 13 has i%8 = 5, so it is in the right instrument, and i%4 = 1 gives
    // 25 + 325 + 85 = 435; its Y is (1 + 13/8) = 2 rows down.
    EXPECT_EQ(e[i].X, 25 + (i % 8 < 4 ? 0 : 325) + lefts[i % 4]) << i;
  }
}

TEST(CCMTemplates, HeadersKeepTheirCaptionsCharacterForCharacter) {
  // Lists every bordered caption of a template as "text@font size", so one comparison checks both
  // the text and its size.
  auto captions = [](const char* name) {
    TEBookRecordingControler c;
    LayOut(c, name);
    QStringList out;
    for (const TEBookCall& x : c.Calls())
      if (x.Kind == TEBookCallKind::BorderLabel) out << QStringLiteral("%1@%2").arg(x.Text).arg(x.FontSize);
    return out;
  };
  const QStringList radio = captions("AddRadioEquipmentHeader");
  // The first three captions of the radio header: two wrap onto a second line at size 12, the
  // third is at size 10.
  EXPECT_EQ(radio.mid(0, 3), QStringList({"檢修設備\n名稱@12", "洩波\n同輻電纜@12", "製造廠@10"}));
  EXPECT_TRUE(radio.contains("空中天線@10"));
  EXPECT_TRUE(radio.contains("增幅器@12"));
  // The exact spacing and punctuation in these captions are part of the expectation; a changed
  // space or colon fails the test.
  EXPECT_EQ(captions("AddEquipmentHeader").mid(0, 4),
            QStringList({"檢修設\n備名稱@12", "幫浦@12", "製造廠：@12", "型  號：@12"}));
  EXPECT_EQ(captions("AddGasAlarmHeader").mid(0, 2), QStringList({"檢修設備\n名稱@12", "火警受信\n總機@12"}));
  EXPECT_TRUE(captions("AddBroadcastHeader").contains("增幅器@12"));
  EXPECT_EQ(captions("AddAppearanceHeading"), QStringList({"外    觀    檢    查@12"}));
  EXPECT_EQ(captions("AddOverallHeading"), QStringList({"綜    合    檢    查@12"}));
  // mid(2, 3) skips the sign header's first two captions and checks the three after them.
  EXPECT_EQ(captions("AddSignResultHeader").mid(2, 3), QStringList({"避難口@12", "走廊@12", "通道@12"}));
}

TEST(CCMTemplates, PageNoteOnlyInReportModeAndOnlyWhenThereIsOne) {
  // A controller that prints: report mode on.
  class ReportControler : public TEBookRecordingControler {
   public:
    // The constructor switches report mode on before any page is loaded, so the note is drawn on
    // the printed page.
    ReportControler() : TEBookRecordingControler(QString(), TEBookPlaceMode::View) { SetReport(true); }
  };
  // An in-memory page record with one note field; it is freed by ui::destroy at the end of the
  // test.
  auto* page = ui::create<TMemDataSet>();
  page->AddSField(QStringLiteral("CCMPAGENOTE"), QStringLiteral("備註"), 60);
  page->Open();
  page->Append();
  page->FieldByName(QStringLiteral("CCMPAGENOTE"))->SetAsString(QStringLiteral("二樓東側"));
  page->Post();
  // Lays out only AddPageNote against the data set given and returns the texts of the plain labels
  // it made, which is where the note appears.
  auto note = [&](TEBookRecordingControler& c, data::TClientDataSet* ds) {
    c.LoadEBook(std::make_unique<ProbeBook>([](TCCMBook& b, TEBookControler&) { b.AddPageNote(); }, ds));
    QStringList texts;
    for (const TEBookCall& x : c.Calls())
      if (x.Kind == TEBookCallKind::LabelText) texts << x.Text;
    return texts;
  };
  {
    ReportControler c;
    // The note is written after six leading spaces, as one label.
    EXPECT_EQ(note(c, page), QStringList({"      二樓東側"}));
    // The printed note takes one row, so the pen ends 25 pixels down.
    EXPECT_EQ(c.Y, 25);  // one row of the printed page
  }
  {
    TEBookRecordingControler c;  // the editing and viewing controllers never print
    // The same record gives no label without report mode.
    EXPECT_TRUE(note(c, page).isEmpty());
  }
  {
    ReportControler c;
    // A null page data set gives no label rather than an error.
    EXPECT_TRUE(note(c, nullptr).isEmpty());  // no page record: nothing
  }
  // Blanking the note shows that an empty field also gives no label in report mode.
  page->Edit();
  page->FieldByName(QStringLiteral("CCMPAGENOTE"))->SetAsString(QString());
  page->Post();
  {
    ReportControler c;
    EXPECT_TRUE(note(c, page).isEmpty());
  }
  QString text = QStringLiteral("kept");
  // With a null data set GetFieldText leaves the output string as it was.
  TCCMBook::GetFieldText(nullptr, QStringLiteral("CCMPAGENOTE"), text);
  EXPECT_EQ(text, QStringLiteral("kept"));
  // A field name the data set does not have throws instead of returning a value.
  EXPECT_ANY_THROW(TCCMBook::GetFieldText(page, QStringLiteral("NOSUCHFIELD"), text));
  ui::destroy(page);
}

TEST(CCMTemplates, ActionEditIsAButtonEditorThatAsksTheControllerForItsAction) {
  class Watching : public TEBookRecordingControler {
   public:
    int attached = 0;
    int seqAtAttach = 0;
    // Counts the attachments and records how many editors existed when each one happened.
    void AttachActionEdit() override {
      ++attached;
      seqAtAttach = Seq();
    }
  };
  Watching c;
  c.LoadEBook(probe([](TCCMBook& b, TEBookControler&) {
    // Two action edits, two rows and one row high, so two editors and two attachments are
    // expected.
    b.AddActionEdit(115, 2);
    b.AddActionEdit(115, 1);
  }));
  const auto e = c.Editors();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].Kind, TEBookCallKind::ButtonEdit);
  EXPECT_EQ(e[0].Width, 115);
  EXPECT_EQ(e[0].Rows, 2);
  EXPECT_EQ(c.attached, 2);
  // Seq 2 at the last attach shows the controller is asked right after the second editor is made,
  // not once at the end of loading.
  EXPECT_EQ(c.seqAtAttach, 2);  // right after the editor it belongs to
}

// ---------------------------------------------------------------------------------------
// Row-group builders

TEST(CCMBuilders, EveryBuilderMakesFourEditorsPerCheckItemAndStacksWithoutGaps) {
  // BuilderNames must match kBuilderRows exactly: equal sizes here, and each name found below.
  const QStringList names = TCCMBook::BuilderNames();
  EXPECT_EQ(names.size(), static_cast<int>(kBuilderRows.size()));
  for (const QString& name : names) {
    const auto it = kBuilderRows.find(name);
    ASSERT_NE(it, kBuilderRows.end()) << qPrintable(name);
    const int rows = it->second;
    TEBookRecordingControler c;
    LayOut(c, name);
    const auto e = c.Editors();
    // Each check item of a builder makes one result row of four editors, so 4 × rows editors in
    // all; AddPumpUnit, for example, makes 48.
    ASSERT_EQ(static_cast<int>(e.size()), 4 * rows) << qPrintable(name);
    for (size_t i = 0; i < e.size(); ++i) {
      const Cell& cell = kResultRow[i % 4];
      EXPECT_EQ(e[i].Kind, cell.kind) << qPrintable(name) << " " << i;
      EXPECT_EQ(e[i].Width, cell.width) << qPrintable(name) << " " << i;
      EXPECT_EQ(e[i].Rows, 1) << qPrintable(name) << " " << i;
      EXPECT_EQ(e[i].X, kResultLefts[i % 4]) << qPrintable(name) << " " << i;
      // One item per row with no gaps: editor i lies in row i/4, so editors 8–11 are on row 2.
      EXPECT_EQ(e[i].Y, static_cast<int>(i / 4) * kPitch) << qPrintable(name) << " " << i;
    }
    // back at the left margin, directly below the last row
    EXPECT_EQ(c.X, 0) << qPrintable(name);
    EXPECT_EQ(c.Y, rows * kPitch) << qPrintable(name);
    // The builder must restore the default font, since a size set for a small caption must not
    // carry over to the next call.
    EXPECT_EQ(c.GetFont(), TEBookFont()) << qPrintable(name);
    const auto faults = GeometryFaults(c);
    // faults.front() only adds the first fault to the failure message.
    EXPECT_TRUE(faults.empty()) << qPrintable(name) << ": " << faults.front();
    // Without overlaps, cells whose areas add up to the block's fill it: every group
    // caption is exactly as high as the rows beside it.
    long long area = 0;
    // Cells(c) are the recorded cells that occupy page area, captions and editors alike.
    for (const TEBookCall& x : Cells(c)) {
      area += static_cast<long long>(x.Width) * x.Height;
      EXPECT_LE(x.Y + x.Height, rows * kPitch) << qPrintable(name) << ": " << qPrintable(x.ToString());
    }
    // The cells must cover the whole block: for AddPumpUnit that is 675 × 12 rows × kPitch. With
    // no overlaps and no cell below the block, this equality means nothing is left open.
    EXPECT_EQ(area, 675LL * rows * kPitch) << qPrintable(name);
  }
}

TEST(CCMBuilders, ContinueThePagesNumberingFromWhereTheyAreCalled) {
  TEBookRecordingControler c;
  c.LoadEBook(probe([](TCCMBook& b, TEBookControler& k) {
    // Seven editors and a line feed first, so the builder starts with the numbering already at 7.
    for (int i = 0; i < 7; ++i) k.FullEditText(10, 0);
    k.LineFeed(1);
    b.Add("AddPumpUnit");
  }));
  const auto e = c.Editors();
  // 7 editors before it and 12 check items × 4 after.
  ASSERT_EQ(e.size(), 7u + 48u);
  // e[7] is the builder's first editor, numbered 8: builders continue the running count instead of
  // starting again at 1.
  EXPECT_EQ(e[7].Seq, 8);
  // 7 + 48 = 55.
  EXPECT_EQ(e.back().Seq, 55);
}

TEST(CCMBuilders, OnlyTheCaptionsMarkedSmallerAreSmaller) {
  TEBookRecordingControler c;
  LayOut(c, "AddPumpUnit");
  std::map<QString, std::vector<int>> sizes;
  for (const TEBookCall& x : c.Calls())
    if (x.Kind == TEBookCallKind::BorderLabel) sizes[x.Text].push_back(x.FontSize);
  // This caption appears once and is drawn at size 8; the one below it stays at 12.
  EXPECT_EQ(sizes["連成表、壓力表"], std::vector<int>({8}));
  EXPECT_EQ(sizes["性  能"], std::vector<int>({12}));
  // the result row beside a small caption is at the normal size
  for (const TEBookCall& x : c.Editors()) EXPECT_EQ(x.FontSize, 12);
  // the captions of the pump unit, as its table gives them
  const std::map<QString, std::pair<int, int>> groups = {
      {"加壓送水裝置", {25, 12}}, {"幫浦方式", {20, 9}}, {"電動機", {20, 4}}, {"幫浦", {20, 5}}};
  for (const TEBookCall& x : c.Calls()) {
    const auto g = groups.find(x.Text);
    // Only bordered captions whose text is one of the four groups are checked; others are skipped.
    if (x.Kind != TEBookCallKind::BorderLabel || g == groups.end()) continue;
    EXPECT_EQ(x.Width, g->second.first) << qPrintable(x.Text);
    EXPECT_EQ(x.Rows, g->second.second) << qPrintable(x.Text);
  }
}

TEST(CCMBuilders, CaptionsAreTakenCharacterForCharacter) {
  // Caption texts of one builder in the order they are drawn.
  auto captions = [](const char* name) {
    TEBookRecordingControler c;
    LayOut(c, name);
    QStringList out;
    for (const TEBookCall& x : c.Calls())
      if (x.Kind == TEBookCallKind::BorderLabel) out << x.Text;
    return out;
  };
  // These two builders differ in one character of their first caption, and each keeps its own
  // form.
  EXPECT_EQ(captions("AddControlUnit2").first(), QStringLiteral("控製裝置"));
  EXPECT_EQ(captions("AddControlUnit").first(), QStringLiteral("控制裝置"));
  EXPECT_EQ(captions("AddEmergencyStopOverall"), QStringList({"警急停止裝置(高發泡)"}));
  // The leading space in this caption, and the trailing one at 490, belong to the expected text.
  EXPECT_EQ(captions("AddStoredPressureContainerChecks2").first(), QStringLiteral(" 蓄壓式滅火藥劑儲存容器"));
  EXPECT_EQ(captions("AddLeakyCoaxCable").first(), QStringLiteral("洩波同軸電纜"));
  // at(1) is the second caption, which wraps onto two lines.
  EXPECT_EQ(captions("AddStartingDevices").at(1), QStringLiteral("手動\n啟動"));
  EXPECT_EQ(captions("AddTotalFloodingOverall").last(), QStringLiteral("放射表示燈 "));
  // the two pressurised-container blocks differ by the last item only
  const QStringList a = captions("AddGasPressurizedContainers");
  const QStringList b = captions("AddGasPressurizedContainers2");
  EXPECT_EQ(a.last(), QStringLiteral("定壓動作裝置"));
  // a.mid(1, a.size() − 2) drops the first and last caption of the 14-item block, b.mid(1) drops
  // the first of the 13-item block; the rest must be equal.
  EXPECT_EQ(a.mid(1, a.size() - 2), b.mid(1));
}

TEST(CCMBuilders, ZeroRowCheckItemTakesOneRow) {
  TEBookRecordingControler c;
  LayOut(c, "AddOpenSprinklerOverall");
  for (const TEBookCall& x : c.Calls()) {
    // Looks only for the 110-wide caption with this text; other calls are skipped.
    if (x.Kind != TEBookCallKind::BorderLabel || x.Text != QStringLiteral("一齊開放閥") || x.Width != 110)
      continue;
    // A caption declared 0 rows high still takes one row of height, because its result row is one
    // row high.
    EXPECT_EQ(x.Rows, 0);
    EXPECT_EQ(x.Height, kPitch);
    // x.Index is the caption's place in the call log, so Index + 1 is the call right after it: the
    // first editor of its result row.
    const TEBookCall& row = c.Calls()[static_cast<size_t>(x.Index) + 1];
    EXPECT_EQ(row.Rows, 1);  // its result row is AddResultRow (1)
    EXPECT_EQ(row.Y, x.Y);
  }
}

TEST(CCMBuilders, PagesCallThemInTheSectionsTheirTablesName) {
  // Which builders each page's sections call, read from the page descriptions.
  std::map<QString, std::set<QString>> calls;  // "2A" -> builders
  // Keys join the page kind with the first letter of the section name, so the Appearance section
  // of page 2 becomes "2A".
  for (const auto& [kind, text] : PageTexts())
    for (const ccm::TSection& s : text.Sections)
      for (const ccm::TNode& n : s.Items)
        if (n.Type == ccm::TNode::Call && kBuilderRows.count(n.Name))
          calls[QString::number(kind) + s.Name.at(0)].insert(n.Name);
  // Equal sizes, plus the name match in the previous test, mean every builder has a list of places
  // where it is used.
  EXPECT_EQ(kBuilderUse.size(), kBuilderRows.size());  // every builder is used somewhere
  for (const auto& [name, use] : kBuilderUse) {
    // In one direction, each place listed in kBuilderUse must really call the builder.
    for (const QString& where : QString::fromLatin1(use).split(u' '))
      EXPECT_TRUE(calls[where].count(name)) << qPrintable(name) << " on " << qPrintable(where);
    // In the other direction, each place that calls the builder must be listed, so extra calls
    // fail as well.
    for (const auto& [where, names] : calls)
      if (names.count(name)) {
        EXPECT_TRUE(QString::fromLatin1(use).split(u' ').contains(where))
            << qPrintable(name) << " called on " << qPrintable(where);
      }
  }
}

// ---------------------------------------------------------------------------------------
// Pages

TEST(CCMPages, EveryPageNumbersItsEditorsOneToItsCount) {
  const std::vector<int> kinds = Kinds();
  // Kinds() must list one entry per page kind.
  ASSERT_EQ(kinds.size(), static_cast<size_t>(CCMPageKindCount));  // every kind is described
  for (int k : kinds) {
    TEBookRecordingControler c;
    // LayOutPage checks the editor numbers written in the description as it goes; a mismatch stops
    // the layout.
    LayOutPage(c, k);  // every numbered item of the description is checked as it is laid out
    const auto e = c.Editors();
    ASSERT_EQ(static_cast<int>(e.size()), CCMPageKind(k).EditorCount) << "page " << k;
    // Editors are numbered 1 up to the count with no gap or repeat; ASSERT stops at the first
    // wrong number.
    for (size_t i = 0; i < e.size(); ++i) ASSERT_EQ(e[i].Seq, static_cast<int>(i) + 1) << k;
    EXPECT_EQ(c.nMaxWidth, 675) << k;
    // A page description must fit on one page and leave the default font set.
    EXPECT_EQ(c.Pages(), 1) << k;
    EXPECT_EQ(c.GetFont(), TEBookFont()) << k;
  }
}

TEST(CCMPages, CellsTileThePage) {
  // Rows without a cell: the script lines above a title, and the spacer before page 21's
  // floor list.
  const std::map<int, std::vector<int>> emptyRows = {
      {7, {0}}, {8, {0}}, {21, {58}}, {22, {0}}, {24, {0, 1}}, {52, {0}}};
  for (int k : Kinds()) {
    TEBookRecordingControler c;
    LayOutPage(c, k);
    const auto faults = GeometryFaults(c);
    EXPECT_TRUE(faults.empty()) << "page " << k << ": " << faults.size() << " faults, first "
                                << faults.front();
    std::vector<int> empty;
    // ShortRows returns rows whose cells stop short of the page width, and puts rows with no cell
    // at all into empty.
    const auto open = ShortRows(c, &empty);
    EXPECT_TRUE(open.empty()) << "page " << k << ": " << open.front();
    const auto it = emptyRows.find(k);
    // Pages missing from emptyRows must have no empty row.
    EXPECT_EQ(empty, it == emptyRows.end() ? std::vector<int>() : it->second) << "page " << k;
  }
}

TEST(CCMPages, TitleRemarksAndInstrumentsStandWhereTheFormsPutThem) {
  // Remarks rows by page; pages not listed have no remarks.
  std::map<int, int> remarks;
  // Pages 1 to 20 all have a 10-row remarks memo.
  for (int k = 1; k <= 20; ++k) remarks[k] = 10;
  for (int k : {21, 22, 24, 28, 29, 32, 34, 35, 36, 37, 40, 41, 42, 46, 48, 49, 50, 51, 52, 53, 54,
                56, 57, 59, 60, 61})
    remarks[k] = 10;
  // These pages have remarks of other heights.
  remarks[26] = remarks[27] = 5;
  remarks[31] = 4;
  remarks[45] = 16;
  remarks[58] = 14;
  // The check tables whose remarks the instrument table follows.
  std::set<int> instruments;
  for (int k = 1; k <= 22; ++k) instruments.insert(k);
  for (int k : {24, 34, 35, 36, 37, 41, 42, 45, 46, 48, 49, 50, 51, 52, 53, 54, 56, 57, 58})
    instruments.insert(k);
  // 20 + 26 listed pages + 5 set one by one = 51; 22 + 19 = 41 instrument pages.
  EXPECT_EQ(remarks.size(), 51u);
  EXPECT_EQ(instruments.size(), 41u);
  for (int k = 1; k <= CCMPageKindCount; ++k) {
    TEBookRecordingControler c;
    LayOutPage(c, k);
    const auto e = c.Editors();
    std::vector<TEBookCall> memos;
    for (const TEBookCall& x : e)
      if (x.Kind == TEBookCallKind::Memo) memos.push_back(x);
    const auto r = remarks.find(k);
    if (r == remarks.end()) {
      EXPECT_TRUE(memos.empty()) << k;
    } else {
      ASSERT_EQ(memos.size(), 1u) << k;
      EXPECT_EQ(memos[0].Width, 650) << k;
      EXPECT_EQ(memos[0].X, 25) << k;
      EXPECT_EQ(memos[0].Rows, r->second) << k;
      // the remarks memo is the editor just before the 24 instruments, or the last one
      const int after = CCMPageKind(k).EditorCount - memos[0].Seq;
      // Usually 24 instrument editors follow the memo; on page 21 another 72 editors follow the
      // instruments.
      EXPECT_EQ(after, instruments.count(k) ? (k == 21 ? 24 + 72 : 24) : 0) << k;
    }
    if (instruments.count(k)) {
      // Seq is 1-based and e is 0-based, so e[first] is the editor right after the memo.
      const int first = memos.at(0).Seq;  // e[first] is the first instrument
      for (int i = first; i < first + 24; ++i) {
        EXPECT_EQ(e[i].Kind, TEBookCallKind::FullEditText) << k;
        // Within each instrument the widths repeat 85, 75, 85, 80.
        EXPECT_EQ(e[i].Width, (i - first) % 4 == 1 ? 75 : (i - first) % 4 == 3 ? 80 : 85) << k;
      }
    }
    // the title is a caption across the page; pages 54 and 55 write it as a script line
    int titles = 0;
    for (const TEBookCall& x : c.Calls())
      if (x.Kind == TEBookCallKind::BorderLabel && x.Text == CCMPageTitle(k)) {
        ++titles;
        EXPECT_EQ(x.Width, 675) << k;
        EXPECT_EQ(x.Rows, 1) << k;
        EXPECT_EQ(x.X, 0) << k;
        // Pages 7, 8, 22 and 52 have one script line above the title and page 24 has two, matching
        // the empty rows listed in the previous test.
        const int row = k == 7 || k == 8 || k == 22 || k == 52 ? 1 : k == 24 ? 2 : 0;
        EXPECT_EQ(x.Y, row * kPitch) << k;
      }
    // Pages whose title is a script line have no title caption at all.
    EXPECT_EQ(titles, CCMPageKind(k).TitleIsScript ? 0 : 1) << k;
  }
}

TEST(CCMPages, SevenAndEightOpenWithTheAreaLineAboveTheTitle) {
  for (int k : {7, 8}) {
    TEBookRecordingControler c;
    LayOutPage(c, k);
    const auto e = c.Editors();
    EXPECT_EQ(e[0].Kind, TEBookCallKind::EditText) << k;
    EXPECT_EQ(e[0].Width, 140) << k;
    EXPECT_EQ(e[0].Y, 0) << k;
    // The first editor is the area name, on row 0 to the right of X 200.
    EXPECT_GT(e[0].X, 200) << k;  // behind "區劃名稱:" from X 200
    const char16_t* boxes[] = {u"全區", u"局部", u"移動"};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(e[i].Kind, TEBookCallKind::CheckBox) << k;
      EXPECT_EQ(e[i].Text, QString::fromUtf16(boxes[i - 1])) << k;
      // Width 0 for the check boxes, which sit on the same top row.
      EXPECT_EQ(e[i].Width, 0) << k;
      EXPECT_EQ(e[i].Y, 0) << k;
    }
    EXPECT_FALSE(CCMPageTitle(k).contains(QStringLiteral("檢 查 表"))) << k;
    // Row 0 is the area line, row 1 the title, rows 2–3 the header, row 4 the heading, so the
    // first appearance row is row 5.
    EXPECT_EQ(e[4].Y, 5 * kPitch) << k;  // the first appearance row: title, header (2), heading
  }
  // Page 9 has the same title form but no area line: it starts with its appearance rows.
  TEBookRecordingControler c;
  LayOutPage(c, 9);
  EXPECT_EQ(c.Editors()[0].Kind, TEBookCallKind::FullEditText);
  // Without the area line every row moves up by one: title 0, header 1–2, heading 3, first row 4.
  EXPECT_EQ(c.Editors()[0].Y, 4 * kPitch);
}

TEST(CCMPages, StartingDeviceCaptionOfPageSevenIsAsHighAsItsFiveRows) {
  TEBookRecordingControler c;
  LayOutPage(c, 7);
  const TEBookCall* group = nullptr;
  // The 25-wide caption spanning more than one row is the group caption; a one-row caption with
  // the same text is skipped.
  for (const TEBookCall& x : c.Calls())
    if (x.Kind == TEBookCallKind::BorderLabel && x.Text == QStringLiteral("啟動裝置") && x.Width == 25 &&
        x.Rows > 1) {
      group = &x;
      break;
    }
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Rows, 5);
  // editors 65 to 84 stand beside it, 5 rows, and "警報裝置" (85) starts right below it
  const auto e = c.Editors();
  // e[64] is editor 65 and e[83] is editor 84: 20 editors, which is 5 rows of 4.
  EXPECT_EQ(e[64].Y, group->Y);
  EXPECT_EQ(e[83].Y, group->Y + 4 * kPitch);
  EXPECT_EQ(e[84].Y, group->Y + 5 * kPitch);
  // Editor 85 begins a new item at the result columns' left edge, 160.
  EXPECT_EQ(e[84].X, 160);
}

TEST(CCMPages, PageOneFollowsEveryCheckItemWithSixJudgments) {
  TEBookRecordingControler c;
  LayOutPage(c, 1);
  const auto e = c.Editors();
  // item "壓力調整器\n(輪架型)" of the appearance table is two rows high: editors 97 to 104
  for (int i = 96; i < 104; ++i) EXPECT_EQ(e[i].Rows, 2) << i;
  for (int i = 96; i < 102; ++i) EXPECT_EQ(e[i].Kind, TEBookCallKind::ComboBox) << i;
  EXPECT_EQ(e[102].Width, 155);
  EXPECT_EQ(e[103].Width, 90);
  EXPECT_EQ(e[104].Rows, 1);
  // The next item starts two rows below, after the two-row item.
  EXPECT_EQ(e[104].Y, e[96].Y + 2 * kPitch);
  // the extinguisher kinds "A" to "E" stand over the six judgment columns
  QStringList kinds;
  for (const TEBookCall& x : c.Calls())
    if (x.Kind == TEBookCallKind::BorderLabel && x.Width == 45 && x.Rows == 1 && x.Y == 3 * kPitch)
      kinds << x.Text;
  EXPECT_EQ(kinds, QStringList({"A", "B", "C", "D", "E"}));
}

TEST(CCMPages, HeadersOfPagesTenToFourteenAndNineteen) {
  struct Case {
    int kind;
    std::vector<int> widths;  // the header's editors
  };
  // Widths of the editors each header makes; page 16 shares the layout of pages 11 and 12.
  const Case cases[] = {
      {10, {445, 160, 100}}, {11, {175, 175, 130, 130}}, {12, {175, 175, 130, 130}},
      {14, {515, 515, 515}}, {19, {70, 70, 70, 70, 70, 70}}, {16, {175, 175, 130, 130}},
  };
  for (const Case& t : cases) {
    TEBookRecordingControler c;
    LayOutPage(c, t.kind);
    const auto e = c.Editors();
    for (size_t i = 0; i < t.widths.size(); ++i) {
      EXPECT_EQ(e[i].Kind, TEBookCallKind::FullEditText) << t.kind;
      EXPECT_EQ(e[i].Width, t.widths[i]) << t.kind << " " << i;
      EXPECT_EQ(e[i].Rows, 0) << t.kind << " " << i;
    }
    // the result rows follow the header
    EXPECT_EQ(e[t.widths.size()].Width, 200) << t.kind;
  }
}

TEST(CCMPages, SignPageRowsHaveSixEditors) {
  TEBookRecordingControler c;
  LayOutPage(c, 13);
  const auto e = c.Editors();
  const int widths[] = {70, 70, 60, 45, 180, 90};
  // 78 editors = 13 rows of 6, and 70+70+60+45+180+90 = 515, the usual row width.
  for (int i = 0; i < 78; ++i) {
    EXPECT_EQ(e[i].Width, widths[i % 6]) << i;
    EXPECT_EQ(e[i].Kind, i % 6 < 4 ? TEBookCallKind::ComboBox : TEBookCallKind::FullEditText) << i;
    // The four combo boxes are one row high; the two text editors use Rows 0.
    EXPECT_EQ(e[i].Rows, i % 6 < 4 ? 1 : 0) << i;
  }
}

TEST(CCMPages, NineteenEndsItsPerformanceWithAnEmptyBlock) {
  TEBookRecordingControler c;
  LayOutPage(c, 19);
  const auto e = c.Editors();
  // Editor 55 is the memo made by the empty block that closes the performance section.
  EXPECT_EQ(e[54].Kind, TEBookCallKind::Memo);
  EXPECT_EQ(e[54].Seq, 55);
  EXPECT_EQ(e[54].Y, e[53].Y + kPitch);  // right under "無 線 電 接 頭"
}

TEST(CCMPages, ClassesByKind) {
  for (int k = 1; k <= CCMPageKindCount; ++k) {
    const TCCMBookClass& cls = GetCCMBookClass(k);
    // Each class's kind matches its place in the table, and its class name matches the one the
    // kind description gives.
    EXPECT_EQ(cls.Kind, k);
    EXPECT_EQ(cls.ClassName, CCMPageKind(k).ClassName);
    ASSERT_NE(cls.Create, nullptr);
  }
  // 0 and 62 lie outside the kinds and throw instead of returning a class.
  EXPECT_THROW(GetCCMBookClass(0), std::out_of_range);
  EXPECT_THROW(GetCCMBookClass(62), std::out_of_range);
  // the class keeps the data sets it is made with
  data::TClientDataSet* a = reinterpret_cast<data::TClientDataSet*>(0x10);
  data::TClientDataSet* b = reinterpret_cast<data::TClientDataSet*>(0x20);
  data::TClientDataSet* d = reinterpret_cast<data::TClientDataSet*>(0x30);
  auto book = GetCCMBookClass(5).Create(a, b, d);
  EXPECT_EQ(book->cdCCM, a);
  EXPECT_EQ(book->cdCCMPage, b);
  EXPECT_EQ(book->cdCCMAtts, d);
  // The kind 5 class makes a TCCM05Frame.
  EXPECT_NE(dynamic_cast<TCCM05Frame*>(book.get()), nullptr);
}

TEST(CCMPages, EveryKindHasADescriptionItsClassLaysOut) {
  for (int k = 1; k <= CCMPageKindCount; ++k) {
    EXPECT_TRUE(HasCCMPageDescription(k)) << k;
    TEBookRecordingControler c;
    EXPECT_NO_THROW(LayOutPage(c, k)) << k;
    // The editor count after layout must match the count the kind states.
    EXPECT_EQ(c.Seq(), CCMPageKind(k).EditorCount) << k;
  }
  // the aliases name the classes of their kinds
  EXPECT_NE(dynamic_cast<TCCM21Frame*>(GetCCMBookClass(21).Create(nullptr, nullptr, nullptr).get()), nullptr);
  EXPECT_NE(dynamic_cast<TCCM33Frame*>(GetCCMBookClass(33).Create(nullptr, nullptr, nullptr).get()), nullptr);
  EXPECT_NE(dynamic_cast<TCCM61Frame*>(GetCCMBookClass(61).Create(nullptr, nullptr, nullptr).get()), nullptr);
}

// ---------------------------------------------------------------------------------------
// The notation

namespace {

// A page of kind aKind laid out from a description written here.
class TextPage : public TCCMBook {
 public:
  // Parses in the constructor, so a notation error surfaces while the page object is being
  // created, before any layout.
  TextPage(int kind, const QString& text)
      : FKind(kind), FText(ccm::ParseText(text, QStringLiteral("test"))) {}
  // Lays out the parsed description under the given page kind, which supplies the title and other
  // per-kind data.
  void CreateControls() override { LayOutPage(FKind, FText); }

 private:
  int FKind;
  ccm::TText FText;
};

// Returns the parse error message, or an empty string when the text parses.
std::string ParseError(const QString& text) {
  try {
    ccm::ParseText(text, QStringLiteral("test"));
  } catch (const ccm::ENotation& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(CCMNotation, ReadsTheFormsOfAPageListing) {
  const ccm::TText t = ccm::ParseText(QStringLiteral(R"ccm(
    // a comment
    Rows: Row6.
    Row6(h): 6 × judge 45×h; text 155×h; text 90×h.
    Head: label 160×3 "檢修項目"; shift(−425, 1); Script(999, 999, "甲 #乙#") 1–2; title.
    Appearance: "設置狀況" 25×4 (size 8) { "設置數量" 135; "a\nb" 135×2 (size 10, row included) } 3–18;
      2 rows [ text 45×0; 3 × FullEditText(70, 0) ] 19–26; label 25×3 V("回路(一)")+"ΔV".
  )ccm"),
                                       QStringLiteral("test"));
  // Rows names the definition used as the page's own row template.
  EXPECT_EQ(t.Rows, QStringLiteral("Row6"));
  ASSERT_EQ(t.Definitions.count("Row6"), 1u);
  // Row6 takes one parameter, h, used in the sizes of its items.
  EXPECT_EQ(t.Definitions.at("Row6").Params, QStringList({"h"}));
  // Only Head and Appearance are sections; Rows and Row6 are definitions.
  ASSERT_EQ(t.Sections.size(), 2u);
  const auto& head = t.Sections[0].Items;
  ASSERT_EQ(head.size(), 4u);
  EXPECT_EQ(head[1].Type, ccm::TNode::Shift);
  // The U+2212 minus in shift(−425, 1) reads as an ordinary minus sign.
  EXPECT_EQ(head[1].W.Number, -425);  // the minus sign counts as "-"
  EXPECT_EQ(head[2].Name, QStringLiteral("Script"));
  EXPECT_EQ(head[2].Args[2].Str, QStringLiteral("甲 #乙#"));
  // The range 1–2 after a call gives the first and last editor numbers it must make.
  EXPECT_EQ(head[2].First, 1);
  EXPECT_EQ(head[2].Last, 2);
  EXPECT_EQ(head[3].Type, ccm::TNode::Title);
  const auto& app = t.Sections[1].Items;
  ASSERT_EQ(app.size(), 3u);
  EXPECT_EQ(app[0].Type, ccm::TNode::Group);
  // The group's size 8 applies to its own caption; the second item overrides it with 10.
  EXPECT_EQ(app[0].FontSize, 8);
  EXPECT_EQ(app[0].Items[1].Caption, QStringLiteral("a\nb"));
  EXPECT_EQ(app[0].Items[1].FontSize, 10);
  // "row included" carries the item's font size into its result row, as e[2] in the skeleton test
  // shows.
  EXPECT_TRUE(app[0].Items[1].SizeWithRow);
  EXPECT_EQ(app[1].Type, ccm::TNode::Repeat);
  // "2 rows [ ... ]" repeats its items twice.
  EXPECT_EQ(app[1].Count, 2);
  // V(...) stacks the characters one per line, writing the brackets in their vertical forms, and +
  // adds the second text as one more line.
  EXPECT_EQ(app[2].Caption, QStringLiteral("回\n路\n︵\n一\n︶\nΔV"));
}

TEST(CCMNotation, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Each case holds a fragment of the expected message; several also name the line of the fault.
  const Case cases[] = {
      {"Head: \"未完", "line 1: a caption is not closed"},
      {"Head: title;\n  label 25 \"x\".", "line 2: a label needs its height"},
      {"Head: title\nEnd: title.", "line 2: \".\" expected"},
      {"Appearance: title.\nHead: title.", "section Head out of order"},
      {"A: title.\nA: title.", "A defined twice"},
      {"Head: \"x\" 25 { \"y\" 10 }.", "a group needs its height"},
      {"Head: text 10×1 5–3.", "not a range of editor numbers"},
      {"Head: title @.", "unexpected character"},
      {"Table T: \"a\".\nTable T: \"b\".", "line 2: table T defined twice"},
      {"Table T: \"a\"; 5.", "a caption expected"},
      {"Head: for c in T [ title ].", "\"for each\" expected"},
      {"Head: for each c of T [ title ].", "\"in\" expected"},
  };
  for (const Case& c : cases) {
    // The case text is decoded as UTF-8 so the non-ASCII characters reach the parser intact.
    const std::string error = ParseError(QString::fromUtf8(c.text));
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(CCMNotation, NumbersOfAnItemAreCheckedWhenItIsLaidOut) {
  struct Case {
    const char* text;
    const char* fault;  // empty: lays out
  };
  // These texts all parse; their faults appear only when the page is laid out and its editor
  // counts and arguments are checked.
  const Case cases[] = {
      {"Head: text 10×0 1; AddResultRow(1) 2–5; 2 × judge 45×1 6–7.", ""},
      {"Head: AddResultRow(1) 1–3.", "makes editors 1–4, not 1–3"},
      {"Head: text 10×0 2.", "makes editors 1–1, not 2–2"},
      {"Head: label 10×1 \"x\" 1.", "makes no editor, not 1–1"},
      {"Head: text 10×0 1; text 10×0.", "makes editors 2–2 without numbers"},
      {"Head: AddNothingSuch.", "AddNothingSuch is not known"},
      {"Head: AddResultRow.", "AddResultRow takes 1 arguments"},
      {"Head: FullEditText(10, \"x\") 1.", "FullEditText takes the arguments (ii)"},
      {"Head: text 10×h 1.", "h is not a parameter here"},
      {"Loop: Loop.\nHead: Loop.", "Loop calls itself"},
      {"Head: for each c in Nowhere [ text 10×0 ] 1.", "table Nowhere is not known"},
      {"Head: label 10×1 c.", "c stands for no caption here"},
  };
  for (const Case& t : cases) {
    TEBookRecordingControler c;
    std::string fault;
    try {
      // Page kind 1 only sets the title; the description is what is being checked.
      c.LoadEBook(std::make_unique<TextPage>(1, QString::fromUtf8(t.text)));
    } catch (const std::logic_error& e) {
      fault = e.what();
    }
    // An empty fault marks a case that must lay out without throwing.
    if (!*t.fault)
      EXPECT_EQ(fault, "") << t.text;
    else
      EXPECT_NE(fault.find(t.fault), std::string::npos) << t.text << " gave: " << fault;
  }
}

TEST(CCMNotation, ForEachLaysItsItemsOutOncePerCaptionOfItsTable) {
  TEBookRecordingControler c;
  // Page 33 supplies the title. The first loop lays out one line per floor caption, the second
  // nests a loop over the same table inside itself.
  c.LoadEBook(std::make_unique<TextPage>(33, QStringLiteral(R"ccm(
    Table Floors: "一樓"; "二樓"; "屋 頂".
    Head: for each c in Floors [ label 100×1 c; 3 × text 50×0; BorderLabel(425, 1, c, False) ] 1–9;
      for each c in Floors [ for each d in Floors [ label 10×1 d ] ].
  )ccm")));
  QStringList labels;
  for (const TEBookCall& x : c.Calls())
    if (x.Kind == TEBookCallKind::BorderLabel && x.Width >= 100) labels << QStringLiteral("%1@%2").arg(x.Text).arg(x.Y);
  // the title, then each caption once per line: as a bordered caption and as an argument
  EXPECT_EQ(labels, QStringList({"消防安全設備種類及數量表@0", "一樓@22", "一樓@22", "二樓@44", "二樓@44",
                                 "屋 頂@66", "屋 頂@66"}));
  // Three captions × three text editors = editors 1–9, matching the range 1–9.
  EXPECT_EQ(c.Seq(), 9);
  int inner = 0;
  for (const TEBookCall& x : c.Calls()) inner += x.Kind == TEBookCallKind::BorderLabel && x.Width == 10;
  // Three outer captions × three inner captions = 9 inner labels.
  EXPECT_EQ(inner, 9);  // nested: the inner name bound afresh on every outer caption
}

TEST(CCMNotation, PageRunsTheSkeletonAndItsOwnRowTemplate) {
  TEBookRecordingControler c;
  // Page 13 supplies the title. Pair is the page's row template: 45 + 470 = 515 wide.
  c.LoadEBook(std::make_unique<TextPage>(13, QStringLiteral(R"ccm(
    Rows: Pair.
    Pair: judge 45×1; text 470×0.
    Appearance: "甲" 160 1–2; "乙" 25×2 (size 8) { "丙" 135 (size 10, row included); "丁" 135 } 3–6.
    Performance: AddSeismicRow 7–10.
    End: "戊" 160×0 11–12.
  )ccm")));
  QStringList labels;
  for (const TEBookCall& x : c.Calls())
    if (x.Kind == TEBookCallKind::BorderLabel) labels << QStringLiteral("%1@%2").arg(x.Text).arg(x.FontSize);
  // title first, the headings with their sections; a builder keeps the result row
  EXPECT_EQ(labels, QStringList({"標 示 設 備 檢 查 表@12", "外    觀    檢    查@12", "甲@12", "乙@8",
                                 "丙@10", "丁@12", "性    能    檢    查@12", "耐 震 措 施@12", "戊@12"}));
  const auto e = c.Editors();
  ASSERT_EQ(e.size(), 12u);
  EXPECT_EQ(e[0].Width, 45);
  EXPECT_EQ(e[1].Width, 470);
  // A builder in the description keeps the standard result row instead of Pair, so editors 7–10
  // are 200, 45, 180, 90.
  EXPECT_EQ(e[7].Width, 45);  // AddSeismicRow: 200, 45, 180, 90
  EXPECT_EQ(e[6].Width, 200);
  // "row included" puts the size-10 caption's row at size 10; the row of the next caption is back
  // at 12.
  EXPECT_EQ(e[2].FontSize, 10);  // the row of "丙" at its caption's size
  EXPECT_EQ(e[4].FontSize, 12);
  // "戊" is declared 160×0, yet its row gets one row, as in ZeroRowCheckItemTakesOneRow.
  EXPECT_EQ(e[10].Rows, 1);  // a check item 0 rows high still passes one row to its template
  EXPECT_EQ(c.nMaxWidth, 675);
  // a page whose head places the title itself gets it there, once
  TEBookRecordingControler d;
  // The head shifts 200 pixels and places the title itself, so the page must not add a second
  // title.
  d.LoadEBook(std::make_unique<TextPage>(7, QStringLiteral("Head: shift(200, 0); title.")));
  int titles = 0;
  for (const TEBookCall& x : d.Calls())
    if (x.Kind == TEBookCallKind::BorderLabel) {
      ++titles;
      // The only bordered caption is the title, drawn where the head put it, at X 200.
      EXPECT_EQ(x.X, 200);
    }
  EXPECT_EQ(titles, 1);
}

