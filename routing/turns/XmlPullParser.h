// A small pull parser over expat: the caller asks for the next event and
// states what it expects; anything else raises XmlParsingError.
//
// Messages read "NAME:LINE:COLUMN: error: DESCRIPTION", with the input name
// given at construction and expat's line and column of the event. Errors
// surface only when the pull reaches them, so text after the part a caller
// reads is never examined. Names are namespace-aware: a namespaced name is
// the namespace and the local name separated by a blank.
#ifndef KORVEL_ROUTING_TURNS_XMLPULLPARSER_H
#define KORVEL_ROUTING_TURNS_XMLPULLPARSER_H

#include <cstdint>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {

class XmlParsingError : public std::runtime_error {
public:
    XmlParsingError(const std::string& inputName, uint64_t line, uint64_t column, const std::string& description);
    [[nodiscard]] const std::string& Description() const { return description_; }

private:
    std::string description_;
};

class XmlPullParser {
public:
    enum Event { StartElement, EndElement, Characters, Eof };
    // Empty: no text or elements; complex: elements only. In both,
    // whitespace between elements is dropped.
    enum Content { Mixed, Simple, Complex, Empty };

    XmlPullParser(std::istream& input, std::string inputName);
    ~XmlPullParser();
    XmlPullParser(const XmlPullParser&) = delete;
    XmlPullParser& operator=(const XmlPullParser&) = delete;

    Event next();
    Event peek();
    // Raises "start element 'NAME' expected" (or "end element") when the next
    // event is another one.
    void next_expect(Event event, const std::string& name);
    void next_expect(Event event, const std::string& name, Content content);
    // The content model of the element just started.
    void content(Content content);

    // The current event's element name, line and column.
    [[nodiscard]] const std::string& name() const { return current_.name; }
    [[nodiscard]] const std::string& value() const { return current_.text; }
    [[nodiscard]] uint64_t line() const { return current_.line; }
    [[nodiscard]] uint64_t column() const { return current_.column; }

    // Attributes of the element just started; reading one marks it handled.
    // An attribute left unhandled when the next event is pulled raises
    // "unexpected attribute 'NAME'".
    std::string attribute(const std::string& name, const std::string& fallback);
    // The whole text must be a decimal number (leading blanks allowed), else
    // "invalid value 'TEXT'".
    int attribute_int(const std::string& name, int fallback);
    // All attributes, every one marked handled.
    const std::map<std::string, std::string>& attribute_map();

    [[noreturn]] void Fail(const std::string& description) const;

private:
    struct SEvent {
        Event event = Eof;
        std::string name;
        std::string text;
        uint64_t line = 0;
        uint64_t column = 0;
        std::map<std::string, std::string> attributes;
        // Set on the event that stands for a parse error.
        bool error = false;
    };
    struct SExpat;

    // Parses until an event is queued or the input ends.
    void Fill();
    // The next event after the content filter, left in the queue.
    SEvent& Front();
    void CheckAttributesHandled();

    std::istream& input_;
    std::string inputName_;
    std::unique_ptr<SExpat> expat_;
    std::deque<SEvent> queue_;
    SEvent current_;
    std::vector<Content> contentStack_;
    std::map<std::string, bool> handled_;
    bool attributesPending_ = false;
    bool finished_ = false;
    std::string pendingText_;
    uint64_t pendingLine_ = 0;
    uint64_t pendingColumn_ = 0;

    friend struct XmlHandlers;
};

}  // namespace korvel

#endif
