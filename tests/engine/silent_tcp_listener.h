#pragma once
// Test support: a loopback TCP listener that takes connections (the kernel
// accepts them) but never reads or sends a byte, so that a network input or
// output stalls.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

class TSilentTcpListener {
public:
  // A receive buffer size (0 keeps the system's) makes a stalled output fill up sooner.
  explicit TSilentTcpListener(int receiveBuffer = 0) {
    Fd = socket(AF_INET, SOCK_STREAM, 0);
    if (Fd < 0) return;
    if (receiveBuffer > 0) setsockopt(Fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(Fd, 4) != 0 ||
        getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    Address = "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }
  ~TSilentTcpListener() {
    if (Fd >= 0) close(Fd);
  }
  TSilentTcpListener(const TSilentTcpListener&) = delete;
  TSilentTcpListener& operator=(const TSilentTcpListener&) = delete;

  // Empty when the listener could not be set up.
  const std::string& Url() const { return Address; }

private:
  int Fd = -1;
  std::string Address;
};
