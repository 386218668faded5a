/* A program of somebody else's, built against the installed link library:
 * reads one holding register of a relay over Modbus TCP and prints it.
 * usage: read_register IPV4 PORT REGISTER */
#include <relvo7link.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: read_register IPV4 PORT REGISTER\n");
        return 2;
    }
    char16_t address[64] = {0};
    for (int i = 0; argv[1][i] && i < 63; ++i)
        address[i] = (char16_t)(unsigned char)argv[1][i];
    if (TCP_Open(address, (uint32_t)atoi(argv[2])) != LINK_OK) {
        fprintf(stderr, "no connection\n");
        return 1;
    }
    uint8_t reply[8];
    const int got = MODBUS_Read03(1, (uint32_t)atoi(argv[3]), 1, reply, sizeof reply);
    TCP_Close();
    if (got != 2) {
        fprintf(stderr, "read failed: %d\n", got);
        return 1;
    }
    printf("%d\n", reply[0] * 256 + reply[1]);
    return 0;
}
