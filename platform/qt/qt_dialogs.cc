// Modal dialogs from templates on Qt: the frame and controls built from the
// dialog's record, the user's typing and clicks turned into the control texts
// and WM_COMMAND messages the portable dialog loop works on.
#include "platform/qt/qt_dialogs.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <cmath>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_window.h"
#include "util/text.h"

namespace {

// Sans-serif faces near the classic dialog font in width, tried in order
// when the template's own face is not installed.
const char* const kDialogSubstituteFonts[] = {
    "Liberation Sans", "Arimo", "Nimbus Sans", "Noto Sans", "DejaVu Sans",
};

constexpr int kClassicDotsPerInch = 96;
constexpr int kPointsPerInch = 72;
constexpr DWORD kButtonTypeMask = 0x0F;  // BS_PUSHBUTTON, BS_DEFPUSHBUTTON

// MulDiv: a * b / c rounded to nearest, as dialog units are converted.
int DialogMulDiv(int a, int b, int c) {
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

QString DialogText(const std::string& text) {
  return QString::fromLocal8Bit(text.c_str());
}

bool DialogIsClass(HWND control, const char* name) {
  return EqualsIgnoreCaseAscii(control->className.c_str(), name) != 0;
}

bool DialogIsDefaultButton(HWND control) {
  return DialogIsClass(control, "BUTTON") &&
         (control->style & kButtonTypeMask) == BS_DEFPUSHBUTTON;
}

// A static shows "&&" as '&' and underlines the letter after a single '&';
// without a control to jump to, the letter is shown plain.
QString DialogWithoutMnemonics(const QString& text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

class DialogFrame : public QDialog {
 public:
  DialogFrame(HWND dialog, QWidget* owner)
      : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
        dialog_(dialog) {}

  // Both end a QDialog at once; here the program decides, on IDOK or
  // IDCANCEL.
  void accept() override { Command(IDOK); }
  void reject() override { Command(IDCANCEL); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       event->modifiers() == Qt::KeypadModifier;
    if (plain && event->key() == Qt::Key_Escape) {
      Command(IDCANCEL);
    } else if (plain && (event->key() == Qt::Key_Return ||
                         event->key() == Qt::Key_Enter)) {
      // A focused push button takes Enter itself; elsewhere Enter is the
      // default button, and IDOK when the template has none.
      PressDefault();
    } else {
      QDialog::keyPressEvent(event);
    }
  }

  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    Command(IDCANCEL);
  }

 private:
  void Command(int id) {
    PostMessage(dialog_, WM_COMMAND, static_cast<WPARAM>(id), 0);
  }

  void PressDefault() {
    for (HWND control : dialog_->controls) {
      if (!DialogIsDefaultButton(control)) continue;
      QWidget* button = ControlOf(control);
      if (button != nullptr && button->isEnabled()) Command(control->controlId);
      return;
    }
    Command(IDOK);
  }

  HWND dialog_;
};

QWidget* DialogOwnerWidget(HWND owner) {
  if (owner == nullptr) return nullptr;
  if (WindowFrame* frame = FrameOf(owner)) return frame;
  return DialogOf(owner);
}

// Where the dialog's top-left corner goes: the template's position counts
// from the owner's client area.
QPoint DialogOrigin(HWND owner, QPoint offset) {
  if (WindowFrame* frame = FrameOf(owner)) {
    return frame->client->mapToGlobal(offset);
  }
  if (QDialog* parent = DialogOf(owner)) return parent->mapToGlobal(offset);
  return offset;
}

QWidget* DialogMakeStatic(QWidget* parent, HWND control, HWND next,
                          const QRect& geometry) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  const DWORD type = control->style & SS_TYPEMASK;
  if (type == SS_ICON) {
    // An icon static takes the icon's own size, whatever the template says.
    if (control->icon != nullptr && control->icon->resource != nullptr) {
      label->setPixmap(QPixmap(control->icon->resource->xpm));
    }
    label->move(geometry.topLeft());
    label->adjustSize();
    return label;
  }
  label->setGeometry(geometry);
  label->setWordWrap(true);
  label->setAlignment((type == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
                      Qt::AlignTop);
  const QString text = DialogText(control->title);
  if (next != nullptr && !DialogIsClass(next, "STATIC")) {
    label->setText(text);
    label->setBuddy(ControlOf(next));  // its mnemonic moves the focus there
  } else {
    label->setText(DialogWithoutMnemonics(text));
  }
  return label;
}

QWidget* DialogMakeEdit(QWidget* parent, HWND control, const QRect& geometry) {
  auto* edit = new QLineEdit(DialogText(control->title), parent);
  edit->setGeometry(geometry);
  edit->setFrame((control->style & WS_BORDER) != 0);
  QObject::connect(edit, &QLineEdit::textEdited, [control](const QString& t) {
    const QByteArray bytes = t.toLocal8Bit();
    SetControlTextFromUser(control,
                           std::string(bytes.constData(), bytes.size()));
  });
  return edit;
}

QWidget* DialogMakeButton(QWidget* parent, HWND dialog, HWND control,
                          const QRect& geometry) {
  auto* button = new QPushButton(DialogText(control->title), parent);
  button->setGeometry(geometry);
  button->setDefault(DialogIsDefaultButton(control));
  const int id = control->controlId;
  QObject::connect(button, &QPushButton::clicked, [dialog, id] {
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
  });
  return button;
}

}  // namespace

QFont DialogFont(const char* name, int pointSize) {
  QStringList families;
  if (name != nullptr && name[0] != '\0') families << QString::fromLatin1(name);
  for (const char* face : kDialogSubstituteFonts) {
    families << QString::fromLatin1(face);
  }
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(
      1, DialogMulDiv(pointSize, kClassicDotsPerInch, kPointsPerInch)));
  return font;
}

