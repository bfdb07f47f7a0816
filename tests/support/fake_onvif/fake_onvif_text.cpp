/*
 * Breaks the text of HTTP and SOAP messages into pieces that a test peer can compare. Base64 and
 * digests go through OpenSSL's EVP calls, and header parameters through a small scanner. XML is
 * read in two ways: fakeSoapAction and fakeElementText look for tags by local name and ignore
 * namespaces, while fakeReadXml keeps a stack of open elements with the namespaces in scope and
 * returns a flat list. fakeChild then walks that list by parent index. Base64 that cannot be
 * decoded and XML whose tags do not nest give an empty result.
 */
#include "fake_onvif_text.h"

#include <cctype>
#include <cstring>
#include <openssl/evp.h>

namespace quillet::test
{

std::string fakeBase64Encode(const std::string &bytes)
{
    // Each started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock adds a NUL, hence
    // the extra byte. For 4 input bytes this is 4 * ((4 + 2) / 3) + 1 = 9, of which 8 are text.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                        reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::string fakeBase64Decode(const std::string &text)
{
    // Text without its padding is refused here. The caller gets the same empty string for empty
    // input and for failure.
    if (text.empty() || text.size() % 4 != 0)
        return std::string();
    std::string out(text.size() / 4 * 3 + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return std::string();
    size_t size = static_cast<size_t>(n);
    // EVP_DecodeBlock counts the padding as zero bytes.
    if (text.size() >= 1 && text[text.size() - 1] == '=')
        --size;
    // Text ending in "==" passes both checks: "TQ==" decodes to n = 3, loses one byte per sign and
    // leaves the single byte "M".
    if (text.size() >= 2 && text[text.size() - 2] == '=')
        --size;
    out.resize(size);
    return out;
}

std::string fakeMd5Hex(const std::string &text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half goes first and a leading zero is kept, so byte 0x0a becomes "0a". HTTP
        // Digest hashes this hex text again, so the lower case matters too.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string fakeSha1(const std::string &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    // The length is passed explicitly because a raw digest may contain zero bytes, which would end
    // a C string early.
    return std::string(reinterpret_cast<const char *>(digest), length);
}

std::map<std::string, std::string> fakeAuthParams(const std::string &value)
{
    std::map<std::string, std::string> params;
    // Everything up to the first space counts as the scheme word. A value without a space has no
    // parameters.
    size_t i = value.find(' ');
    if (i == std::string::npos)
        return params;
    const size_t size = value.size();
    // Each round reads one parameter. `Digest realm="a,b", qop=auth` gives realm -> a,b and qop ->
    // auth. Names keep their case, and a repeated name keeps its last value.
    while (i < size) {
        while (i < size && (value[i] == ' ' || value[i] == ','))
            ++i;
        const size_t nameStart = i;
        while (i < size && value[i] != '=' && value[i] != ',')
            ++i;
        std::string name = value.substr(nameStart, i - nameStart);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        // A name with no '=' is kept with an empty value. The index stays on the comma, which the
        // next round skips.
        if (i >= size || value[i] != '=') {
            if (!name.empty())
                params[name] = std::string();
            continue;
        }
        ++i;
        std::string text;
        if (i < size && value[i] == '"') {
            ++i;
            while (i < size && value[i] != '"') {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the value.
                if (value[i] == '\\' && i + 1 < size)
                    ++i;
                text += value[i++];
            }
            // Steps over the closing quote. If that quote is absent, i becomes size + 1, which
            // still ends the loops because they test i < size.
            ++i;
        } else {
            while (i < size && value[i] != ',')
                text += value[i++];
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
        }
        params[name] = text;
    }
    return params;
}

namespace
{
// Position just past the start tag of the first element with local name `name`.
size_t findStartTag(const std::string &xml, const std::string &name, size_t from, size_t *tagEnd)
{
    // Returns the index of the '<' and stores the index just past the '>' in tagEnd. For
    // "<a:Body>" at index 10 these are 10 and 18. When nothing matches, tagEnd is left untouched.
    size_t i = from;
    while ((i = xml.find('<', i)) != std::string::npos) {
        size_t j = i + 1;
        if (j < xml.size() && (xml[j] == '/' || xml[j] == '?' || xml[j] == '!')) {
            i = j;
            continue;
        }
        size_t k = j;
        // Stopping at '/' as well makes "<Body/>" yield the name "Body".
        while (k < xml.size() && !std::isspace(static_cast<unsigned char>(xml[k])) && xml[k] != '>' && xml[k] != '/')
            ++k;
        std::string qname = xml.substr(j, k - j);
        const size_t colon = qname.find(':');
        const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
        if (local == name) {
            const size_t end = xml.find('>', k);
            if (end == std::string::npos)
                return std::string::npos;
            *tagEnd = end + 1;
            return i;
        }
        i = k;
    }
    return std::string::npos;
}
} // namespace

std::string fakeSoapAction(const std::string &body)
{
    size_t bodyEnd = 0;
    if (findStartTag(body, "Body", 0, &bodyEnd) == std::string::npos)
        return std::string();
    size_t i = bodyEnd;
    while ((i = body.find('<', i)) != std::string::npos) {
        const size_t j = i + 1;
        // A self-closed Body ends here too when the next tag is the end tag of the Envelope.
        if (j < body.size() && body[j] == '/')
            return std::string(); // empty Body
        if (j < body.size() && (body[j] == '?' || body[j] == '!')) {
            i = j; // comment or processing instruction
            continue;
        }
        size_t k = j;
        while (k < body.size() && !std::isspace(static_cast<unsigned char>(body[k])) && body[k] != '>' &&
               body[k] != '/')
            ++k;
        const std::string qname = body.substr(j, k - j);
        const size_t colon = qname.find(':');
        return colon == std::string::npos ? qname : qname.substr(colon + 1);
    }
    return std::string();
}

std::string fakeElementText(const std::string &xml, const std::string &name)
{
    size_t tagEnd = 0;
    const size_t start = findStartTag(xml, name, 0, &tagEnd);
    // A '/' right before the '>' marks a self-closed element, which has no text of its own.
    if (start == std::string::npos || (tagEnd >= 2 && xml[tagEnd - 2] == '/'))
        return std::string();
    // Takes everything up to the next end tag, whichever element it closes, so this suits elements
    // that hold text only. Entities stay as written, unlike in fakeReadXml.
    const size_t end = xml.find("</", tagEnd);
    if (end == std::string::npos)
        return std::string();
    return xml.substr(tagEnd, end - tagEnd);
}

} // namespace quillet::test

namespace quillet::test
{

namespace
{
std::string decodeEntities(const std::string &text)
{
    static const std::pair<const char *, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass from left to right, and a decoded character is not looked at again: "&amp;lt;"
    // becomes "&lt;", not "<". Numeric references are copied unchanged.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto &entity : kEntities) {
                if (text.compare(i, std::strlen(entity.first), entity.first) == 0) {
                    out += entity.second;
                    i += std::strlen(entity.first);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

struct OpenElement {
    // An index into the result list and not a pointer, because the list may move its elements as
    // it grows.
    int index;
    // Kept with its prefix, since the end tag has to repeat it exactly.
    std::string qname;
    std::map<std::string, std::string> scope; // prefix ("" = default) -> namespace
};

// Splits "p:local" and finds the namespace of p (or the default one).
bool resolve(const std::string &qname, const std::map<std::string, std::string> &scope, std::string &ns,
             std::string &local)
{
    const size_t colon = qname.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : qname.substr(0, colon);
    local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    const auto it = scope.find(prefix);
    // A name without a prefix is valid when no default namespace is declared and then has an empty
    // ns. An undeclared prefix is an error.
    if (it == scope.end()) {
        ns.clear();
        return prefix.empty();
    }
    ns = it->second;
    return true;
}
} // namespace

std::vector<FakeXmlElement> fakeReadXml(const std::string &xml)
{
    std::vector<FakeXmlElement> elements;
    std::vector<OpenElement> open;
    size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] != '<') {
            const size_t next = xml.find('<', i);
            const size_t end = next == std::string::npos ? xml.size() : next;
            // Text belongs to the innermost open element, and pieces around a child are joined: in
            // <a>x<b/>y</a> the text of a is "xy". Text outside the root is dropped.
            if (!open.empty())
                elements[static_cast<size_t>(open.back().index)].text += decodeEntities(xml.substr(i, end - i));
            i = end;
            continue;
        }
        // Must come before the "<!" test below, which also matches a comment but would end it at
        // the first '>' inside.
        if (xml.compare(i, 4, "<!--") == 0) {
            const size_t end = xml.find("-->", i);
            if (end == std::string::npos)
                return {};
            i = end + 3;
            continue;
        }
        if (xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0) {
            const size_t end = xml.find('>', i);
            if (end == std::string::npos)
                return {};
            i = end + 1;
            continue;
        }
        const size_t end = xml.find('>', i);
        if (end == std::string::npos)
            return {};
        std::string tag = xml.substr(i + 1, end - i - 1);
        i = end + 1;
        if (!tag.empty() && tag[0] == '/') {
            std::string name = tag.substr(1);
            while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
                name.pop_back();
            if (open.empty() || open.back().qname != name)
                return {};
            open.pop_back();
            continue;
        }
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (selfClosing)
            tag.pop_back();
        size_t k = 0;
        while (k < tag.size() && !std::isspace(static_cast<unsigned char>(tag[k])))
            ++k;
        // Starts from a copy of the parent's scope. Declarations on this element change the copy
        // alone, so closing the element brings the outer bindings back.
        OpenElement current{static_cast<int>(elements.size()), tag.substr(0, k),
                            open.empty() ? std::map<std::string, std::string>() : open.back().scope};
        FakeXmlElement element;
        element.parent = open.empty() ? -1 : open.back().index;
        // Attributes: name="value" or name='value'.
        while (k < tag.size()) {
            while (k < tag.size() && std::isspace(static_cast<unsigned char>(tag[k])))
                ++k;
            const size_t eq = tag.find('=', k);
            if (k >= tag.size() || eq == std::string::npos || eq + 1 >= tag.size())
                break;
            std::string name = tag.substr(k, eq - k);
            while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
                name.pop_back();
            const char quote = tag[eq + 1];
            const size_t close = tag.find(quote, eq + 2);
            if ((quote != '"' && quote != '\'') || close == std::string::npos)
                return {};
            const std::string value = decodeEntities(tag.substr(eq + 2, close - eq - 2));
            element.attributes[name] = value;
            // Namespace declarations feed the scope and also remain in the attribute map.
            if (name == "xmlns")
                current.scope[""] = value;
            else if (name.compare(0, 6, "xmlns:") == 0)
                current.scope[name.substr(6)] = value;
            k = close + 1;
        }
        // Resolved only after the attributes are read, because an element may declare its own
        // prefix, as in <s:Body xmlns:s="u">.
        if (!resolve(current.qname, current.scope, element.ns, element.local))
            return {};
        elements.push_back(element);
        // A self-closed element is listed but not opened, so it gets no text or children and
        // expects no end tag.
        if (!selfClosing)
            open.push_back(current);
    }
    // Elements still open at the end make the whole document fail; no partial list is returned.
    if (!open.empty())
        return {};
    return elements;
}

int fakeChild(const std::vector<FakeXmlElement> &elements, int parent, const std::string &ns, const std::string &local)
{
    // The first match in document order wins. A failed lookup gives -1, which as `parent` means
    // the root level, so test a result before passing it on as the next parent.
    for (size_t i = 0; i < elements.size(); ++i) {
        const FakeXmlElement &element = elements[i];
        if (element.parent == parent && element.ns == ns && element.local == local)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace quillet::test
