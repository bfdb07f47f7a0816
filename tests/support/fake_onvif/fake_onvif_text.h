#pragma once
// Text helpers of the fake ONVIF peers: Base64, MD5/SHA-1 in hex or Base64,
// HTTP header parameters, the SOAP action of a request body. Any thread.
#include <map>
#include <string>
#include <vector>

namespace quillet::test
{

std::string fakeBase64Encode(const std::string &bytes);
std::string fakeBase64Decode(const std::string &text);
std::string fakeMd5Hex(const std::string &text);
std::string fakeSha1(const std::string &bytes); // raw 20 bytes
// Parameters of an auth header value after its scheme word ("Digest a="b", c=d").
std::map<std::string, std::string> fakeAuthParams(const std::string &value);
// Local name of the first element inside the SOAP Body, or empty.
std::string fakeSoapAction(const std::string &body);
// Text of the first element whose local name is `name`, or empty.
std::string fakeElementText(const std::string &xml, const std::string &name);

// One element of a document read with its namespaces resolved: namespace
// URI (empty when in none), local name, attributes as written, the index of
// its parent (-1 for the root) and its text with the five predefined
// entities decoded.
struct FakeXmlElement {
    std::string ns;
    std::string local;
    std::map<std::string, std::string> attributes;
    int parent = -1;
    std::string text;
};
// Every element of `xml` in document order; empty when the tags do not nest
// or a prefix is not declared.
std::vector<FakeXmlElement> fakeReadXml(const std::string &xml);
// Index of the first child of `parent` (-1: a root) named {ns}local, or -1.
int fakeChild(const std::vector<FakeXmlElement> &elements, int parent, const std::string &ns, const std::string &local);

} // namespace quillet::test
