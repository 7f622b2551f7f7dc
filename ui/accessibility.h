// Accessible names for every input and display field, so a screen reader or a test robot on the
// accessibility bus finds each control by what the operator reads beside it. Names come from the
// captions (a label's buddy), prefixed with the slot or parameter the control belongs to; the
// slot display groups are named after the slot's sensor ("Tank A GF") and renamed with it.
// A name given in the panel resource is kept.
#pragma once

#include <QString>

class QWidget;

namespace vantorel::ui {

struct Panels;
struct SlotWidgets;

// Names every control of every panel that has no name of its own, and each panel after its title.
void NameAccessibleControls(const Panels& panels);

// Names the controls of slot `slot`'s display group and summary line after its sensor name (or
// "Sensor N" while it has none).
void NameSlotGroup(const SlotWidgets& w, int slot, const QString& sensorName);

// The name assistive technology reads for `widget` (empty when it has none). For a combo box that
// is the name set here, which Qt on Linux reports as the description (its name is the current text).
[[nodiscard]] QString AccessibleNameOf(QWidget* widget);

}  // namespace vantorel::ui
