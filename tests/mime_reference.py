#!/usr/bin/env python3
"""Reference for the MIME-structure mode: the attachments that Python's own
email package (policy default) finds in a message, or in every message of an
mbox.

Usage: mime_reference.py [--mbox] MESSAGE OUTDIR

Walks the message's parts in order (into message/* parts too) and writes the
decoded bytes of every attachment to OUTDIR/part-N.bin (N = 1, 2, ...) and
one line per attachment to OUTDIR/manifest.txt:

    N <TAB> size <TAB> sha256 <TAB> type <TAB> message <TAB> name <TAB> note

An attachment is a leaf part that has a file name (get_filename), is marked
"Content-Disposition: attachment", or whose main type is image, audio,
video, application, model or font. type is its content type; message the
number of the message in the mbox (1 for a single message); name the file
name as Python gives it, as hexadecimal UTF-8 ("-" when there is none; raw
8-bit bytes come back as they were).

note is empty when the bytes are Python's own, else it names the one repair
made where Python is arguably wrong, and then the bytes are the repaired
ones:
  cte-blank        the Content-Transfer-Encoding value has blanks around it;
                   Python leaves the body encoded, here it is decoded
  encoded-message  the part lies inside a message/rfc822 part that was itself
                   Base64- or quoted-printable-encoded; Python finds nothing
                   inside it, here the part is decoded and parsed
"""

import binascii
import email
import email.message
import email.policy
import hashlib
import mailbox
import os
import quopri
import sys

NOT_TEXT = ("image", "audio", "video", "application", "model", "font")


def decoded_body(part, encoding):
    """The body under an encoding, as the email package decodes it."""
    carrier = email.message.Message()
    carrier["Content-Transfer-Encoding"] = encoding
    carrier.set_payload(part.get_payload(decode=False))
    return carrier.get_payload(decode=True) or b""


def message_bytes(part, encoding):
    """The bytes of an encoded message/rfc822 part: the email package parses
    it as a message whose body is still the encoded text."""
    inner = part.get_payload()
    if isinstance(inner, list):
        inner = inner[0]
    if isinstance(inner, email.message.Message):
        inner = inner.get_payload(decode=False) if not len(inner.keys()) \
            else inner.as_string()
    text = inner.encode("ascii", "surrogateescape")
    if encoding == "base64":
        return binascii.a2b_base64(b"".join(text.split()) + b"==")
    return quopri.decodestring(text)


class Walk:
    def __init__(self, outdir):
        self.outdir = outdir
        self.lines = []

    def add(self, part, payload, number, note):
        index = len(self.lines) + 1
        with open(os.path.join(self.outdir, "part-%d.bin" % index), "wb") as out:
            out.write(payload)
        try:
            name = part.get_filename()
        except Exception:  # an unreadable name counts as none
            name = None
        shown = "-" if name is None else str(name).encode(
            "utf-8", "surrogateescape").hex()
        self.lines.append("%d\t%d\t%s\t%s\t%d\t%s\t%s\n" % (
            index, len(payload), hashlib.sha256(payload).hexdigest(),
            part.get_content_type(), number, shown, note))

    def visit(self, part, number, note):
        raw_encoding = str(part.get("Content-Transfer-Encoding", ""))
        encoding = raw_encoding.strip().lower()
        if (part.get_content_maintype() == "message" and
                encoding in ("base64", "quoted-printable")):
            inner = email.message_from_bytes(message_bytes(part, encoding),
                                             policy=email.policy.default)
            self.visit(inner, number, "encoded-message")
            return
        if part.is_multipart():
            for sub in part.get_payload():
                self.visit(sub, number, note)
            return
        try:
            name = part.get_filename()
        except Exception:
            name = None
        if not (name is not None or
                part.get_content_disposition() == "attachment" or
                part.get_content_maintype() in NOT_TEXT):
            return
        if raw_encoding != raw_encoding.strip() and encoding == "base64":
            self.add(part, decoded_body(part, encoding), number,
                     note or "cte-blank")
        else:
            self.add(part, part.get_payload(decode=True) or b"", number, note)


def main():
    args = sys.argv[1:]
    mbox = args[:1] == ["--mbox"]
    if mbox:
        args = args[1:]
    if len(args) != 2:
        raise SystemExit("usage: mime_reference.py [--mbox] MESSAGE OUTDIR")
    path, outdir = args
    walk = Walk(outdir)
    if mbox:
        box = mailbox.mbox(path, factory=lambda f: email.message_from_binary_file(
            f, policy=email.policy.default), create=False)
        for number, message in enumerate(box, start=1):
            walk.visit(message, number, "")
    else:
        with open(path, "rb") as source:
            message = email.message_from_binary_file(
                source, policy=email.policy.default)
        walk.visit(message, 1, "")
    with open(os.path.join(outdir, "manifest.txt"), "w",
              encoding="utf-8") as manifest:
        manifest.writelines(walk.lines)


if __name__ == "__main__":
    main()
