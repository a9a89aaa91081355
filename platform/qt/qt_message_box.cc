// Message boxes on Qt: a plain box with the caption and text, no owner, and
// OK (and Cancel for MB_OKCANCEL).
#include <QMessageBox>

#include "platform/qt/qt_backend.h"

namespace {

constexpr UINT kMessageBoxButtonsMask = 0x0F;  // MB_OK, MB_OKCANCEL, ...

}  // namespace

int QtBackend::ShowMessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  const bool withCancel = (type & kMessageBoxButtonsMask) == MB_OKCANCEL;
  QMessageBox box(
      QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
      QString::fromLocal8Bit(text),
      withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
  // A file name is shown as it is, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}
