// Message boxes on Qt: a plain box with the caption and text, no owner, and
// the buttons of its type: OK, OK and Cancel, or Yes and No.
#include <QMessageBox>

#include "platform/qt/qt_backend.h"

namespace {

// The box's buttons, the one Enter presses and the one Escape presses, and
// the answer of each.
struct Buttons {
  QMessageBox::StandardButtons all;
  QMessageBox::StandardButton enter;
  QMessageBox::StandardButton escape;
};

Buttons ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
              QMessageBox::Cancel};
    case MB_YESNO:
      return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
              QMessageBox::No};
    default:
      return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
  }
}

int AnswerOf(int pressed) {
  switch (pressed) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDCANCEL;
  }
}

}  // namespace

int QtBackend::ShowMessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  const Buttons buttons = ButtonsOf(type);
  QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
                  QString::fromLocal8Bit(text), buttons.all);
  // A file name is shown as it is, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(buttons.enter);
  box.setEscapeButton(buttons.escape);
  const int pressed = box.exec();
  // A box closed without a button (by a stop) gives the refusing answer.
  if (box.clickedButton() == nullptr) {
    return buttons.escape == QMessageBox::No ? IDNO : IDCANCEL;
  }
  return AnswerOf(pressed);
}
