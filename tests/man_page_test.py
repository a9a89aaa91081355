#!/usr/bin/env python3
"""The built man page documents every option that the program prints.

  man_page_test.py PELKOR PAGE

PAGE (the built pelkor.1 or pelkor.1.gz) is shown with `man -l`, as a user
reads it; its OPTIONS section must hold an entry for every option that
`PELKOR --help` prints, anywhere in its text, and no entry for an option the
program does not print. So an option added to the program without its entry
fails here, and so does an entry left behind when an option goes.
"""

import os
import re
import shutil
import subprocess
import sys

# A long option, or a short one standing alone ("-q", never the "-1" of
# NAME-1.EXT or the "-l" of one-line).
OPTION = re.compile(r"--[a-z][a-z-]*|(?<![\w-])-[A-Za-z](?![\w-])")


def help_options(program):
    text = subprocess.run([program, "--help"], check=True, capture_output=True,
                          text=True).stdout
    return set(OPTION.findall(text))


def rendered_page(page):
    # Wide enough that no entry wraps; the C locale keeps hyphens ASCII.
    env = dict(os.environ, MANWIDTH="200", LC_ALL="C", MAN_KEEP_FORMATTING="")
    env.pop("MANPAGER", None)
    env.pop("PAGER", None)
    if shutil.which("man") is None:
        sys.exit("FAIL: man is missing: apt-get install man-db")
    result = subprocess.run(["man", "-l", page], env=env, capture_output=True,
                            text=True)
    if result.returncode != 0 or not result.stdout.strip():
        sys.exit(f"FAIL: man -l {page} failed: {result.stderr.strip()}")
    return result.stdout


def option_entries(text):
    """The options named by the entries of the OPTIONS section: lines that
    begin, at the section's first indent, with an option."""
    lines = text.splitlines()
    try:
        start = lines.index("OPTIONS")
    except ValueError:
        sys.exit("FAIL: the page has no OPTIONS section")
    section = []
    for line in lines[start + 1:]:
        if line and not line[0].isspace():
            break  # the next section's heading
        section.append(line)
    indents = [len(l) - len(l.lstrip()) for l in section if l.strip()]
    if not indents:
        sys.exit("FAIL: the OPTIONS section is empty")
    term_indent = min(indents)
    named = set()
    for line in section:
        if len(line) - len(line.lstrip()) != term_indent:
            continue
        # "--output-dir DIR, --output-dir=DIR": every spelling on the line.
        named.update(OPTION.findall(line))
    return named


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: man_page_test.py PELKOR PAGE")
    program, page = sys.argv[1], sys.argv[2]
    printed = help_options(program)
    if not printed:
        sys.exit(f"FAIL: {program} --help prints no option")
    documented = option_entries(rendered_page(page))
    failed = False
    for option in sorted(printed - documented):
        print(f"FAIL: {option} (in --help) has no entry in OPTIONS of {page}")
        failed = True
    for option in sorted(documented - printed):
        print(f"FAIL: {page} documents {option}, which --help does not print")
        failed = True
    if failed:
        sys.exit(1)
    print(f"all {len(printed)} options of --help are documented")


if __name__ == "__main__":
    main()
