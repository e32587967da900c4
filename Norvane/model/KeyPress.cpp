/*
 * Turns a Qt key event into a KeyPress that names the key by its place on the keyboard rather than
 * by the character it types. keyPressFromQt() tries the native scan code first, through the evdev
 * table, and falls back to Qt's key value only when that gives unknown. The fallback knows
 * characters, not places, so it assumes a US layout. The modifier flags are filled in separately,
 * whichever road found the key.
 */
#include "KeyPress.h"

#include <QtCore/qnamespace.h>

namespace norvane {

// The codes number physical keys, so the layout in use plays no part: code 30 gives a even on a
// French keyboard, where that key types q. Codes without a case, such as those of the modifier and
// function keys, give unknown, which sends the caller on to the Qt key.
int positionalKeyCodeFromEvdev(uint32_t evdevCode)
{
    using K = KeyPress;
    switch (evdevCode) {
    case 1:
        return K::escape;
    case 2:
        return K::digit1;
    case 3:
        return K::digit2;
    case 4:
        return K::digit3;
    case 5:
        return K::digit4;
    case 6:
        return K::digit5;
    case 7:
        return K::digit6;
    case 8:
        return K::digit7;
    case 9:
        return K::digit8;
    case 10:
        return K::digit9;
    // The digit row runs from 1 to 9 and ends with 0, so 0 follows 9 here instead of preceding 1.
    case 11:
        return K::digit0;
    case 12:
        return K::minus;
    case 13:
        return K::equal;
    case 14:
        return K::backspace;
    case 15:
        return K::tab;
    case 16:
        return K::q;
    case 17:
        return K::w;
    case 18:
        return K::e;
    case 19:
        return K::r;
    case 20:
        return K::t;
    case 21:
        return K::y;
    case 22:
        return K::u;
    case 23:
        return K::i;
    case 24:
        return K::o;
    case 25:
        return K::p;
    case 26:
        return K::leftBracket;
    case 27:
        return K::rightBracket;
    case 28:
        return K::returnKey;
    case 30:
        return K::a;
    case 31:
        return K::s;
    case 32:
        return K::d;
    case 33:
        return K::f;
    case 34:
        return K::g;
    case 35:
        return K::h;
    case 36:
        return K::j;
    case 37:
        return K::k;
    case 38:
        return K::l;
    case 39:
        return K::semicolon;
    case 40:
        return K::quote;
    case 41:
        return K::grave;
    case 43:
        return K::backslash;
    case 44:
        return K::z;
    case 45:
        return K::x;
    case 46:
        return K::c;
    case 47:
        return K::v;
    case 48:
        return K::b;
    case 49:
        return K::n;
    case 50:
        return K::m;
    case 51:
        return K::comma;
    case 52:
        return K::period;
    case 53:
        return K::slash;
    case 55:
        return K::keypadMultiply;
    case 57:
        return K::space;
    case 71:
        return K::keypad7;
    case 72:
        return K::keypad8;
    case 73:
        return K::keypad9;
    case 74:
        return K::keypadMinus;
    case 75:
        return K::keypad4;
    case 76:
        return K::keypad5;
    case 77:
        return K::keypad6;
    case 78:
        return K::keypadPlus;
    case 79:
        return K::keypad1;
    case 80:
        return K::keypad2;
    case 81:
        return K::keypad3;
    case 82:
        return K::keypad0;
    case 83:
        return K::keypadDecimal;
    case 96:
        // The keypad's Enter has its own code, apart from the main Return key at 28.
        return K::keypadEnter;
    case 98:
        return K::keypadDivide;
    case 102:
        return K::home;
    case 103:
        return K::upArrow;
    case 104:
        return K::pageUp;
    case 105:
        return K::leftArrow;
    case 106:
        return K::rightArrow;
    case 107:
        return K::end;
    case 108:
        return K::downArrow;
    case 109:
        return K::pageDown;
    case 111:
        return K::forwardDelete;
    default:
        return K::unknown;
    }
}

namespace {

