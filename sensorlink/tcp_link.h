// The TCP conversations of the test link (index 0) and of the eight slots: connecting, the
// data-ready and disconnect handlers that assemble 36-byte replies, and closing all conversations.
#pragma once

#include <functional>
#include <string_view>

#include "sensorlink/link_context.h"

namespace vantorel::sensorlink {

inline constexpr int kConnectTimeoutMs = 3000;
inline constexpr int kRequestWriteTimeoutMs = 3000;
inline constexpr int kStopWriteTimeoutMs = 2000;

// The TCP port a port text names: the decimal value of its leading digits; a text that does not
// start with a digit (a blank, a sign, a letter) gives 0. A number beyond int32_t ends at its limit.
// The connection test and a run read a port text alike through this.
[[nodiscard]] int32_t PortNumberFromText(std::string_view text);

// Starts connecting the link that aktSensor names and returns at once; `done()` follows from the
// event loop when the connect succeeded or failed within kConnectTimeoutMs. The outcome is left in
// the link's open flag, `ret`, `szStatus` (the reason in st.tcp.LastConnectError()) and, for a
// slot, its enable flag. Returns the connect's id for CancelTcpConnect, or -1 when the outcome is
// known at once (an address or port the library refuses, a link index outside 0..8): `done` is
// then not called.
int BeginTcpConnect(LinkContext& st, std::function<void()> done);
// Gives up a connect under way; its `done` is not called.
void CancelTcpConnect(LinkContext& st, int id);

// The same, waiting for the outcome in a local event loop: for the connection test panel, the
// tools and the tests, never inside a run.
void InitTCP_IP(LinkContext& st);

// The event handler of link `linkIndex` (0 test link, 1..8 slots): data ready and disconnect.
int ClientTCPCB(LinkContext& st, int linkIndex, int handle, int event, int error);

// Reads whatever part of the link's current reply is waiting, if a reply is expected. Used by the
// data-ready handler and after re-arming a link, so bytes already received are not left unread.
void ReadPendingReply(LinkContext& st, int linkIndex);

// A slot's sensor closed the conversation during a run and the run has read the whole replies it
// sent before the close: the conversation is let go and the slot leaves the run, or stays in it
// while it is connected again (with reconnect on). A partial reply left over is logged.
void TakeSensorClose(LinkContext& st, int slot);

// Closes every open conversation: the test link, then slots 1..8.
void DisconnectTcpIp(LinkContext& st);

}  // namespace vantorel::sensorlink
