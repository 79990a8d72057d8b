/*
 * Turns expat's callbacks into a queue of events that a caller pulls one at a time. Fill feeds the
 * input in blocks, XmlHandlers append events to queue_, Front filters them by the content model of
 * the open element, and next moves the front one into current_, where its attributes and position
 * are read. Parse errors travel through the same queue. The caller must set an element's content
 * model and read its attributes before pulling the next event.
 */
#include "routing/turns/XmlPullParser.h"

#include <expat.h>

#include <locale>
#include <sstream>

namespace korvel {

namespace {

constexpr size_t kReadSize = 4096;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string Describe(const std::string& inputName, uint64_t line, uint64_t column, const std::string& description) {
    return inputName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + description;
}

}  // namespace

// what() carries the whole line, such as "XML:3:5: error: ...", and Description only its last
// part.
XmlParsingError::XmlParsingError(const std::string& inputName, uint64_t line, uint64_t column,
                                 const std::string& description)
    : std::runtime_error(Describe(inputName, line, column, description)), description_(description) {}

// Owns the expat handle and keeps expat's types out of the header.
struct XmlPullParser::SExpat {
    XML_Parser parser = nullptr;
    ~SExpat() {
        if (parser) XML_ParserFree(parser);
    }
};

struct XmlHandlers {
    // Expat may deliver one run of text in several calls; the pieces gather in pendingText_ and
    // become one event here. Every other event has to flush first, or the text would be queued
    // after the tag that follows it.
    static void FlushText(XmlPullParser& p) {
        if (p.pendingText_.empty()) return;
        XmlPullParser::SEvent e;
        e.event = XmlPullParser::Characters;
        e.text = std::move(p.pendingText_);
        e.line = p.pendingLine_;
        e.column = p.pendingColumn_;
        // A moved-from string has no guaranteed value, and the emptiness tests rely on this one
        // being empty.
        p.pendingText_.clear();
        p.queue_.push_back(std::move(e));
    }
    // Takes expat's current position, so it has to run inside the callback for that event.
    static XmlPullParser::SEvent Positioned(XmlPullParser& p, XmlPullParser::Event event, const char* name) {
        XmlPullParser::SEvent e;
        e.event = event;
        e.name = name;
        e.line = XML_GetCurrentLineNumber(p.expat_->parser);
        e.column = XML_GetCurrentColumnNumber(p.expat_->parser);
        return e;
    }
    static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& p = *static_cast<XmlPullParser*>(data);
        FlushText(p);
        XmlPullParser::SEvent e = Positioned(p, XmlPullParser::StartElement, name);
        // Names and values alternate, and a null name ends the list.
        for (const XML_Char** a = attributes; a && a[0]; a += 2) e.attributes.emplace(a[0], a[1]);
        p.queue_.push_back(std::move(e));
    }
    static void End(void* data, const XML_Char* name) {
        auto& p = *static_cast<XmlPullParser*>(data);
        FlushText(p);
        p.queue_.push_back(Positioned(p, XmlPullParser::EndElement, name));
    }
    static void Text(void* data, const XML_Char* text, int length) {
        auto& p = *static_cast<XmlPullParser*>(data);
        // The event takes the position of its first piece.
        if (p.pendingText_.empty()) {
            p.pendingLine_ = XML_GetCurrentLineNumber(p.expat_->parser);
            p.pendingColumn_ = XML_GetCurrentColumnNumber(p.expat_->parser);
        }
        p.pendingText_.append(text, size_t(length));
    }
};

XmlPullParser::XmlPullParser(std::istream& input, std::string inputName)
    : input_(input), inputName_(std::move(inputName)), expat_(std::make_unique<SExpat>()) {
    expat_->parser = XML_ParserCreateNS(nullptr, ' ');
    if (!expat_->parser) throw std::bad_alloc();
    // The callbacks reach this object through the pointer, so it must keep its address.
    XML_SetUserData(expat_->parser, this);
    XML_SetElementHandler(expat_->parser, &XmlHandlers::Start, &XmlHandlers::End);
    XML_SetCharacterDataHandler(expat_->parser, &XmlHandlers::Text);
}

// Defined here because destroying expat_ needs the complete SExpat.
XmlPullParser::~XmlPullParser() = default;

// Reports the position of the event pulled last, not of one still waiting in the queue.
void XmlPullParser::Fail(const std::string& description) const {
    throw XmlParsingError(inputName_, current_.line, current_.column, description);
}

