// The connection check and the stop command, on whichever link aktSensor names, over RS-232 or TCP.
#pragma once

#include <functional>
#include <string>

#include "core/async_wait.h"

#include "sensorlink/link_context.h"

namespace vantorel::sensorlink {

inline constexpr double kStopPauseSeconds = 0.1;
inline constexpr double kReplyTimeoutSeconds = 3.0;

// Sends command 50 with parameter 0 to the current link; waits for nothing.
void StopAutoSend(LinkContext& st);

// The connection check of the link that aktSensor names, without waiting in the event loop: the
// stop command, a pause of 0.1 s, the identification request and up to 3.0 s for its reply, each
// wait a state of its own. Then `done(missing)` is called with the missing-byte count (0 = exactly
// 36 bytes came back), also left in bytesToRead and the slot's count; Reply() holds the
// identification or "TIMEOUT" for the connection test panel's reply display.
class LinkCheck {
  public:
    explicit LinkCheck(LinkContext& st);
    void Start(std::function<void(int missing)> done);
    // Gives the check up where it is; `done` is not called.
    void Cancel();
    [[nodiscard]] bool Active() const { return m_wait.Active(); }
    // What the last finished check showed: the identification text, or "TIMEOUT".
    [[nodiscard]] const std::string& Reply() const { return m_reply; }

  private:
    void Ask();
    void TakeSerialReply();
    void Finish();

    LinkContext& m_st;
    core::Wait m_wait;
    std::function<void(int)> m_done;
    std::string m_reply;
};

// The same check, waiting for its end in a local event loop: for the connection test panel, the
// tools and the tests, never inside a run. Returns the missing-byte count; the reply text goes to
// `reply` when given.
int CheckConfComLine(LinkContext& st, std::string* reply = nullptr);

// Why the connection check of `slot`, just made, failed, to follow "CONNECTION FAILURE": the
// serial or TCP error text and the system's reason when the port could not be opened or the
// server not reached ("Cannot open port (/dev/ttyS9: No such file or directory)"), otherwise how
// much of the reply came and from where. Read it before the link is used again.
[[nodiscard]] std::string LinkFailureReason(const LinkContext& st, int slot);

// The 36 bytes of an identification as display text: at most 36 characters, up to the first NUL.
[[nodiscard]] std::string IdentificationText(const std::array<uint8_t, core::kFrameBytes>& version);

}  // namespace vantorel::sensorlink
