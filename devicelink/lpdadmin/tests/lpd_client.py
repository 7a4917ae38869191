#!/usr/bin/python3
"""A plain RFC 1179 client: sends one print job (control file, then data file) and reports
how far the server let it go. Exit 0 when every step was acknowledged, 1 when the server
closed or refused, 2 on a usage error.

    lpd_client.py PORT CONTROL_FILE [DATA_FILE] [--queue lp] [--source 127.0.0.1]
"""
import argparse
import socket
import sys


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("control")
    parser.add_argument("data", nargs="?")
    parser.add_argument("--queue", default="lp")
    parser.add_argument("--source", default="127.0.0.1")
    a = parser.parse_args(argv[1:])
    port, queue, source = a.port, a.queue, a.source
    control = open(a.control, "rb").read()
    data = open(a.data, "rb").read() if a.data else None

    sock = socket.create_connection(("127.0.0.1", port), timeout=120,
                                    source_address=(source, 0))

    def step(name, payload):
        sock.sendall(payload)
        reply = sock.recv(1)
        if reply != b"\0":
            print("refused at " + name, flush=True)
            return False
        print("ack " + name, flush=True)
        return True

    if not step("job", b"\x02" + queue.encode() + b"\n"):
        return 1
    if not step("control-command", b"\x02%d cfA001host\n" % len(control)):
        return 1
    if not step("control-file", control + b"\0"):
        return 1
    if data is not None:
        if not step("data-command", b"\x03%d dfA001host\n" % len(data)):
            return 1
        if not step("data-file", data + b"\0"):
            return 1
    sock.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
