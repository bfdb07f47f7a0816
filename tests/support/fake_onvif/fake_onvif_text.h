#pragma once
// Text helpers of the fake ONVIF peers: Base64, MD5/SHA-1 in hex or Base64,
// HTTP header parameters, the SOAP action of a request body. Any thread.
#include <map>
#include <string>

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

} // namespace quillet::test
