#!/usr/bin/env python3
"""Peers a relay cannot play, for run_contract.sh. Each prints one line (where
to reach it) and ends when its standard input closes, or as told below.

  fake_peers.py unanswered   a TCP port on 127.0.0.1 that never answers a
                             connect: it listens, but its queue of connections
                             waiting to be accepted is full, so the system drops
                             every further SYN (as for a relay switched off)
  fake_peers.py dying        a serial line (pseudo-terminal) whose relay goes
                             away mid-transaction: it takes one 8-byte Modbus RTU
                             request, sends the first byte of a reply, and exits,
                             which hangs the line up
"""
import os
import socket
import sys
import termios
import tty


def unanswered():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)   # one connection fits in the queue, and is never accepted
    filler = socket.create_connection(listener.getsockname(), timeout=5)
    print(listener.getsockname()[1], flush=True)
    sys.stdin.read()
    filler.close()
    listener.close()


def dying():
    master, slave = os.openpty()
    tty.setraw(master)
    print(os.ttyname(slave), flush=True)   # the library opens it by name
    # This end of the line stays open too: reading the master fails while no
    # one has the line open.
    request = b""
    while len(request) < 8:
        chunk = os.read(master, 8 - len(request))
        if not chunk:
            return
        request += chunk
    os.write(master, request[:1])   # the device address, then nothing more
    termios.tcdrain(master)
    os.close(master)
    os.close(slave)


if __name__ == "__main__":
    {"unanswered": unanswered, "dying": dying}[sys.argv[1]]()
