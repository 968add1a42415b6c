#!/usr/bin/env python3
"""Which of the forbidden paths an strace -e trace=open,openat log opened (or
tried to open), after resolving '..' and symbolic links.

    opened_outside.py TRACE BOOK_FOLDER 'PATH|PATH|...'

A bare name is one in the book's folder. Prints the paths found, one line,
separated by spaces; nothing when none was opened.
"""
import os, re, sys

trace, folder, forbidden = sys.argv[1], sys.argv[2], sys.argv[3]
wanted = set()
for path in filter(None, forbidden.split("|")):
    path = path if path.startswith("/") else os.path.join(folder, path)
    wanted.add(os.path.realpath(path))
    wanted.add(os.path.normpath(path))
found = []
pattern = re.compile(r'open(?:at)?\((?:AT_FDCWD|\d+)?,? ?"((?:[^"\\]|\\.)*)"')
for line in open(trace, errors="replace"):
    for match in pattern.finditer(line):
        path = match.group(1).encode().decode("unicode_escape")
        for candidate in (os.path.normpath(path), os.path.realpath(path)):
            if candidate in wanted and candidate not in found:
                found.append(candidate)
print(" ".join(found))
