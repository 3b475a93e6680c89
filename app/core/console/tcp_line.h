// The line driver of a TCP client, and the socket calls of the line monitor. Results are those of the system calls.
#pragma once

#include <netinet/in.h>

#include "app/core/console/lines.h"

namespace gw::core {

int ETHER_Recv_Char(uint8_t& byte, int socket);
int ETHER_Send_Char(uint8_t byte, int socket);
int ETHER_Recv_Packet(MutableBytes buffer, int socket);
int ETHER_Send_Packet(Bytes packet, int socket);
int ETHER_Check_Rx_Bytes(int socket);
void ETHER_Close(int socket);

// The six, for COMM_Open_Line_IF. The line then owns the socket.
[[nodiscard]] LineFunc tcp_line(int socket);

[[nodiscard]] int vm_DataSocket();

// Port and address in host order. The socket, or -1.
[[nodiscard]] int vm_DataBind(int socket, uint16_t port, uint32_t address = INADDR_ANY);
[[nodiscard]] int vm_DataListen(int socket, int backlog);
[[nodiscard]] int vm_DataAccept(int socket, sockaddr_in* peer);
int vm_DataFcntl(int socket, int command, int argument);
void vm_DataCloseSocket(int socket);

// Never raises SIGPIPE.
int vm_DataSend(int socket, Bytes data);

// Never waits; 0 when there is nothing, and also at the end of the stream.
[[nodiscard]] int vm_DataRecv(int socket, MutableBytes buffer);

// Waits for input, in units of 10 ms: 1 readable, else 0.
[[nodiscard]] int vm_DataSelect(int socket, uint32_t timeout);
[[nodiscard]] bool vm_DataIsConnected(int socket);
void vm_DataSleep(uint32_t milliseconds);

[[nodiscard]] int vm_DataRecvFrom(int socket, MutableBytes buffer, sockaddr_in& sender);
[[nodiscard]] int vm_DataSendTo(int socket, Bytes data, const sockaddr_in& destination);
[[nodiscard]] int vm_DataSendToMac(int socket, Bytes data, const sockaddr_in& destination,
                                   const std::array<uint8_t, 6>& mac);
[[nodiscard]] int vm_DataGetpeername(int socket, sockaddr_in& peer);
[[nodiscard]] int vm_DataSetkeepalive(int socket, bool on);

}  // namespace gw::core
