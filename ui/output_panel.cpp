#include "ui/output_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/popups.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

OutputPanel::OutputPanel(core::Station& st, QWidget* panel) : m_st(st), m_panel(panel) {
    Controls c(panel);
    saveData = c.Get<QCheckBox>("outSaveData");
    dirButton = c.Get<QPushButton>("outDirButton");
    directory = c.Get<QLineEdit>("outDirectory");
    extension = c.Get<QLineEdit>("outExtension");
    manual = c.Get<QCheckBox>("outManual");
    automatic = c.Get<QCheckBox>("outAutomatic");
    columnsCaption = c.Get<QLabel>("outColumnsCaption");
    for (int n = 1; n <= 9; ++n) {
        saveColumn[n] = c.Get<QCheckBox>(QStringLiteral("outData%1").arg(n));
    }
    for (int n = 1; n <= 10; ++n) {
        m_paramInName[n] = c.Get<QCheckBox>(QStringLiteral("outParam%1").arg(n));
    }
    m_ok = c.Ok();
    if (!m_ok) {
        return;
    }
    config::OutputFileConfig& out = m_st.config.output;
    directory->setMaxLength(static_cast<int>(config::kDirectoryLimit));
    extension->setMaxLength(static_cast<int>(config::kExtensionLimit));

    connect(saveData, &QCheckBox::clicked, this, [this, &out](bool on) {
        out.saveData = on ? 1 : 0;
        EnaSaveData();
        EnaOutPathAuto();
        EnaOutPathMan();
    });
    connect(automatic, &QCheckBox::clicked, this, [this, &out](bool on) {
        out.automaticName = on ? 1 : 0;
        EnaOutPathAuto();
    });
    connect(manual, &QCheckBox::clicked, this, [this, &out](bool on) {
        out.manualName = on ? 1 : 0;
        EnaOutPathMan();
    });
    connect(dirButton, &QPushButton::clicked, this, &OutputPanel::SelectDirectory);
    connect(directory, &QLineEdit::textEdited, this,
            [&out](const QString& t) { out.directory = t.toStdString(); });
    connect(extension, &QLineEdit::textEdited, this,
            [&out](const QString& t) { out.extension = t.toStdString(); });
    for (int n = 1; n <= 9; ++n) {
        connect(saveColumn[n], &QCheckBox::clicked, this,
                [&out, n](bool on) { out.saveColumn[n] = on ? 1 : 0; });
    }
    for (int n = 1; n <= 10; ++n) {
        connect(m_paramInName[n], &QCheckBox::clicked, this,
                [&out, n](bool on) { out.paramInName[n] = on ? 1 : 0; });
    }
}

void OutputPanel::ShowFields() {
    const config::OutputFileConfig& out = m_st.config.output;
    SetCtrlVal(saveData, out.saveData);
    SetCtrlVal(directory, out.directory);
    SetCtrlVal(extension, out.extension);
    SetCtrlVal(manual, out.manualName);
    SetCtrlVal(automatic, out.automaticName);
    for (int n = 1; n <= 9; ++n) {
        SetCtrlVal(saveColumn[n], out.saveColumn[n]);
    }
    for (int n = 1; n <= 10; ++n) {
        SetCtrlVal(m_paramInName[n], out.paramInName[n]);
    }
}

void OutputPanel::EnaSaveData() {
    m_st.s().saveData = m_st.config.output.saveData;
    const bool v = m_st.s().saveData == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{dirButton, directory, extension, manual, automatic,
                                                      columnsCaption}) {
        SetVisible(w, v);
    }
    for (int n = 1; n <= 9; ++n) {
        SetVisible(saveColumn[n], v);
    }
    ShowParamInName(v);
}

void OutputPanel::EnaOutPathAuto() {
    config::OutputFileConfig& out = m_st.config.output;
    bool v = out.automaticName != 0;
    out.manualName = v ? 0 : 1;
    SetCtrlVal(manual, out.manualName);
    m_st.s().saveData = out.saveData;
    if (m_st.s().saveData == 0) {
        v = false;
    }
    ShowParamInName(v);
}

void OutputPanel::EnaOutPathMan() {
    config::OutputFileConfig& out = m_st.config.output;
    bool v = out.manualName == 0;
    out.automaticName = v ? 1 : 0;
    SetCtrlVal(automatic, out.automaticName);
    m_st.s().saveData = out.saveData;
    if (m_st.s().saveData == 0) {
        v = false;
    }
    ShowParamInName(v);
}

void OutputPanel::ShowParamInName(bool visible) {
    for (int n = 1; n <= 10; ++n) {
        SetVisible(m_paramInName[n], visible);
    }
}

void OutputPanel::SelectDirectory() {
    const core::DirChoice choice = DirSelectPopup("D", "Select Directory");
    if (choice.result == 1) {
        m_st.config.output.directory = core::Bounded(choice.path, config::kDirectoryLimit);
        SetCtrlVal(directory, m_st.config.output.directory);
    }
}

}  // namespace vantorel::ui
