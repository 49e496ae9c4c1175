#!/usr/bin/env python3
"""compress.py - a gzipped copy beside each file of the built site, for a
server that sends a file's NAME.gz to a browser that takes gzip.

    python3 web/compress.py FOLDER NAME...

Writes FOLDER/NAME.gz for each NAME, at the strongest level and without a
date or a name inside, so that one site always gives the same copies.
"""
import gzip
import os
import sys


def main():
    folder = sys.argv[1]
    for name in sys.argv[2:]:
        path = os.path.join(folder, name)
        with open(path, "rb") as source:
            data = source.read()
        with open(path + ".gz", "wb") as out:
            with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=out, mtime=0) as packed:
                packed.write(data)


if __name__ == "__main__":
    sys.exit(main())