// One block can yield many events or none, so reading goes on until the queue holds something.
void XmlPullParser::Fill() {
    char buffer[kReadSize];
    while (queue_.empty() && !finished_) {
        input_.read(buffer, sizeof buffer);
        const std::streamsize got = input_.gcount();
        // A short read puts the stream in a failed state and marks the last block: 5000 bytes come
        // as 4096 and 904. Input of exactly 4096 bytes takes one more read, of 0 bytes, to tell
        // expat it is over.
        const bool last = got == 0 || !input_;
        if (XML_Parse(expat_->parser, buffer, int(got), last) == XML_STATUS_ERROR) {
            XmlHandlers::FlushText(*this);
            SEvent e;
            // Queued instead of thrown, so events parsed before the error are still delivered.
            e.error = true;
            e.text = XML_ErrorString(XML_GetErrorCode(expat_->parser));
            e.line = XML_GetCurrentLineNumber(expat_->parser);
            e.column = XML_GetCurrentColumnNumber(expat_->parser);
            queue_.push_back(std::move(e));
            finished_ = true;
        } else if (last) {
            XmlHandlers::FlushText(*this);
            SEvent e;
            e.event = Eof;
            e.line = XML_GetCurrentLineNumber(expat_->parser);
            e.column = XML_GetCurrentColumnNumber(expat_->parser);
            queue_.push_back(std::move(e));
            finished_ = true;
        }
    }
}

// The model is applied here and not when events are queued, because a block is parsed ahead of the
// caller's content() calls. Blank text in an Empty or Complex element is dropped and the search
// goes on; a refused event or an error stays queued, so asking again raises it again.
XmlPullParser::SEvent& XmlPullParser::Front() {
    for (;;) {
        Fill();
        if (queue_.empty()) {
            // Past the end: the end stays the answer.
            SEvent e;
            e.line = current_.line;
            e.column = current_.column;
            queue_.push_back(std::move(e));
        }
        SEvent& e = queue_.front();
        if (e.error) throw XmlParsingError(inputName_, e.line, e.column, e.text);
        const Content model = contentStack_.empty() ? Mixed : contentStack_.back();
        if (e.event == Characters && (model == Empty || model == Complex)) {
            bool blank = true;
            for (char c : e.text) blank = blank && IsXmlSpace(c);
            if (!blank)
                throw XmlParsingError(inputName_, e.line, e.column,
                                      model == Empty ? "character in empty content" : "character in complex content");
            queue_.pop_front();
            continue;
        }
        if (e.event == StartElement && model == Empty)
            throw XmlParsingError(inputName_, e.line, e.column, "element in empty content");
        return e;
    }
}

void XmlPullParser::CheckAttributesHandled() {
    if (!attributesPending_) return;
    attributesPending_ = false;
    for (const auto& [name, value] : current_.attributes)
        if (!handled_[name]) Fail("unexpected attribute '" + name + "'");
}

// The check comes first, while current_ still holds the element whose attributes it concerns. peek
// does not run it.
XmlPullParser::Event XmlPullParser::next() {
    CheckAttributesHandled();
    SEvent& e = Front();
    // e refers into the queue, so its content is moved out before pop_front destroys it.
    current_ = std::move(e);
    queue_.pop_front();
    if (current_.event == StartElement) {
        // Mixed holds until content() says otherwise; the matching end element pops this level.
        contentStack_.push_back(Mixed);
        handled_.clear();
        attributesPending_ = !current_.attributes.empty();
    } else if (current_.event == EndElement && !contentStack_.empty()) {
        contentStack_.pop_back();
    }
    return current_.event;
}

XmlPullParser::Event XmlPullParser::peek() { return Front().event; }

// The event is consumed even when it does not match, so the error carries that event's position.
void XmlPullParser::next_expect(Event event, const std::string& name) {
    const Event got = next();
    if (got != event || current_.name != name)
        Fail(std::string(event == StartElement ? "start" : "end") + " element '" + name + "' expected");
}

void XmlPullParser::next_expect(Event event, const std::string& name, Content model) {
    next_expect(event, name);
    content(model);
}

void XmlPullParser::content(Content model) {
    if (!contentStack_.empty()) contentStack_.back() = model;
}

std::string XmlPullParser::attribute(const std::string& name, const std::string& fallback) {
    const auto it = current_.attributes.find(name);
    if (it == current_.attributes.end()) return fallback;
    handled_[name] = true;
    return it->second;
}

// A missing and an empty attribute both give the fallback.
int XmlPullParser::attribute_int(const std::string& name, int fallback) {
    const auto it = current_.attributes.find(name);
    if (it == current_.attributes.end()) return fallback;
    handled_[name] = true;
    if (it->second.empty()) return fallback;
    std::istringstream in(it->second);
    // Keeps a global locale with digit grouping from changing what is read.
    in.imbue(std::locale::classic());
    int value = 0;
    in >> value;
    // eof shows that the number used up the text: " 12" gives 12, while "12x" and "12 " fail, as
    // does a value too large for int.
    if (in.fail() || !in.eof()) Fail("invalid value '" + it->second + "'");
    return value;
}

// Lets a caller pass over an element without naming its attributes, as ReadXml does for unknown
// roads.
const std::map<std::string, std::string>& XmlPullParser::attribute_map() {
    for (const auto& [name, value] : current_.attributes) handled_[name] = true;
    return current_.attributes;
}

}  // namespace korvel
