/*
 * Builds Qt widgets from a page layout, scaled by dialog units, and answers the DialogHost calls
 * of the page logic by control id. The constructor creates every control on the page widget and
 * keeps those that have an id in a map. Connect must then be called to wire button clicks and
 * combo choices to the TembrolPage, each handler running under a wait cursor. Every getter and
 * setter looks the control up by id and acts only when it exists and has the matching Qt type, so
 * an unknown id or a wrong kind is ignored, or gives an empty, false or -1 result.
 */
#include "tools/tembrol/qt/qtpagehost.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <cstdio>
#include <cstdlib>

#include "tools/tembrol/qt/dialoggroupbox.h"
#include "tools/tembrol/tembrolpage.h"

namespace tembrol {

namespace {

// Texts cross the dialog host in the system's ANSI code page; Latin-1 stands for it here.
QString ToQt(const std::string& text) {
    // Each byte becomes the code point of the same value, so any byte string round-trips through
    // FromQt.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
std::string FromQt(const QString& text) {
    // Qt turns characters outside Latin-1 into '?' here, so such characters typed by the user
    // reach the page logic as '?'.
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Shows the wait cursor while a handler runs, so a long call never leaves the window
// without feedback.
class BusyCursor {
  public:
    // Pushes one level on Qt's override-cursor stack, and the destructor pops it, so the cursor
    // comes back even when the handler leaves early.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

QWidget* CreateControl(QWidget* parent, const ControlDef& control, const DialogUnits& units) {
    // The layout's texts are read as Latin-1, like every other text that crosses the host.
    const QString text = QString::fromLatin1(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::kLabel: {
            auto* label = new QLabel(text, parent);
            // Board strings and user texts are shown as they are, never as markup.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = label;
            break;
        }
        case ControlKind::kFrame: {
            auto* frame = new QFrame(parent);
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            widget = frame;
            break;
        }
        case ControlKind::kGroupBox:
            widget = new DialogGroupBox(text, parent);
            break;
        case ControlKind::kButton:
            widget = new QPushButton(text, parent);
            break;
        case ControlKind::kRadio: {
            auto* radio = new QRadioButton(text, parent);
            // Each page keeps its own radio groups (pairs across the sheet share a parent).
            radio->setAutoExclusive(false);
            widget = radio;
            break;
        }
        case ControlKind::kEdit: {
            auto* edit = new QLineEdit(parent);
            // The validator also accepts an empty field, which ReadFields refuses later.
            if (control.flags & kDigitsOnly) {
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]*")), edit));
            }
            widget = edit;
            break;
        }
        case ControlKind::kMultiEdit: {
            auto* edit = new QPlainTextEdit(parent);
            edit->setReadOnly(control.flags & kReadOnly);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            widget = edit;
            break;
        }
        case ControlKind::kComboList:
            widget = new QComboBox(parent);
            break;
    }
    // Dialog units to pixels; with a base width of 6, x = 10 gives MulDiv(10, 6, 4) = (60 + 2) / 4
    // = 15 pixels.
    QRect rect = units.Rect(control.x, control.y, control.width, control.height);
    if (control.kind == ControlKind::kComboList) {
        // The layout's height includes the dropped-down list; closed, it is one line high.
        rect.setHeight(widget->sizeHint().height());
    }
    widget->setGeometry(rect);
    // The layout's flags only give the starting state; Enable changes it later.
    widget->setEnabled((control.flags & kDisabled) == 0);
    return widget;
}

QtPageHost::QtPageHost(QWidget* page, const PageLayout& layout, const DialogUnits& units)
    : page_(page), layout_(layout) {
    // The page widget gets a fixed size, which the window's tab widget reports through its minimum
    // size hint.
    page_->setFixedSize(units.X(layout.width), units.Y(layout.height));
    for (const ControlDef& control : layout.controls) {
        QWidget* widget = CreateControl(page_, control, units);
        // Controls without an id are built and owned by the page widget but cannot be reached
        // through the host.
        if (control.id != kNoId) {
            controls_[control.id] = widget;
            // The object name is "c" and the id, for example "c1003", so tests can find a control
            // by name.
            widget->setObjectName(QStringLiteral("c%1").arg(control.id));
        }
    }
}

// The lambdas keep this host and the page by reference, so both must live as long as the page
// widget; the widget is given as context, so the connections end with it.
void QtPageHost::Connect(TembrolPage& page) {
    for (const auto& [id, widget] : controls_) {
        const int controlId = id;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QObject::connect(button, &QAbstractButton::clicked, page_, [this, &page, controlId] {
                BusyCursor busy;
                // The radio group is set before the page logic runs, so OnClicked already sees the
                // new check state; for other buttons ClickRadio does nothing.
                ClickRadio(*this, layout_, controlId);
                page.OnClicked(controlId);
            });
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // activated fires only when the user picks an entry, not on SetListSelection, so a
            // page that sets a selection must apply it itself.
            QObject::connect(combo, &QComboBox::activated, page_, [&page, controlId](int) {
                BusyCursor busy;
                page.OnSelChange(controlId);
            });
        }
    }
}

QWidget* QtPageHost::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

std::string QtPageHost::GetText(int id) {
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return FromQt(edit->text());
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        return FromQt(edit->toPlainText());
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return FromQt(label->text());
    }
    // Buttons, frames, group boxes, combos and unknown ids give an empty text.
    return "";
}

void QtPageHost::SetText(int id, const std::string& text) {
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(ToQt(text));
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        // setPlainText resets the cursor, scroll position and undo history, so it is skipped when
        // the text is already there.
        if (edit->toPlainText() != ToQt(text)) {
            edit->setPlainText(ToQt(text));
        }
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(ToQt(text));
    }
}

bool QtPageHost::GetCheck(int id) {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button != nullptr && button->isChecked();
}

void QtPageHost::SetCheck(int id, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) {
        button->setChecked(checked);
    }
}

void QtPageHost::Enable(int id, bool enabled) {
    if (QWidget* widget = Control(id)) {
        widget->setEnabled(enabled);
    }
}

bool QtPageHost::IsEnabled(int id) {
    QWidget* widget = Control(id);
    return widget != nullptr && widget->isEnabled();
}

void QtPageHost::AddListEntry(int id, const std::string& text) {
    if (auto* combo = qobject_cast<QComboBox*>(Control(id))) {
        combo->addItem(ToQt(text));
    }
}

void QtPageHost::SetListSelection(int id, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(Control(id))) {
        combo->setCurrentIndex(index);
    }
}

int QtPageHost::GetListSelection(int id) {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    return combo == nullptr ? -1 : combo->currentIndex();
}

void QtPageHost::MessageBox(const std::string& text) {
    // The user answers the box with the normal cursor, whatever runs around it.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) {
        QApplication::restoreOverrideCursor();
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tembrol"), ToQt(text), QMessageBox::Ok,
                    page_->window());
    // Status and board texts are shown literally, never as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void QtPageHost::SetFocus(int id) {
    if (QWidget* widget = Control(id)) {
        widget->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // Focusing an edit selects its whole text, so the user can type the corrected value
            // over it.
            edit->selectAll();
        }
    }
}

void QtPageHost::DebugOutput(const std::string& line) {
    // The debugger channel of this platform: standard error, when debug output is asked for.
    const char* debug = std::getenv("EAPI_DEBUG");
    // Output is written only when EAPI_DEBUG is set, not empty and does not start with '0': "1"
    // prints, "0" and "" do not.
    if (debug != nullptr && debug[0] != '\0' && debug[0] != '0') {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

}  // namespace tembrol
