// The libmodbus server of bench_link in a process of its own, so that it
// serves at its own pace instead of taking turns with the clients measured.
//   bench_link_server tcp   prints "PORT" (on 127.0.0.1)
//   bench_link_server rtu   prints the pseudo-terminal to open
// then serves until its standard input reaches end of file.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "support/modbus_test_server.h"
#include "support/peers.h"

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "tcp") != 0 && std::strcmp(argv[1], "rtu") != 0)) {
        std::fprintf(stderr, "usage: bench_link_server tcp|rtu\n");
        return 2;
    }
    const bool tcp = std::strcmp(argv[1], "tcp") == 0;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<ModbusTestServer> server;
    if (tcp) {
        server = std::make_unique<ModbusTestServer>(ModbusTestServer::tcp());
        std::printf("%u\n", unsigned(server->port()));
    } else {
        pty = std::make_unique<PtyPair>();
        server = std::make_unique<ModbusTestServer>(ModbusTestServer::rtu(pty->master()));
        std::printf("%s\n", pty->slavePath().c_str());
    }
    std::fflush(stdout);
    server->start();
    char sink[64];
    while (read(STDIN_FILENO, sink, sizeof sink) > 0) {
    }
    server->stop();
    return 0;
}
