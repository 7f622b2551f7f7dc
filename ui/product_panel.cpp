/*
 * Binds the ten product parameter fields to the station's product configuration: clicks and edits
 * write straight into it, ShowFields writes it back into the controls, and EnaProParas keeps each
 * text and its output-panel file-name check box in line with the enable flag. A text is checked
 * for forbidden signs only once an edit is committed.
 */
#include "ui/product_panel.h"

#include <QCheckBox>
#include <QLineEdit>

#include "config/display_copy.h"
#include "ui/output_panel.h"
#include "ui/popups.h"
#include "ui/sensor_config_panel.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

ProductPanel::ProductPanel(station::Station& st, QWidget* panel, OutputPanel& output)
    : m_st(st), m_panel(panel), m_output(output) {
    Controls c(panel);
    for (int n = 1; n <= 10; ++n) {
        m_c.enable[n] = c.Get<QCheckBox>(QStringLiteral("para%1Enable").arg(n));
        m_c.text[n] = c.Get<QLineEdit>(QStringLiteral("para%1Text").arg(n));
    }
    m_ok = c.Ok();
    // With a control missing nothing is connected and Ok() reports false.
    if (!m_ok) {
        return;
    }
    config::ProductParameters& product = m_st.config.product;
    for (int n = 1; n <= 10; ++n) {
        LimitBytes(m_c.text[n], static_cast<int>(config::kParamLimit));
        connect(m_c.enable[n], &QCheckBox::clicked, this, [this, &product, n](bool on) {
            product.enable[n] = on ? 1 : 0;
            EnaProParas();
        });
        // textEdited fires only for the operator's typing, not for SetCtrlVal, so m_edited marks
        // real edits.
        connect(m_c.text[n], &QLineEdit::textEdited, this, [this, &product, n](const QString& t) {
            product.text[n] = t.toStdString();
            m_edited[n] = true;
        });
        // editingFinished comes on Enter and on losing focus; m_edited makes the check run once
        // per edit.
        connect(m_c.text[n], &QLineEdit::editingFinished, this, [this, n] { TextCommitted(n); });
    }
}

void ProductPanel::ShowFields() {
    for (int n = 1; n <= 10; ++n) {
        SetCtrlVal(m_c.enable[n], m_st.config.product.enable[n]);
        SetCtrlVal(m_c.text[n], m_st.config.product.text[n]);
        // Cleared so the values just shown are not checked as if typed.
        m_edited[n] = false;
    }
}

void ProductPanel::EnaProParas() {
    for (int n = 1; n <= 10; ++n) {
        QCheckBox* inName = m_output.C().paramInName[n];
        if (m_st.config.product.enable[n] == 0) {
            SetDimmed(m_c.text[n], true);
            // The configuration flag is cleared together with the box, not only the control.
            m_st.config.output.paramInName[n] = 0;
            SetCtrlVal(inName, 0);
            SetDimmed(inName, true);
        } else {
            SetDimmed(m_c.text[n], false);
            SetDimmed(inName, false);
        }
    }
}

void ProductPanel::TextCommitted(int n) {
    if (!m_edited[n]) {
        return;
    }
    m_edited[n] = false;
    // The m_c.text stays as typed; a fixed parameter that still holds such a sign stops the next Start.
    if (config::HasForbiddenSign(m_st.config.product.text[n])) {
        MessagePopup("ATTENTION!", kForbiddenSignsMessage);
        GiveFocusBack(m_c.text[n]);
    }
}

}  // namespace vantorel::ui
