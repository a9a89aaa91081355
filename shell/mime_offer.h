// What the shell does with the default mode's hint (decode/mime_hint.h)
// after a session that found nothing: batch mode says how many attachments
// MIME mode would find; the window offers to read them at once.
#ifndef PELKOR_SHELL_MIME_OFFER_H_
#define PELKOR_SHELL_MIME_OFFER_H_

// Nothing when app.mimeHintCount is 0. Otherwise (and the count back to 0):
// batch mode shows "N attachments in its MIME structure; try --mime" ("1
// attachment") with fileName as caption, one more line on standard error;
// the window asks, Yes or No, "This message holds N attachments in its MIME
// structure. Read them now?" ("1 attachment ... Read it now?"). Yes decodes
// fileName once in MIME mode (DecodeFileInMimeMode; the option stays as it
// is), and that session closes the window by Auto Close as any session
// does. No (or a stop) ends as the session would have: with Auto Close 1
// the main window is destroyed and the quit message posted, which the
// session left to this question.
void OfferMimeStructure();

// How batch mode's hint line ends, after its count and "attachment(s)":
// what tells it from the other messages (a notice, which --quiet leaves
// out).
inline constexpr char kMimeHintEnd[] = " in its MIME structure; try --mime";

#endif  // PELKOR_SHELL_MIME_OFFER_H_
