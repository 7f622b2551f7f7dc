// The station's main window: the menu bar, the display of slots 1 to 4 or 5 to 8 above one summary
// line per slot, the status line, and the configuration and connection test panels as modal pop-ups.
// It is the StationView of the windows: the core shows its values and asks its questions here.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>

#include "recording/run_control.h"
#include "station/station.h"
#include "ui/connection_test_panel.h"
#include "ui/control_chart_window.h"
#include "ui/menu_bar.h"
#include "ui/options_panel.h"
#include "ui/output_panel.h"
#include "ui/password_panels.h"
#include "ui/product_panel.h"
#include "ui/record_panel.h"
#include "ui/sensor_config_panel.h"
#include "ui/slot_display.h"
#include "ui/status_line.h"

namespace vantorel::ui {

// The panels of the three resource files, as loaded at start.
struct Panels {
    QWidget* mainpanel = nullptr;
    QWidget* sens1234panel = nullptr;
    QWidget* sens5678panel = nullptr;
    QWidget* sensconfpanel = nullptr;
    QWidget* prodparaconfpanel = nullptr;
    QWidget* outputpathconfpanel = nullptr;
    QWidget* recordconfpanel = nullptr;
    QWidget* comconfpanel = nullptr;
    QWidget* passwordpanel = nullptr;
    QWidget* changepwpanel = nullptr;
    // Optional: an older configuration panel file has no Options panel.
    QWidget* optionspanel = nullptr;
};

class StationWindow : public QMainWindow, public core::StationView {
    Q_OBJECT
  public:
    StationWindow(station::Station& st, recording::RunControl& run, const Panels& panels);
    ~StationWindow() override;

    // False when a panel resource lacks a control the windows need.
    [[nodiscard]] bool Ok() const { return m_ok; }
    [[nodiscard]] QStringList MissingControls() const { return m_missing; }
    // Features left out because an older panel file lacks their controls, one line each; the
    // station runs without them.
    [[nodiscard]] QStringList LackingFeatures() const;

    // Puts the working configuration on the panels and brings every dependent control in line.
    void ShowConfiguration();
    void InitConfigurationPanel();

    // Menu dispatch by item number; unknown numbers are ignored.
    void OnMenu(int menu, int item);

    [[nodiscard]] const Panels& GetPanels() const { return m_panels; }
    [[nodiscard]] SlotDisplay& Slot(int n) { return *m_slots[n]; }
    [[nodiscard]] SensorConfigPanel& Sensors() { return *m_sensors; }
    [[nodiscard]] OutputPanel& Output() { return *m_output; }
    [[nodiscard]] ProductPanel& Product() { return *m_product; }
    [[nodiscard]] RecordPanel& Record() { return *m_record; }
    [[nodiscard]] OptionsPanel& Options() { return *m_options; }
    [[nodiscard]] ConnectionTestPanel& ConnectionTest() { return *m_connection; }
    [[nodiscard]] PasswordPanels& Password() { return *m_password; }
    [[nodiscard]] StationMenuBar& Menus() { return *m_menus; }
    [[nodiscard]] StatusLine& Status() { return *m_status; }
    // The control-chart window of a slot (View > Control Charts), made when it is first opened;
    // nullptr until then.
    ControlChartWindow* OpenControlChart(int slot);
    [[nodiscard]] ControlChartWindow* ChartWindow(int slot) const {
        return core::IsSlot(slot) ? m_chartWindows[slot].get() : nullptr;
    }
    // The displays and charts draw what is pending at once (pictures, the end of a run).
    void FlushCharts();
    // The live displays are painted at most this often; replies in between only update the model.
    static constexpr int kRepaintMs = 33;
    [[nodiscard]] bool RepaintPending() const { return m_repaint.isActive(); }

    // View > Review Recordings: the review program (vantorel-review beside the station's own
    // executable) started as a process of its own, with the output files of the current or last
    // run that are there. The station never waits for it. Tests name another program path.
    void SetReviewProgram(const QString& path) { m_reviewProgram = path; }
    [[nodiscard]] QStringList ReviewFiles() const;
    void StartReview();

    // --- StationView ---
    void ShowSlotStatus(int slot, const std::string& text) override;
    void ShowNoData(int slot, bool visible) override;
    void ShowTestReply(const std::string& text) override;
    void ShowLive(int slot, const core::LiveDisplay& display) override;
    void ShowChartCleared(int slot, const std::array<double, core::kChartHistory>& chart) override;
    void ShowRunStatus(const core::RunStatus& status) override;
    void SetWaitCursor(bool on) override;
    void Message(const std::string& title, const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& text) override;
    std::string Prompt(const std::string& title, const std::string& message, int maxLength) override;
    core::FileChoice SelectFile(const core::FileSelectRequest& request) override;
    core::DirChoice SelectDirectory(const std::string& defaultDirectory, const std::string& title) override;

  signals:
    // The main window was closed: the program ends once a run under way has returned.
    void ending();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FileMenu(int item);
    void ConfigureMenu(int item);
    void RunMenu(int item);
    void ViewMenu(int item);
    void RegisterPopups();
    void ConfigPanelClosed(bool closeConnections);
    // Asks for the live displays to be painted: in the next pass of the event loop when the last
    // paint is one repaint interval ago, else when the interval is over.
    void ScheduleRepaint();
    void PaintSlots();
    void PaintStatus();

    station::Station& m_st;
    recording::RunControl& m_run;
    Panels m_panels;
    std::array<std::unique_ptr<SlotDisplay>, core::kSlotCount + 1> m_slots;
    std::unique_ptr<SensorConfigPanel> m_sensors;
    std::unique_ptr<OutputPanel> m_output;
    std::unique_ptr<ProductPanel> m_product;
    std::unique_ptr<RecordPanel> m_record;
    std::unique_ptr<OptionsPanel> m_options;
    std::unique_ptr<ConnectionTestPanel> m_connection;
    std::unique_ptr<PasswordPanels> m_password;
    std::unique_ptr<StationMenuBar> m_menus;
    std::unique_ptr<StatusLine> m_status;
    // After the slot displays, whose chart histories they draw: they go first.
    std::array<std::unique_ptr<ControlChartWindow>, core::kSlotCount + 1> m_chartWindows;
    QStringList m_missing;
    bool m_ok = false;

    // Dimmed states of File, Configure, Password and Print before the run, restored at its end.
    struct SavedMenus {
        bool file = false;
        bool configure = false;
        bool password = false;
        bool print = false;
    };
    SavedMenus m_savedMenus;
    bool m_menusSaved = false;
    bool m_ending = false;
    QTimer m_repaint;
    QElapsedTimer m_sincePaint;
    // The status line's model: a new run state is shown at once, a new cycle count with the displays.
    core::RunStatus m_statusModel;
    core::RunStatus m_statusShown;
    bool m_statusDirty = false;
    QString m_reviewProgram;
};

// The reminder shown when a configuration panel closes.
inline constexpr const char* kSaveReminder =
    "Configuration datas have been recognised. \nDo not forget to save the configurations to file.";

}  // namespace vantorel::ui
