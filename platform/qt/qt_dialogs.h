// Modal dialogs from templates on Qt: a dialog record's `native` is its
// QDialog, each control's `native` its widget (QLabel, QLineEdit or
// QPushButton). Geometry follows the classic dialog units.
#ifndef PELKOR_PLATFORM_QT_QT_DIALOGS_H_
#define PELKOR_PLATFORM_QT_QT_DIALOGS_H_

#include <QDialog>
#include <QFont>
#include <QRect>

#include "platform/window_record.h"

// The pixels of one horizontal (x) and one vertical (y) dialog base unit: a
// dialog unit is a quarter of x across and an eighth of y down.
struct DialogBaseUnits {
  int x;  // the font's average width of A..Z and a..z, rounded
  int y;  // the font's line height
};

// The font a dialog template names, or a sans-serif font of the same size
// where that one is not installed; sized in pixels at the classic 96 dots
// per inch, so a dialog comes out the same size on every screen.
QFont DialogFont(const char* name, int pointSize);
// The base units of a dialog using font.
DialogBaseUnits DialogUnitsOf(const QFont& font);
// A rectangle given in dialog units, in pixels (rounded as the classic
// platform rounds).
QRect DialogPixels(const DialogBaseUnits& units, int x, int y, int width,
                   int height);
// The dialog's widget, or nullptr when it has none (not a dialog, or not
// shown yet).
QDialog* DialogOf(HWND dialog);
// The control's widget, or nullptr.
QWidget* ControlOf(HWND control);

#endif  // PELKOR_PLATFORM_QT_QT_DIALOGS_H_
