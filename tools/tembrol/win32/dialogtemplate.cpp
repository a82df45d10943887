/*
 * Builds dialog templates in a vector of WORDs. The constructor writes the header with an item
 * count of zero, the caption and the font. AddControl appends one DWORD-aligned item per control,
 * gets its class atom and styles from StyleOf, and raises the count in place. Get points into the
 * vector, so it is valid only while the template lives and no control is added after it.
 */
#include "tools/tembrol/win32/dialogtemplate.h"

namespace tembrol {

namespace {

// The predefined window classes by their atoms.
constexpr WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082,
               kComboBoxClass = 0x0085;

struct ItemStyle {
    WORD windowClass;
    DWORD style;
    DWORD exStyle;
};

// Only edit kinds read kReadOnly and kDigitsOnly; kDisabled is applied in AddControl for every
// kind.
ItemStyle StyleOf(const ControlDef& control) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD edit = child | WS_TABSTOP | ((control.flags & kReadOnly) ? ES_READONLY : 0);
    switch (control.kind) {
        case ControlKind::kLabel:
            return {kStaticClass, child | SS_LEFT | SS_NOPREFIX, 0};
        case ControlKind::kFrame:
            return {kStaticClass, child | SS_BLACKFRAME, 0};
        case ControlKind::kGroupBox:
            return {kButtonClass, child | BS_GROUPBOX, 0};
        case ControlKind::kButton:
            return {kButtonClass, child | WS_TABSTOP | BS_PUSHBUTTON, 0};
        case ControlKind::kRadio:
            // Not automatic: the page logic selects and deselects the radios of a group.
            return {kButtonClass, child | WS_TABSTOP | BS_RADIOBUTTON, 0};
        case ControlKind::kEdit:
            return {kEditClass,
                    edit | ES_AUTOHSCROLL | ((control.flags & kDigitsOnly) ? ES_NUMBER : 0),
                    WS_EX_CLIENTEDGE};
        case ControlKind::kMultiEdit:
            return {kEditClass, edit | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::kComboList:
            // The height includes the dropped-down list.
            return {kComboBoxClass, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
    }
    // Reached only for a value outside the enumeration: a plain static control.
    return {kStaticClass, child, 0};
}

}  // namespace

DialogTemplate::DialogTemplate(DWORD style, DWORD exStyle, int width, int height,
                               const char* caption) {
    // DS_SETFONT is always set because the point size and face are always written after the
    // caption.
    DoubleWord(style | DS_SETFONT);
    DoubleWord(exStyle);
    // The count sits at word 4, after the two words each of style and extended style.
    Word(0);  // item count, raised by AddControl
    // The x and y positions.
    Word(0);
    Word(0);
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(caption);
    Word(static_cast<WORD>(kDialogFontPoints));
    Text(kDialogFontFace);
}

void DialogTemplate::AddControl(const ControlDef& control) {
    const ItemStyle item = StyleOf(control);
    const DWORD disabled = (control.flags & kDisabled) ? WS_DISABLED : 0;
    // Each item must start on a DWORD boundary. For example, after 11 words of header one zero
    // word is added, so the item starts at word 12.
    AlignToDoubleWord();
    DoubleWord(item.style | disabled);
    DoubleWord(item.exStyle);
    Word(static_cast<WORD>(control.x));
    Word(static_cast<WORD>(control.y));
    Word(static_cast<WORD>(control.width));
    Word(static_cast<WORD>(control.height));
    Word(static_cast<WORD>(control.id));  // kNoId becomes 0xFFFF, the id of no control
    // 0xFFFF before a value marks the class as a predefined atom rather than a name.
    Word(0xFFFF);
    Word(item.windowClass);
    Text(control.text);
    Word(0);  // no creation data
    ++words_[kCountAt];
}

void DialogTemplate::DoubleWord(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
}

void DialogTemplate::Text(const char* text) {
    for (wchar_t c : Wide(text)) {  // the terminator included
        Word(static_cast<WORD>(c));
    }
}

void DialogTemplate::AlignToDoubleWord() {
    // Parity is counted from the vector's start, which the default allocator aligns for any
    // fundamental type.
    if (words_.size() % 2 != 0) {
        Word(0);
    }
}

std::wstring Wide(const char* text) {
    // The length includes the terminator. If conversion fails, a single terminator is returned, so
    // Text still writes an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    }
    return wide;
}

DialogTemplate MainWindowTemplate() {
    DialogTemplate main(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                        WS_EX_APPWINDOW, kMainWidth, kMainHeight, kMainCaption);
    // The marker frame gives PlaceSheet the place where the sheet goes.
    main.AddControl(kSheetMarker);
    return main;
}

DialogTemplate PageTemplate(const PageLayout& layout) {
    DialogTemplate page(WS_CHILD | WS_DISABLED | WS_CAPTION, 0, layout.width, layout.height,
                        layout.caption);
    for (const ControlDef& control : layout.controls) {
        page.AddControl(control);
    }
    return page;
}

}  // namespace tembrol
