/*
 * Runs the output file panel: the constructor looks up each control by name and, only if every one
 * is found, connects them. Each click writes straight into the station's output configuration and
 * then recomputes which controls are visible. ShowFields copies the configuration back into the
 * controls. The EnaOutPath pair keeps the manual and automatic name boxes opposite to each other.
 */
#include "ui/output_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/popups.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

OutputPanel::OutputPanel(station::Station& st, QWidget* panel) : m_st(st), m_panel(panel) {
    Controls c(panel);
    m_c.saveData = c.Get<QCheckBox>("outSaveData");
    m_c.dirButton = c.Get<QPushButton>("outDirButton");
    m_c.directory = c.Get<QLineEdit>("outDirectory");
    m_c.extension = c.Get<QLineEdit>("outExtension");
    m_c.manual = c.Get<QCheckBox>("outManual");
    m_c.automatic = c.Get<QCheckBox>("outAutomatic");
    m_c.columnsCaption = c.Get<QLabel>("outColumnsCaption");
    // The column and parameter arrays are filled from index 1, so index 0 stays nullptr.
    for (int n = 1; n <= 9; ++n) {
        m_c.saveColumn[n] = c.Get<QCheckBox>(QStringLiteral("outData%1").arg(n));
    }
    for (int n = 1; n <= 10; ++n) {
        m_c.paramInName[n] = c.Get<QCheckBox>(QStringLiteral("outParam%1").arg(n));
    }
    // If any control is missing, nothing is connected and Ok() reports false.
    m_ok = c.Ok();
    if (!m_ok) {
        return;
    }
    config::OutputFileConfig& out = m_st.config.output;
    LimitBytes(m_c.directory, static_cast<int>(config::kDirectoryLimit));
    LimitBytes(m_c.extension, static_cast<int>(config::kExtensionLimit));

    // After EnaSaveData, EnaOutPathAuto and then EnaOutPathMan run in that order, and
    // EnaOutPathMan's result sets the final visibility of the parameter boxes.
    connect(m_c.saveData, &QCheckBox::clicked, this, [this, &out](bool on) {
        out.saveData = on ? 1 : 0;
        EnaSaveData();
        EnaOutPathAuto();
        EnaOutPathMan();
    });
    connect(m_c.automatic, &QCheckBox::clicked, this, [this, &out](bool on) {
        out.automaticName = on ? 1 : 0;
        EnaOutPathAuto();
    });
    connect(m_c.manual, &QCheckBox::clicked, this, [this, &out](bool on) {
        out.manualName = on ? 1 : 0;
        EnaOutPathMan();
    });
    connect(m_c.dirButton, &QPushButton::clicked, this, &OutputPanel::SelectDirectory);
    // textEdited fires for the user's edits and not for setText, so ShowFields does not write back
    // into the configuration.
    connect(m_c.directory, &QLineEdit::textEdited, this,
            [&out](const QString& t) { out.directory = t.toStdString(); });
    connect(m_c.extension, &QLineEdit::textEdited, this,
            [&out](const QString& t) { out.extension = t.toStdString(); });
    for (int n = 1; n <= 9; ++n) {
        connect(m_c.saveColumn[n], &QCheckBox::clicked, this,
                [&out, n](bool on) { out.saveColumn[n] = on ? 1 : 0; });
    }
    for (int n = 1; n <= 10; ++n) {
        connect(m_c.paramInName[n], &QCheckBox::clicked, this,
                [&out, n](bool on) { out.paramInName[n] = on ? 1 : 0; });
    }
}

void OutputPanel::ShowFields() {
    const config::OutputFileConfig& out = m_st.config.output;
    SetCtrlVal(m_c.saveData, out.saveData);
    SetCtrlVal(m_c.directory, out.directory);
    SetCtrlVal(m_c.extension, out.extension);
    SetCtrlVal(m_c.manual, out.manualName);
    SetCtrlVal(m_c.automatic, out.automaticName);
    for (int n = 1; n <= 9; ++n) {
        SetCtrlVal(m_c.saveColumn[n], out.saveColumn[n]);
    }
    for (int n = 1; n <= 10; ++n) {
        SetCtrlVal(m_c.paramInName[n], out.paramInName[n]);
    }
}

void OutputPanel::EnaSaveData() {
    // Copies the configured flag into the station's state before using it; only the value 1 counts
    // as on.
    m_st.s().saveData = m_st.config.output.saveData;
    const bool v = m_st.s().saveData == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{m_c.dirButton, m_c.directory, m_c.extension, m_c.manual,
                                                      m_c.automatic, m_c.columnsCaption}) {
        SetVisible(w, v);
    }
    for (int n = 1; n <= 9; ++n) {
        SetVisible(m_c.saveColumn[n], v);
    }
    ShowParamInName(v);
}

void OutputPanel::EnaOutPathAuto() {
    config::OutputFileConfig& out = m_st.config.output;
    bool v = out.automaticName != 0;
    // Forces manual to the opposite of automatic; for example, automatic 1 and manual 1 become
    // automatic 1 and manual 0.
    out.manualName = v ? 0 : 1;
    SetCtrlVal(m_c.manual, out.manualName);
    m_st.s().saveData = out.saveData;
    // With saving off, the parameter boxes stay hidden whatever the naming mode.
    if (m_st.s().saveData == 0) {
        v = false;
    }
    ShowParamInName(v);
}

void OutputPanel::EnaOutPathMan() {
    config::OutputFileConfig& out = m_st.config.output;
    // The mirror of EnaOutPathAuto: automatic becomes 1 exactly when manual is 0.
    bool v = out.manualName == 0;
    out.automaticName = v ? 1 : 0;
    SetCtrlVal(m_c.automatic, out.automaticName);
    m_st.s().saveData = out.saveData;
    if (m_st.s().saveData == 0) {
        v = false;
    }
    ShowParamInName(v);
}

void OutputPanel::ShowParamInName(bool visible) {
    for (int n = 1; n <= 10; ++n) {
        SetVisible(m_c.paramInName[n], visible);
    }
}

void OutputPanel::SelectDirectory() {
    const core::DirChoice choice = DirSelectPopup("D", "Select Directory");
    // A result of 1 means a directory was chosen; anything else leaves the setting unchanged.
    if (choice.result == 1) {
        // The path is cut to kDirectoryLimit before it is stored and shown.
        m_st.config.output.directory = core::Bounded(choice.path, config::kDirectoryLimit);
        SetCtrlVal(m_c.directory, m_st.config.output.directory);
    }
}

}  // namespace vantorel::ui
