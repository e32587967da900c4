#pragma once

#include <cstdint>

namespace norvane {

/// A key-down as the model sees it: the physical key, named by its position on a US keyboard
/// (the key codes below), and the held modifiers. Matching positions rather than characters keeps
/// Shift+1 meaning "1" on every layout. Plain value.
struct KeyPress {
    /// Positional key codes.
    enum Code : int {
        unknown = -1,
        a = 0,
        s = 1,
        d = 2,
        f = 3,
        h = 4,
        g = 5,
        z = 6,
        x = 7,
        c = 8,
        v = 9,
        b = 11,
        q = 12,
        w = 13,
        e = 14,
        r = 15,
        y = 16,
        t = 17,
        digit1 = 18,
        digit2 = 19,
        digit3 = 20,
        digit4 = 21,
        digit6 = 22,
        digit5 = 23,
        equal = 24,
        digit9 = 25,
        digit7 = 26,
        minus = 27,
        digit8 = 28,
        digit0 = 29,
        rightBracket = 30,
        o = 31,
        u = 32,
        leftBracket = 33,
        i = 34,
        p = 35,
        returnKey = 36,
        l = 37,
        j = 38,
        quote = 39,
        k = 40,
        semicolon = 41,
        backslash = 42,
        comma = 43,
        slash = 44,
        n = 45,
        m = 46,
        period = 47,
        tab = 48,
        space = 49,
        grave = 50,
        backspace = 51, ///< the key above Return ("Delete" on some keyboards)
        escape = 53,
        keypadDecimal = 65,
        keypadMultiply = 67,
        keypadPlus = 69,
        keypadDivide = 75,
        keypadEnter = 76,
        keypadMinus = 78,
        keypad0 = 82,
        keypad1 = 83,
        keypad2 = 84,
        keypad3 = 85,
        keypad4 = 86,
        keypad5 = 87,
        keypad6 = 88,
        keypad7 = 89,
        keypad8 = 91,
        keypad9 = 92,
        home = 115,
        pageUp = 116,
        forwardDelete = 117, ///< the Delete key of the editing block
        end = 119,
        pageDown = 121,
        leftArrow = 123,
        rightArrow = 124,
        downArrow = 125,
        upArrow = 126,
    };

    int keyCode = unknown;
    bool shift = false;
    bool command = false; ///< Ctrl
    bool option = false; ///< Alt
    bool control = false; ///< Meta (the Super key)

    /// Command held and none of Shift, Option and Control.
    bool isCommandOnly() const { return command && !shift && !option && !control; }
    /// None of Command, Option and Control held; Shift does not matter.
    bool isPlain() const { return !command && !option && !control; }

    bool operator==(const KeyPress&) const = default;
};

/// The positional code of a Linux evdev key code (linux/input-event-codes.h); unknown for keys
/// without one.
int positionalKeyCodeFromEvdev(uint32_t evdevCode);

/// The key record of a Qt key event: the positional code from the native scan code (an X11/XKB
/// key code, evdev + 8, as Qt reports it under xcb and Wayland); when that says nothing
/// (synthesised events, the offscreen platform) from the Qt key and keypad flag, taking the
/// shifted digits of a US layout ("!" → 1) as their digits. Ctrl → command, Alt → option,
/// Meta → control. `modifiers` is a Qt::KeyboardModifiers value.
KeyPress keyPressFromQt(uint32_t nativeScanCode, int qtKey, unsigned modifiers);

} // namespace norvane