    // Works back from the key value to a place on a US keyboard. The keypad flag has to be looked
    // at first, since both blocks share values such as Key_1, Key_Left and Key_Asterisk.
    int positionalKeyCodeFromQtKey(int key, bool keypad)
    {
        using K = KeyPress;
        if (keypad) {
            // Each digit is paired with the navigation key that the same keypad key sends while
            // Num Lock is off: Key_1 and Key_End both give keypad1.
            switch (key) {
            case Qt::Key_0:
            case Qt::Key_Insert:
                return K::keypad0;
            case Qt::Key_1:
            case Qt::Key_End:
                return K::keypad1;
            case Qt::Key_2:
            case Qt::Key_Down:
                return K::keypad2;
            case Qt::Key_3:
            case Qt::Key_PageDown:
                return K::keypad3;
            case Qt::Key_4:
            case Qt::Key_Left:
                return K::keypad4;
            case Qt::Key_5:
            case Qt::Key_Clear:
                return K::keypad5;
            case Qt::Key_6:
            case Qt::Key_Right:
                return K::keypad6;
            case Qt::Key_7:
            case Qt::Key_Home:
                return K::keypad7;
            case Qt::Key_8:
            case Qt::Key_Up:
                return K::keypad8;
            case Qt::Key_9:
            case Qt::Key_PageUp:
                return K::keypad9;
            case Qt::Key_Period:
            case Qt::Key_Delete:
                return K::keypadDecimal;
            case Qt::Key_Asterisk:
                return K::keypadMultiply;
            case Qt::Key_Plus:
                return K::keypadPlus;
            case Qt::Key_Minus:
                return K::keypadMinus;
            case Qt::Key_Slash:
                return K::keypadDivide;
            case Qt::Key_Enter:
                return K::keypadEnter;
            default:
                // A keypad key not listed here still gets its chance in the general tables below.
                break;
            }
        }
        static constexpr int letters[26]
            = { K::a, K::b, K::c, K::d, K::e, K::f, K::g, K::h, K::i, K::j, K::k, K::l, K::m, K::n,
                  K::o, K::p, K::q, K::r, K::s, K::t, K::u, K::v, K::w, K::x, K::y, K::z };
        // Qt numbers the letters without gaps, as in ASCII, and uses the same value for upper and
        // lower case, so Key_C - Key_A = 2 picks K::c. The array must stay in alphabetical order.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return letters[key - Qt::Key_A];
        static constexpr int digits[10] = { K::digit0, K::digit1, K::digit2, K::digit3, K::digit4,
            K::digit5, K::digit6, K::digit7, K::digit8, K::digit9 };
        // The digits are contiguous too, here starting at 0, unlike the order of the evdev codes.
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return digits[key - Qt::Key_0];
        switch (key) {
        // The shifted digits of a US keyboard.
        case Qt::Key_Exclam:
            return K::digit1;
        case Qt::Key_At:
            return K::digit2;
        case Qt::Key_NumberSign:
            return K::digit3;
        case Qt::Key_Dollar:
            return K::digit4;
        case Qt::Key_Percent:
            return K::digit5;
        case Qt::Key_AsciiCircum:
            return K::digit6;
        case Qt::Key_Ampersand:
            return K::digit7;
        // Reached only without the keypad flag; the keypad's own asterisk has already returned
        // keypadMultiply.
        case Qt::Key_Asterisk:
            return K::digit8;
        case Qt::Key_ParenLeft:
            return K::digit9;
        case Qt::Key_ParenRight:
            return K::digit0;
        case Qt::Key_Backspace:
            return K::backspace;
        case Qt::Key_Delete:
            return K::forwardDelete;
        case Qt::Key_Left:
            return K::leftArrow;
        case Qt::Key_Right:
            return K::rightArrow;
        case Qt::Key_Down:
            return K::downArrow;
        case Qt::Key_Up:
            return K::upArrow;
        case Qt::Key_Home:
            return K::home;
        case Qt::Key_End:
            return K::end;
        case Qt::Key_PageUp:
            return K::pageUp;
        case Qt::Key_PageDown:
            return K::pageDown;
        case Qt::Key_Return:
            return K::returnKey;
        case Qt::Key_Enter:
            return K::keypadEnter;
        case Qt::Key_Escape:
            return K::escape;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Key_Backtab. Both are the same physical key, and the shift flag
        // tells them apart.
        case Qt::Key_Backtab:
            return K::tab;
        case Qt::Key_Space:
            return K::space;
        default:
            return K::unknown;
        }
    }

} // namespace

// With scan code 38 the evdev code is 38 - 8 = 30, which gives a. Scan codes up to 8 are not
// looked up, because the unsigned subtraction would give 0 or wrap around to a huge number; the
// key then comes from qtKey.
KeyPress keyPressFromQt(uint32_t nativeScanCode, int qtKey, unsigned modifiers)
{
    KeyPress press;
    // X11 and XKB key codes are the evdev codes shifted by 8.
    if (nativeScanCode > 8)
        press.keyCode = positionalKeyCodeFromEvdev(nativeScanCode - 8);
    // Covers both a scan code that was not looked up and one without a case in the table. If the
    // Qt key is not listed either, keyCode stays unknown while the modifiers are still set.
    if (press.keyCode == KeyPress::unknown)
        press.keyCode = positionalKeyCodeFromQtKey(qtKey, (modifiers & Qt::KeypadModifier) != 0);
    press.shift = (modifiers & Qt::ShiftModifier) != 0;
    // Qt's Control fills command and Qt's Meta fills control. On macOS Qt by default reports the
    // Command key as ControlModifier and the Control key as MetaModifier, so the names agree
    // there; on other platforms Ctrl sets command.
    press.command = (modifiers & Qt::ControlModifier) != 0;
    press.option = (modifiers & Qt::AltModifier) != 0;
    press.control = (modifiers & Qt::MetaModifier) != 0;
    return press;
}

} // namespace norvane
