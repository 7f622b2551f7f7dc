// A view that passes everything on to another view: the base of views that wrap the front end's
// view to watch what the run shows (the publisher, the Modbus server) and override only that.
#pragma once

#include <array>
#include <string>

#include "core/station_view.h"

namespace vantorel::core {

class ForwardingView : public StationView {
  public:
    explicit ForwardingView(StationView& inner) : m_inner(inner) {}

    void ShowSlotStatus(int slot, const std::string& text) override { m_inner.ShowSlotStatus(slot, text); }
    void ShowNoData(int slot, bool visible) override { m_inner.ShowNoData(slot, visible); }
    void ShowTestReply(const std::string& text) override { m_inner.ShowTestReply(text); }
    void ShowLive(int slot, const LiveDisplay& display) override { m_inner.ShowLive(slot, display); }
    void ShowChartCleared(int slot, const std::array<double, kChartHistory>& chart) override {
        m_inner.ShowChartCleared(slot, chart);
    }
    void ShowRunStatus(const RunStatus& status) override { m_inner.ShowRunStatus(status); }
    void SetWaitCursor(bool on) override { m_inner.SetWaitCursor(on); }

    void Message(const std::string& title, const std::string& text) override { m_inner.Message(title, text); }
    bool Confirm(const std::string& title, const std::string& text) override {
        return m_inner.Confirm(title, text);
    }
    std::string Prompt(const std::string& title, const std::string& message, int maxLength) override {
        return m_inner.Prompt(title, message, maxLength);
    }
    FileChoice SelectFile(const FileSelectRequest& request) override { return m_inner.SelectFile(request); }
    DirChoice SelectDirectory(const std::string& defaultDirectory, const std::string& title) override {
        return m_inner.SelectDirectory(defaultDirectory, title);
    }

  protected:
    StationView& m_inner;
};

}  // namespace vantorel::core
