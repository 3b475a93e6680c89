// The link's two UDP sockets. The receive side opens and reads them; both sides send through them.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/syslink/address_info.h"

namespace gw::syslink {

// -1 while closed. Call control renews the group membership on the second when it registers.
extern std::atomic<int> g_siPktRxSocket;
extern std::atomic<int> g_siPktRxMCSocket;

[[nodiscard]] bool ptPktRxInitRcvSocket(uint16_t port);
[[nodiscard]] bool ptPktRxInitRcvMCSocket();
void ptPktRxTermRcvSocket();
void ptPktRxTermRcvMCSocket();

[[nodiscard]] bool ptPktRxMCSocketAddMembership();
bool ptPktRxMCSocketDropMembership();

// The unicast socket's port; 65535 when that is unknown.
[[nodiscard]] uint16_t ptPktRxGetSigPort();
[[nodiscard]] inline uint16_t ptPktTxGetSigPort() { return ptPktRxGetSigPort(); }

// The IP type of service of both sockets. Any thread may call them.
void ptPktTxSetIPToSValue(uint8_t value);
void ptPktTxSetIPToSValueAll(uint32_t value);

// One ordinary UDP send: the byte count, or -1.
int send_datagram(int socket, Bytes datagram, Endpoint destination);

// Datagrams too short for any node to look at; they make the kernel resolve the two routes.
int ptPktTxSendDummyMultiCastPkt(int socket);
int ptPktTxSendDummyLoopBackPkt(int socket);

}  // namespace gw::syslink
