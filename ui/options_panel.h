// The Options panel (Configure > Options…): the station's own options, kept in "Station.cfg" in the
// program directory rather than in a configuration file. Built in code, not loaded from a panel
// resource, so the resource files keep exactly the panels they had. Save writes the file and the
// options take effect at the next Start; closing the panel without Save leaves everything as it was.
#pragma once

#include <QObject>
#include <string>

#include "core/station.h"

class QCheckBox;
class QPushButton;
class QWidget;

namespace vantorel::ui {

class OptionsPanel : public QObject {
    Q_OBJECT
  public:
    // `path` is the options file; the panel becomes a pop-up of `owner`.
    OptionsPanel(core::Station& st, std::string path, QWidget* owner);

    [[nodiscard]] QWidget* Panel() const { return m_panel; }
    // Puts the station's options into the check boxes and shows the panel.
    void Open();
    // Takes the check boxes, writes the file and closes the panel; a failed write says why and
    // leaves the panel open and the station's options unchanged.
    void Save();

    QCheckBox* reconnect = nullptr;
    QCheckBox* runLog = nullptr;
    QCheckBox* capability = nullptr;
    QPushButton* save = nullptr;

  private:
    core::Station& m_st;
    std::string m_path;
    QWidget* m_panel;
};

}  // namespace vantorel::ui
