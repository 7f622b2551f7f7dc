#include "app/recorder_view.h"

#include <QDateTime>
#include <QFileInfo>

namespace vantorel::app {

namespace {

// Message texts carry line breaks for pop-ups; on a console each message stays on one line.
std::string OneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            line += " | ";
        } else if (c != '\r') {
            line += c;
        }
    }
    return line;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

RecorderView::RecorderView(core::Station& st, RecorderAnswers answers, std::FILE* out, std::FILE* err)
    : m_st(st), m_answers(std::move(answers)), m_out(out), m_err(err) {}

void RecorderView::ShowSlotStatus(int slot, const std::string& text) {
    std::fprintf(m_err, "slot %d: %s\n", slot, OneLine(text).c_str());
}

void RecorderView::ShowNoData(int slot, bool visible) {
    if (!core::IsSlot(slot) || m_noData[slot] == visible) {
        return;
    }
    m_noData[slot] = visible;
    if (visible) {
        std::fprintf(m_err, "slot %d: no data\n", slot);
    }
}

void RecorderView::ShowLive(int slot, const core::LiveDisplay& d) {
    const QByteArray time = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz").toUtf8();
    std::fprintf(m_out, "%s\t%d\t%s\t%.6f\t%.6f\t%.6f\t%.6f\t%.2f\t%s\n", time.constData(), slot,
                 m_st.s().slot[slot].displayName.c_str(), d.value, d.pp, d.mean, d.deviation, d.percentOut,
                 d.valueColour == core::kGreen ? "IN" : "OUT");
}

void RecorderView::Message(const std::string& title, const std::string& text) {
    std::fprintf(m_err, "%s %s\n", title.c_str(), OneLine(text).c_str());
}

bool RecorderView::Confirm(const std::string& title, const std::string& text) {
    bool answer = false;
    if (StartsWith(text, "Can not establish connection")) {
        answer = m_answers.proceed;
    } else if (StartsWith(text, "Attention! The following file(s) already exist(s)")) {
        answer = m_answers.overwrite;
    }
    std::fprintf(m_err, "%s %s -> %s\n", title.c_str(), OneLine(text).c_str(), answer ? "Yes" : "No");
    return answer;
}

std::string RecorderView::Prompt(const std::string& title, const std::string& message, int maxLength) {
    // Run-time parameters are asked for in number order, only the enabled ones; the recorder has
    // checked before the Start that each of them was given and is valid.
    while (m_nextParam <= 10 && !(m_st.config.product.enable[m_nextParam] == 1)) {
        ++m_nextParam;
    }
    std::string answer;
    if (m_nextParam <= 10) {
        answer = m_answers.params[m_nextParam];
        ++m_nextParam;
    }
    if (maxLength >= 0 && answer.size() > static_cast<std::size_t>(maxLength)) {
        answer.resize(static_cast<std::size_t>(maxLength));
    }
    std::fprintf(m_err, "%s %s -> %s\n", title.c_str(), OneLine(message).c_str(), answer.c_str());
    return answer;
}

core::FileChoice RecorderView::SelectFile(const core::FileSelectRequest& request) {
    if (m_answers.outputBase.empty()) {
        std::fprintf(m_err, "%s: no file given (--output-base)\n", request.title.c_str());
        return {};
    }
    core::FileChoice choice;
    choice.path = m_answers.outputBase;
    choice.result = QFileInfo::exists(QString::fromStdString(choice.path)) ? 1 : 2;
    return choice;
}

core::DirChoice RecorderView::SelectDirectory(const std::string&, const std::string&) {
    return {};
}

}  // namespace vantorel::app
