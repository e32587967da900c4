#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvane {

/// One item of a drag and drop as the window system delivered it, before it is read as a file
/// location (AppModel::fileURL). Plain value; any thread.
struct DroppedItem {
    enum class Kind {
        url, ///< a URL, in its encoded form ("file:///a%20b.jpg")
        text, ///< a text that stands for a file: a "file://" URL or a path
        bytes, ///< raw data that may hold a URL or a path in UTF-8
        other, ///< anything else (an image, a web link): names no file
    };

    Kind kind = Kind::other;
    std::string text; ///< url and text: the text
    std::vector<uint8_t> bytes; ///< bytes: the data

    static DroppedItem url(std::string text) { return { Kind::url, std::move(text), {} }; }
    static DroppedItem plainText(std::string text) { return { Kind::text, std::move(text), {} }; }
    static DroppedItem data(std::vector<uint8_t> bytes)
    {
        return { Kind::bytes, {}, std::move(bytes) };
    }
    static DroppedItem unreadable() { return { Kind::other, {}, {} }; }

    bool operator==(const DroppedItem&) const = default;
};

} // namespace norvane
