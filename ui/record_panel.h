// The record mode panel: counted interval, continuous interval or triggered recording, with the
// interval and the number of values shown only where the mode uses them.
#pragma once

#include <QObject>

#include "station/station.h"

class QComboBox;
class QSpinBox;

namespace vantorel::ui {

struct RecordControls {
    QComboBox* mode = nullptr;
    QSpinBox* interval = nullptr;
    QSpinBox* values = nullptr;
};

class RecordPanel : public QObject {
    Q_OBJECT
  public:
    RecordPanel(station::Station& st, QWidget* panel);

    [[nodiscard]] bool Ok() const { return m_ok; }
    [[nodiscard]] QWidget* Panel() const { return m_panel; }

    // Puts the configuration into the fields; a value the field cannot hold becomes the field's.
    void ShowFields();
    void EditSelectDataRec();
    [[nodiscard]] const RecordControls& C() const { return m_c; }

  private:
    station::Station& m_st;
    QWidget* m_panel;
    RecordControls m_c;
    bool m_ok = false;
};

}  // namespace vantorel::ui
