#!/usr/bin/env python3
"""Reference decoder for the real-mail test: Python's own email package.

Usage: mail_reference.py MESSAGE OUTDIR

Walks MESSAGE and writes the decoded payload of every part whose
Content-Transfer-Encoding is base64 to OUTDIR/part-N.bin (N = 1, 2, ... in
walk order), and one line per such part to OUTDIR/manifest.txt:

    N <TAB> size <TAB> sha256 <TAB> encoding <TAB> plain <TAB> name

A part in x-gzip64 (the Base64 form of a gzip stream) is listed too, with its
Base64 layer decoded: the gzip bytes.

plain is 1 when the part's raw header holds the text "name=" (also inside
"filename=") and 0 otherwise; name is the file name as Python reads it
(filename, else name; RFC 2231 and encoded words decoded), "-" when none,
with tabs, line breaks and backslashes escaped.

The default policy is used: unlike compat32 it unfolds a boundary parameter
folded inside its quoted value, and it decodes the names.
"""

import email
import email.message
import email.policy
import hashlib
import os
import sys


ENCODINGS = ("base64", "x-gzip64")


def decode_base64_text(text):
    """Base64 text decoded as the email package decodes a base64 part."""
    carrier = email.message.Message()
    carrier["Content-Transfer-Encoding"] = "base64"
    carrier.set_payload(text)
    return carrier.get_payload(decode=True) or b""


def base64_payload(part, encoding):
    """The bytes under the Base64 layer of a part."""
    if not part.is_multipart():
        if encoding == "base64":
            return part.get_payload(decode=True) or b""
        # get_payload(decode=True) knows the encoding only when its header
        # value is exactly "base64" in some letter case; a trailing blank
        # (which mail programs write) makes it return the text undecoded.
        return decode_base64_text(part.get_payload())
    # A message/* part sent as base64 (which MIME does not allow, but mail
    # programs do it) is parsed by the email package as a message whose body
    # is still the Base64 text; decode that text the same way as any part.
    inner = part.get_payload()
    if len(inner) != 1 or inner[0].is_multipart() or len(inner[0].keys()):
        raise SystemExit("unexpected structure in a base64 message part")
    return decode_base64_text(inner[0].get_payload())


def shown_name(part):
    try:
        name = part.get_filename()
    except Exception as error:  # the name is only shown, never compared
        return "(unreadable: %s)" % type(error).__name__
    if name is None:
        return "-"
    name = str(name).encode("utf-8", "surrogateescape").decode(
        "utf-8", "backslashreplace")
    for raw, escaped in (("\\", "\\\\"), ("\t", "\\t"), ("\r", "\\r"),
                         ("\n", "\\n")):
        name = name.replace(raw, escaped)
    return name


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: mail_reference.py MESSAGE OUTDIR")
    message_path, outdir = sys.argv[1], sys.argv[2]
    with open(message_path, "rb") as source:
        message = email.message_from_binary_file(source,
                                                 policy=email.policy.default)
    lines = []
    number = 0
    for part in message.walk():
        encoding = str(part.get("Content-Transfer-Encoding", "")).lower()
        if encoding.strip() not in ENCODINGS:
            continue
        number += 1
        payload = base64_payload(part, encoding)
        with open(os.path.join(outdir, "part-%d.bin" % number), "wb") as out:
            out.write(payload)
        plain = any("name=" in str(value) for _, value in part.raw_items())
        lines.append("%d\t%d\t%s\t%s\t%d\t%s\n" %
                     (number, len(payload), hashlib.sha256(payload).hexdigest(),
                      encoding.strip(), plain, shown_name(part)))
    with open(os.path.join(outdir, "manifest.txt"), "w",
              encoding="utf-8") as manifest:
        manifest.writelines(lines)


if __name__ == "__main__":
    main()
