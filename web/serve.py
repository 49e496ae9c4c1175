#!/usr/bin/python3
"""serve.py - serves the built site on the loopback address for `make web`.

    python3 web/serve.py FOLDER [PORT]

Takes PORT (8000 by default) or, when another program has it, the next free
port above it, says so in one line, and serves until Ctrl-C. Exits with
status 1 and one line when none of the next 20 is free.
"""
import functools
import http.server
import sys

TRIES = 20


class Handler(http.server.SimpleHTTPRequestHandler):
    # The manifest's own type, which Python's table may not know.
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".webmanifest": "application/manifest+json", ".wasm": "application/wasm"})


def main():
    folder = sys.argv[1]
    wanted = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    handler = functools.partial(Handler, directory=folder)
    for port in range(wanted, wanted + TRIES):
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        except OSError:
            continue
        taken = "Port %d is taken. " % wanted if port != wanted else ""
        print("%sTessarin is on http://127.0.0.1:%d/ (Ctrl-C stops the server)" % (taken, port),
              flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
        return 0
    print("No free port from %d to %d: set WEB_PORT to another." % (wanted, wanted + TRIES - 1),
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
