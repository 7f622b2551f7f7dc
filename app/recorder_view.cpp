#include "app/recorder_view.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>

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

RecorderView::RecorderView(station::Station& st, RecorderAnswers answers, std::FILE* out, std::FILE* err,
                           bool quiet)
    : m_st(st), m_answers(std::move(answers)), m_out(out), m_err(err), m_outFd(fileno(out)), m_quiet(quiet) {
    // Reply lines bypass the stream's buffer; whatever else was put into it goes first.
    std::fflush(m_out);
    // A pipe gets a non-blocking description of its own: between the check for room and the write,
    // another writer (stderr on the same pipe after 2>&1) may take the last of it, and then a
    // blocking write would wait for the reader. The description the process was given is shared
    // with others, so its mode stays as it is.
    struct stat info {};
    if (m_outFd >= 0 && ::fstat(m_outFd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_outFd);
        const int own = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (own >= 0) {
            m_outFd = own;
            m_ownOutFd = true;
        }
    }
}

RecorderView::~RecorderView() {
    if (m_ownOutFd) {
        ::close(m_outFd);
    }
}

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
    if (m_quiet) {
        return;
    }
    // One line per reply, built in a stack buffer: replies can come by the ten thousand a second.
    // Numbers are written with a decimal point whatever the locale, so the lines parse alike.
    char line[512];
    char* p = line + FormatNow(line);
    char* const end = line + sizeof(line) - 8;
    const auto field = [&](double value, int decimals) {
        *p++ = '\t';
        p = std::to_chars(p, end, value, std::chars_format::fixed, decimals).ptr;
    };
    *p++ = '\t';
    p = std::to_chars(p, end, slot).ptr;
    *p++ = '\t';
    // A name holds no tab or line break that could split the line's fields.
    const std::string& name = m_st.s().slot[slot].displayName;
    const std::size_t nameLength = std::min<std::size_t>(name.size(), core::kSensorNameMax);
    p = std::transform(name.data(), name.data() + nameLength, p,
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 ? ' ' : c; });
    field(d.value, 6);
    field(d.pp, 6);
    field(d.mean, 6);
    field(d.deviation, 6);
    field(d.percentOut, 2);
    const char* verdict = d.valueColour == core::kGreen ? "\tIN" : "\tOUT";
    p = std::copy_n(verdict, std::strlen(verdict), p);
    if (d.capabilityOn) {
        // Pp, Ppk, Cp, Cpk last, so readers of the usual columns are undisturbed (the two columns
        // that came first hold the indices from the overall deviation, as they always did); empty
        // until defined.
        if (d.capabilityValid) {
            field(d.ppIndex, 3);
            field(d.ppk, 3);
            field(d.cp, 3);
            field(d.cpk, 3);
        } else {
            p = std::copy_n("\t\t\t\t", 4, p);
        }
    }
    *p++ = '\n';
    PutReplyLine(line, static_cast<std::size_t>(p - line));
}

void RecorderView::PutReplyLine(const char* line, std::size_t length) {
    // The line is written only when stdout is ready to take it now: a pipe that nobody reads, a
    // stalled terminal or a closed reader must not hold recording up (the output files have every
    // line anyway). A pipe or socket that reports room takes a line this short whole, without
    // blocking; a regular file is always ready. One write per line, so each line shows at once.
    pollfd ready{m_outFd, POLLOUT, 0};
    int polled = 0;
    do {
        polled = ::poll(&ready, 1, 0);
    } while (polled < 0 && errno == EINTR);
    if (polled != 1 || (ready.revents & POLLOUT) == 0 || (ready.revents & (POLLERR | POLLNVAL)) != 0) {
        ++m_dropped;
        return;
    }
    ssize_t written = 0;
    do {
        written = ::write(m_outFd, line, length);
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(length)) {
        ++m_dropped;
    }
}

std::size_t RecorderView::FormatNow(char* out) {
    // "YYYY-MM-DD HH:MM:SS" changes once a second; only the milliseconds are new on every line.
    using Clock = std::chrono::system_clock;
    const auto now = Clock::now();
    const std::time_t seconds = Clock::to_time_t(now);
    if (seconds != m_formattedSecond) {
        std::tm tm{};
        localtime_r(&seconds, &tm);
        std::strftime(m_secondText, sizeof(m_secondText), "%Y-%m-%d %H:%M:%S", &tm);
        m_formattedSecond = seconds;
    }
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return static_cast<std::size_t>(
        std::snprintf(out, 32, "%s.%03d", m_secondText, static_cast<int>(millis)));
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