DialogBaseUnits DialogUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabet = metrics.horizontalAdvance(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return DialogBaseUnits{(alphabet / 26 + 1) / 2, metrics.height()};
}

QRect DialogPixels(const DialogBaseUnits& units, int x, int y, int width,
                   int height) {
  return QRect(DialogMulDiv(x, units.x, 4), DialogMulDiv(y, units.y, 8),
               DialogMulDiv(width, units.x, 4),
               DialogMulDiv(height, units.y, 8));
}

QDialog* DialogOf(HWND dialog) {
  if (dialog == nullptr || dialog->kind != WindowKind::kDialog) return nullptr;
  return static_cast<QDialog*>(dialog->native);
}

QWidget* ControlOf(HWND control) {
  if (control == nullptr || control->kind != WindowKind::kControl) {
    return nullptr;
  }
  return static_cast<QWidget*>(control->native);
}

void QtBackend::CreateNativeDialog(HWND dialog) {
  const DialogTemplate* source = dialog->dialogTemplate;
  auto* frame = new DialogFrame(dialog, DialogOwnerWidget(dialog->parent));
  dialog->native = frame;
  const QFont font = DialogFont(source->fontName, source->pointSize);
  frame->setFont(font);
  const DialogBaseUnits units = DialogUnitsOf(font);
  frame->setWindowTitle(DialogText(dialog->title));
  const QRect outline =
      DialogPixels(units, dialog->x, dialog->y, dialog->width, dialog->height);
  frame->setFixedSize(outline.size());
  // Built from the last control back, so that a static can name the control
  // after it as the target of its mnemonic.
  for (size_t i = dialog->controls.size(); i-- > 0;) {
    HWND control = dialog->controls[i];
    HWND next =
        i + 1 < dialog->controls.size() ? dialog->controls[i + 1] : nullptr;
    const QRect geometry = DialogPixels(units, control->x, control->y,
                                        control->width, control->height);
    QWidget* widget = nullptr;
    if (DialogIsClass(control, "EDIT")) {
      widget = DialogMakeEdit(frame, control, geometry);
    } else if (DialogIsClass(control, "BUTTON")) {
      widget = DialogMakeButton(frame, dialog, control, geometry);
    } else {
      widget = DialogMakeStatic(frame, control, next, geometry);
    }
    if (!DialogIsClass(control, "STATIC")) {
      widget->setFocusPolicy((control->style & WS_TABSTOP) ? Qt::StrongFocus
                                                           : Qt::ClickFocus);
    }
    control->native = widget;
  }
  QWidget* previous = nullptr;
  for (HWND control : dialog->controls) {
    if (!(control->style & WS_TABSTOP)) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, ControlOf(control));
    previous = ControlOf(control);
  }
  // The owner takes no input while the dialog is up (a classic owner is
  // disabled); other windows, such as help, stay usable.
  frame->setWindowModality(dialog->parent != nullptr ? Qt::WindowModal
                                                     : Qt::ApplicationModal);
  frame->move(DialogOrigin(dialog->parent, outline.topLeft()));
  frame->show();
}

void QtBackend::DestroyNativeDialog(HWND dialog) {
  QDialog* frame = DialogOf(dialog);
  if (frame == nullptr) return;
  for (HWND control : dialog->controls) control->native = nullptr;
  dialog->native = nullptr;
  frame->hide();
  delete frame;
}

void QtBackend::ControlTextChanged(HWND control) {
  QWidget* widget = ControlOf(control);
  const QString text = DialogText(control->title);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->pixmap().isNull()) {
      label->setText(label->buddy() != nullptr ? text
                                               : DialogWithoutMnemonics(text));
    }
  }
}

void QtBackend::FocusChanged(HWND control) {
  if (QWidget* widget = ControlOf(control)) {
    widget->setFocus(Qt::OtherFocusReason);
  }
}
